#pragma once
// The collections side of the search results switch. The collection pages
// supply it (the collection list, its requests and their answers); the search
// page owns one when a factory is installed, lays its view at top 110 and
// calls it when the side is chosen, left, emptied or re-themed.
//
// An answer must be applied only while the request's generation is current
// (page->generations().isCurrent(g)): switching sides, typing and closing
// start a new action, so a late answer for the other side is dropped.

#include <QString>
#include <functional>
#include <memory>

class KXHomeSearchView;
class QWidget;

class KXSearchCollectionSide {
  public:
    virtual ~KXSearchCollectionSide() = default;
    // The collection list; the page adds it hidden and shows it on this side.
    virtual QWidget* view() = 0;
    // The collections side was chosen with the field's text: show the kept
    // result for an unchanged text (page->collectionTitle()) or search anew,
    // then settle the no-result view, the topic label and the count.
    virtual void showCollectionsForText(const QString& text, const QString& scopeWord) = 0;
    // Result mode with an empty field: the recommended collections.
    virtual void showRecommendedCollections() {}
    virtual void themeChanged() {}
};

using KXSearchCollectionSideFactory =
    std::function<std::unique_ptr<KXSearchCollectionSide>(KXHomeSearchView*)>;
