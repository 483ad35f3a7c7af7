#pragma once
// The owners of the filter views. Every view hands its owner the whole tag
// dictionary (group name -> chosen tag ids) after each change; the dictionary
// is the view's working selection, so an owner that keeps it copies it.

#include "Widgets/Base/KXBaseView.h"

#include <QVariantMap>

class KXFilterViewOwner {
  public:
    virtual ~KXFilterViewOwner() = default;
    virtual void filterViewTagsClick(const QVariantMap& tags) { Q_UNUSED(tags); }
};

// Owner of the filter panel (the catalogue list, the member list).
class KXFilterViewDelegate : public KXBaseviewDelegate, public virtual KXFilterViewOwner {};
// Owner of the advanced sheet (the panel).
class KXAdvancedFilterViewDelegate : public virtual KXFilterViewOwner {};
// Owner of the font-finder page (the catalogue list).
class KXHomeFilterViewDelegate : public virtual KXFilterViewOwner {};
