/*
 * Lays out, selects and paints the rows of a one-column table on top of a recycling scroll area.
 * reloadData turns the data source's heights into m_rowEnds, the running sum that the geometry and
 * hit tests read. The base class asks for index ranges, rectangles and views through the
 * overridden methods, and reports presses and clicks that become selection and delegate calls.
 * Changed rows or heights show up only after a reload.
 */
#include "Platform/UI/TableView/TableView.h"

#include "Platform/UI/Animation/OpacityFade.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <algorithm>
#include <cmath>

double TableViewDataSource::heightOfRow(TableView* tableView, int) {
    return tableView->rowHeight();
}

double TableViewDataSource::heightOfEveryRow(TableView*) {
    return -1;
}

TableView::TableView(QWidget* parent) : RecyclingScrollArea(parent) {
    m_highlightColor = palette().color(QPalette::Highlight);
    // The delegate is looked up at each signal, so it can be set, changed or cleared after
    // construction.
    connect(this, &RecyclingScrollArea::liveScrollStarted, this, [this] {
        if (m_delegate) m_delegate->willStartLiveScroll(this);
    });
    connect(this, &RecyclingScrollArea::liveScrollEnded, this, [this] {
        if (m_delegate) m_delegate->didEndLiveScroll(this);
    });
}

