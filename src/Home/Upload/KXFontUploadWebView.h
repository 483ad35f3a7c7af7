#pragma once
// A container of cloud items that the program does not use: a collection that
// fills the view and always reports 20 items, whatever its data.

#include "Platform/UI/CollectionView/CollectionView.h"

#include <QVariantList>
#include <QWidget>

class KXFontUploadWebView : public QWidget, public CollectionViewDataSource {
    Q_OBJECT
  public:
    explicit KXFontUploadWebView(QWidget* parent = nullptr);

    QVariantList dataSource() const { return m_dataSource; }
    // An empty list is ignored; another one reloads the collection.
    void setDataSource(const QVariantList& data);
    void insertNewWebFont(const QVariantMap&) {}
    CollectionView* collectionView() const { return m_collection; }

    int numberOfItemsInCollectionView(CollectionView*) override { return 20; }
    QWidget* itemForIndex(CollectionView* collectionView, int index) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QVariantList m_dataSource;
    CollectionView* m_collection;
};
