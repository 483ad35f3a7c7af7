#pragma once
// A grid of items of one fixed size, laid out in rows from the top left: as
// many columns as fit between the insets with at least the item spacing, rows
// apart by the line spacing. Only the items on screen have views; views
// leaving the screen come back through makeViewWithIdentifier.

#include "Platform/UI/Scrolling/RecyclingScrollArea.h"

#include <QMargins>
#include <QSize>

class CollectionView;

class CollectionViewDataSource {
  public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfItemsInCollectionView(CollectionView* collectionView) = 0;
    // The view of an item; nullptr leaves its place empty.
    virtual QWidget* itemForIndex(CollectionView* collectionView, int index) = 0;
};

class CollectionViewDelegate {
  public:
    virtual ~CollectionViewDelegate() = default;
    // A click on an item's free area (-1 between or after the items).
    virtual void itemClicked(CollectionView* collectionView, int index) {
        Q_UNUSED(collectionView);
        Q_UNUSED(index);
    }
    virtual void willStartLiveScroll(CollectionView* collectionView) { Q_UNUSED(collectionView); }
    virtual void didEndLiveScroll(CollectionView* collectionView) { Q_UNUSED(collectionView); }
};

class CollectionView : public RecyclingScrollArea {
    Q_OBJECT
  public:
    explicit CollectionView(QWidget* parent = nullptr);

    // Not owned; the owner outlives the view or clears them.
    void setDataSource(CollectionViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(CollectionViewDelegate* delegate) { m_delegate = delegate; }

    void setItemSize(const QSize& size);
    QSize itemSize() const { return m_itemSize; }
    void setMinimumInteritemSpacing(int spacing);
    void setMinimumLineSpacing(int spacing);
    void setSectionInset(const QMargins& inset);

    void reloadData();
    // Asks again for the views of these items when on screen.
    void reloadItems(const QList<int>& indexes);

    int numberOfItems() const { return m_itemCount; }
    int numberOfColumns() const;
    // Content coordinates; empty for an index out of range.
    QRect frameForItem(int index) const;
    // The item at a point of the viewport, or -1.
    int indexAtPoint(const QPoint& viewportPoint) const;
    // The view shown for an item, or nullptr when the item is not on screen.
    QWidget* itemAtIndex(int index) const { return visibleView(index); }
    // Items on screen: first and one past the last.
    std::pair<int, int> indexesInVisibleRect() const { return visibleIndexes(); }
    void scrollToItem(int index);

  protected:
    int contentHeightForWidth(int width) const override;
    std::pair<int, int> indexesInBand(int top, int bottom) const override;
    QRect rectOfIndex(int index) const override { return frameForItem(index); }
    int indexAtContentPoint(const QPoint& point) const override;
    QWidget* viewForIndex(int index) override;
    void indexClicked(int index) override;

  private:
    int columnsForWidth(int width) const;
    int rowPitch() const { return m_itemSize.height() + m_lineSpacing; }
    int columnPitch() const { return m_itemSize.width() + m_interitemSpacing; }

    CollectionViewDataSource* m_dataSource = nullptr;
    CollectionViewDelegate* m_delegate = nullptr;
    QSize m_itemSize{100, 100};
    int m_interitemSpacing = 10;
    int m_lineSpacing = 10;
    QMargins m_inset;
    int m_itemCount = 0;
};