void TableView::reloadData() {
    m_rowCount = m_dataSource ? std::max(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    m_rowEnds.resize(m_rowCount);
    double end = 0;
    // No rows also gives -1, so a missing data source is not asked for a height. Heights of 20 and
    // 30 with a spacing of 2 make the ends 22 and 54.
    if (const double every = m_rowCount ? m_dataSource->heightOfEveryRow(this) : -1; every >= 0) {
        for (int row = 0; row < m_rowCount; ++row) m_rowEnds[row] = end += every + m_intercellSpacing;
    } else {
        for (int row = 0; row < m_rowCount; ++row) {
            // A negative height counts as 0, because the binary searches need ends that never
            // decrease.
            end += std::max(0.0, m_dataSource->heightOfRow(this, row)) + m_intercellSpacing;
            m_rowEnds[row] = end;
        }
    }
    // A selection past the new end is cleared without a call to the delegate; otherwise the same
    // index stays selected.
    if (m_selectedRow >= m_rowCount) m_selectedRow = -1;
    reloadAllViews();
}

void TableView::reloadDataForRowIndexes(const QList<int>& rows) {
    reloadViews(rows);
}

void TableView::insertRows(const QList<int>& rows, RowAnimation animation) {
    // The indexes are those after the change, so the new views must exist before visibleView is
    // asked for them.
    reloadData();
    if (animation != RowAnimation::Fade) return;
    for (int row : rows)
        if (QWidget* view = visibleView(row)) {
            QPropertyAnimation* fade = opacityFade(view, 0, 1, kRowFadeMs);
            // The row keeps no effect once shown: a recycled view starts plain.
            connect(fade, &QAbstractAnimation::finished, view, [view] { view->setGraphicsEffect(nullptr); });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
}

void TableView::removeRows(const QList<int>& rows, RowAnimation animation) {
    // Pictures are taken before the reload, while the old indexes still match the views on screen.
    QList<QWidget*> pictures;
    if (animation == RowAnimation::Fade)
        for (int row : rows)
            if (QWidget* view = visibleView(row); view && view->isVisible()) {
                auto* picture = new QLabel(viewport());
                picture->setObjectName(QStringLiteral("fadingRow"));
                picture->setPixmap(view->grab());
                picture->setGeometry(view->geometry());
                // Clicks go through the fading picture to the row now beneath it.
                picture->setAttribute(Qt::WA_TransparentForMouseEvents);
                pictures << picture;
            }
    reloadData();
    for (QWidget* picture : pictures) {
        // A child added to a visible parent stays hidden until shown, and raising puts it above
        // the views of the reload.
        picture->show();
        picture->raise();
        QPropertyAnimation* fade = opacityFade(picture, 1, 0, kRowFadeMs);
        connect(fade, &QAbstractAnimation::finished, picture, &QObject::deleteLater);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

int TableView::rowTop(int row) const {
    // Rounding the sum, not each height, keeps errors from adding up: three rows of 10.4 start at
    // 0, 10 and 21.
    return row <= 0 ? 0 : int(std::lround(m_rowEnds[row - 1]));
}

QRect TableView::rectOfRow(int row) const {
    if (row < 0 || row >= m_rowCount) return {};
    const int top = rowTop(row);
    // The spacing after the row is not the row's.
    const int bottom = int(std::lround(m_rowEnds[row] - m_intercellSpacing));
    return QRect(0, top, viewport()->width(), std::max(0, bottom - top));
}

int TableView::rowAtPoint(const QPoint& viewportPoint) const {
    return indexAtContentPoint(contentPoint(viewportPoint));
}

int TableView::indexAtContentPoint(const QPoint& point) const {
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width()) return -1;
    // Finds the first row ending below the point. With ends 22 and 54, y 21 is row 0 even if it
    // lies in the spacing, y 22 is row 1, and y 54 is no row. Rows of no height are passed over.
    const auto it = std::upper_bound(m_rowEnds.begin(), m_rowEnds.end(), double(point.y()));
    if (it == m_rowEnds.end()) return -1;
    return int(it - m_rowEnds.begin());
}

RowRange TableView::rowsInVisibleRect() const {
    const auto [first, end] = visibleIndexes();
    return {first, end - first};
}

int TableView::contentHeightForWidth(int) const {
    // Includes the spacing after the last row.
    return m_rowEnds.empty() ? 0 : int(std::lround(m_rowEnds.back()));
}

std::pair<int, int> TableView::indexesInBand(int top, int bottom) const {
    // From the first row ending below top to the last row starting above bottom.
    auto first = std::upper_bound(m_rowEnds.begin(), m_rowEnds.end(), double(top));
    // Starting at first keeps the range from turning negative.
    auto end = std::lower_bound(first, m_rowEnds.end(), double(bottom));
    if (end != m_rowEnds.end()) ++end;  // the row reaching past the bottom edge
    int firstRow = int(first - m_rowEnds.begin());
    // Tops are rounded, so the last row found may start at bottom after all. With ends 9.6 and
    // 19.2 and a band from 0 to 10, the search gives end 2, but rowTop(1) is 10 and row 1 drops
    // out.
    int endRow = int(end - m_rowEnds.begin());
    while (endRow > firstRow && rowTop(endRow - 1) >= bottom) --endRow;
    return {firstRow, endRow};
}

QWidget* TableView::viewForIndex(int index) {
    return m_dataSource ? m_dataSource->viewForRow(this, index) : nullptr;
}

void TableView::scrollRowToVisible(int row) {
    if (row < 0 || row >= m_rowCount) return;
    scrollRectToVisible(rectOfRow(row));
}

void TableView::selectRow(int row) {
    // An index out of range means no selection.
    if (row < -1 || row >= m_rowCount) row = -1;
    if (row == m_selectedRow) return;
    // Stored before the delegate is told, so selectedRow() already gives the new row inside
    // selectionDidChange.
    m_selectedRow = row;
    if (m_highlight) viewport()->update();
    if (m_delegate) m_delegate->selectionDidChange(this);
}

void TableView::indexPressed(int index) {
    // A press on no row clears the selection without asking shouldSelectRow.
    if (index < 0) {
        selectRow(-1);
    } else if (!m_delegate || m_delegate->shouldSelectRow(this, index)) {
        selectRow(index);
    }
}

void TableView::indexClicked(int index) {
    // clickedRow() holds the index only during the rowClicked call.
    m_clickedRow = index;
    if (m_delegate) m_delegate->rowClicked(this, index);
    m_clickedRow = -1;
}

void TableView::setSelectionHighlight(bool on) {
    m_highlight = on;
    viewport()->update();
}

void TableView::setSelectionHighlightColor(const QColor& color) {
    m_highlightColor = color;
    viewport()->update();
}

void TableView::paintUnderViews(QPainter& painter) {
    if (!m_highlight || m_selectedRow < 0) return;
    // From content to viewport coordinates: a row at 300 with an offset of 250 is painted at 50.
    painter.fillRect(rectOfRow(m_selectedRow).translated(0, -contentOffset()), m_highlightColor);
}
