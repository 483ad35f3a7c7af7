/*
 * Lays out a grid by arithmetic alone: items share one size, so frames, hit tests, row ranges and
 * the content height follow from the item count, the column count and the two pitches. The
 * overrides give these answers to the base scroll area, and the data source supplies the widgets.
 * Layout setters report through contentSizeChanged(), while reloadData() is what rereads the
 * count.
 */
#include "Platform/UI/CollectionView/CollectionView.h"

#include <algorithm>

CollectionView::CollectionView(QWidget* parent) : RecyclingScrollArea(parent) {
    connect(this, &RecyclingScrollArea::liveScrollStarted, this, [this] {
        if (m_delegate) m_delegate->willStartLiveScroll(this);
    });
    connect(this, &RecyclingScrollArea::liveScrollEnded, this, [this] {
        if (m_delegate) m_delegate->didEndLiveScroll(this);
    });
}

void CollectionView::setItemSize(const QSize& size) {
    // A size of at least 1 by 1, with spacings never negative, keeps both pitches above zero; they
    // are used as divisors.
    m_itemSize = size.expandedTo(QSize(1, 1));
    contentSizeChanged();
}

void CollectionView::setMinimumInteritemSpacing(int spacing) {
    m_interitemSpacing = std::max(0, spacing);
    contentSizeChanged();
}

void CollectionView::setMinimumLineSpacing(int spacing) {
    m_lineSpacing = std::max(0, spacing);
    contentSizeChanged();
}

void CollectionView::setSectionInset(const QMargins& inset) {
    m_inset = inset;
    contentSizeChanged();
}

void CollectionView::reloadData() {
    m_itemCount = m_dataSource ? std::max(0, m_dataSource->numberOfItemsInCollectionView(this)) : 0;
    reloadAllViews();
}

void CollectionView::reloadItems(const QList<int>& indexes) {
    reloadViews(indexes);
}

int CollectionView::columnsForWidth(int width) const {
    // One spacing is added because the last column needs none after it: width 320 with items of
    // 100 and spacing 10 gives 330 / 110 = 3 columns, where 320 / 110 would give 2.
    const int room = width - m_inset.left() - m_inset.right() + m_interitemSpacing;
    return std::max(1, room / columnPitch());
}

int CollectionView::numberOfColumns() const {
    return columnsForWidth(viewport()->width());
}

QRect CollectionView::frameForItem(int index) const {
    if (index < 0 || index >= m_itemCount) return {};
    const int columns = numberOfColumns();
    const int row = index / columns;
    const int column = index % columns;
    return QRect(QPoint(m_inset.left() + column * columnPitch(), m_inset.top() + row * rowPitch()),
                 m_itemSize);
}

int CollectionView::indexAtPoint(const QPoint& viewportPoint) const {
    return indexAtContentPoint(contentPoint(viewportPoint));
}

int CollectionView::indexAtContentPoint(const QPoint& point) const {
    const int x = point.x() - m_inset.left();
    const int y = point.y() - m_inset.top();
    if (x < 0 || y < 0) return -1;
    const int columns = numberOfColumns();
    const int column = x / columnPitch();
    const int row = y / rowPitch();
    // A remainder past the item's size lies in the gap after it: with items of 100 and spacing 10,
    // x = 105 hits nothing.
    if (column >= columns || x % columnPitch() >= m_itemSize.width() || y % rowPitch() >= m_itemSize.height())
        return -1;
    const int index = row * columns + column;
    return index < m_itemCount ? index : -1;
}

int CollectionView::contentHeightForWidth(int width) const {
    if (m_itemCount == 0) return 0;
    // Rounds up, so 7 items in 3 columns take 3 rows; the spacing after the last row is taken off
    // below.
    const int rows = (m_itemCount + columnsForWidth(width) - 1) / columnsForWidth(width);
    return m_inset.top() + rows * rowPitch() - m_lineSpacing + m_inset.bottom();
}

std::pair<int, int> CollectionView::indexesInBand(int top, int bottom) const {
    if (m_itemCount == 0 || bottom <= top) return {0, 0};
    const int columns = numberOfColumns();
    const int rows = (m_itemCount + columns - 1) / columns;
    // Rows whose items reach below top and start above bottom.
    const int below = top - m_inset.top() - m_itemSize.height();
    // With no inset, height 100 and spacing 10, row 0 covers 0 to 99: top 99 gives below = -1 and
    // row 0, top 100 gives below = 0 and row 1.
    const int firstRow = below < 0 ? 0 : below / rowPitch() + 1;
    const int above = bottom - m_inset.top();
    // Rounded up and exclusive: bottom 110 ends at row 1, bottom 111 takes in row 2's start and
    // ends at 2.
    const int endRow = above <= 0 ? 0 : std::min(rows, (above + rowPitch() - 1) / rowPitch());
    if (endRow <= firstRow) return {0, 0};
    return {firstRow * columns, std::min(m_itemCount, endRow * columns)};
}

QWidget* CollectionView::viewForIndex(int index) {
    return m_dataSource ? m_dataSource->itemForIndex(this, index) : nullptr;
}

void CollectionView::scrollToItem(int index) {
    if (index < 0 || index >= m_itemCount) return;
    // The first and the last row bring their inset along.
    QRect frame = frameForItem(index);
    const int columns = numberOfColumns();
    if (index < columns) frame.setTop(0);
    // QRect's bottom is the last line inside the rectangle, hence the - 1.
    if (index / columns == (m_itemCount - 1) / columns) frame.setBottom(contentHeight() - 1);
    scrollRectToVisible(frame);
}

void CollectionView::indexClicked(int index) {
    if (m_delegate) m_delegate->itemClicked(this, index);
}
