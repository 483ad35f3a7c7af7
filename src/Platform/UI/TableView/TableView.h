#pragma once
// A view-based table of one column. The data source gives the number of rows,
// the height of each row and the view of a row; only the rows on screen have
// views, and views leaving the screen come back through makeViewWithIdentifier.
// Row heights are read once per reloadData (a prefix sum); finding the rows on
// screen is a binary search in it.
//
// A row is selected when pressed (if the delegate allows), a click on the
// rows' free area reports rowClicked, with -1 below the last row. The
// selection is painted only when setSelectionHighlight(true) was asked for.

#include "Platform/UI/Scrolling/RecyclingScrollArea.h"

#include <algorithm>
#include <vector>

class TableView;

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInTableView(TableView* tableView) = 0;
    // The table's rowHeight() unless answered.
    virtual double heightOfRow(TableView* tableView, int row);
    // The height every row has, when they all have one (then heightOfRow is
    // not asked for each row of a long list); negative when rows differ.
    virtual double heightOfEveryRow(TableView* tableView);
    // The view of a row; nullptr leaves the row empty.
    virtual QWidget* viewForRow(TableView* tableView, int row) = 0;
};

class TableViewDelegate {
  public:
    virtual ~TableViewDelegate() = default;
    virtual bool shouldSelectRow(TableView* tableView, int row) {
        Q_UNUSED(tableView);
        Q_UNUSED(row);
        return true;
    }
    virtual void selectionDidChange(TableView* tableView) { Q_UNUSED(tableView); }
    // The table's action: a click on a row (-1 on no row).
    virtual void rowClicked(TableView* tableView, int row) {
        Q_UNUSED(tableView);
        Q_UNUSED(row);
    }
    virtual void willStartLiveScroll(TableView* tableView) { Q_UNUSED(tableView); }
    virtual void didEndLiveScroll(TableView* tableView) { Q_UNUSED(tableView); }
};

struct RowRange {
    int location = 0;
    int length = 0;
};

class TableView : public RecyclingScrollArea {
    Q_OBJECT
  public:
    explicit TableView(QWidget* parent = nullptr);

    // Not owned; the owner outlives the table or clears them.
    void setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(TableViewDelegate* delegate) { m_delegate = delegate; }
    TableViewDataSource* dataSource() const { return m_dataSource; }
    TableViewDelegate* delegate() const { return m_delegate; }

    void setRowHeight(double height) { m_rowHeight = height; }
    double rowHeight() const { return m_rowHeight; }
    // Vertical gap after every row, showing the table's background; read by reloadData.
    void setIntercellSpacing(double vertical) { m_intercellSpacing = std::max(0.0, vertical); }
    double intercellSpacing() const { return m_intercellSpacing; }

    // Reads the row count and every row height, and asks again for the views on screen.
    void reloadData();
    // Asks again for the views of these rows when on screen; heights stay.
    void reloadDataForRowIndexes(const QList<int>& rows);

    enum class RowAnimation { None, Fade };
    // The data source already holds these rows (indexes after the change): the
    // table reloads, and with Fade their views on screen fade in.
    void insertRows(const QList<int>& rows, RowAnimation animation);
    // The data source no longer holds these rows (indexes before the change):
    // the table reloads, and with Fade a picture of each view on screen fades out.
    void removeRows(const QList<int>& rows, RowAnimation animation);
    static constexpr int kRowFadeMs = 250;

    int numberOfRows() const { return m_rowCount; }
    // Content coordinates; empty for a row out of range.
    QRect rectOfRow(int row) const;
    // The row at a point of the viewport, or -1.
    int rowAtPoint(const QPoint& viewportPoint) const;
    RowRange rowsInVisibleRect() const;
    // The view shown for a row, or nullptr when the row is not on screen.
    QWidget* viewAtRow(int row) const { return visibleView(row); }
    void scrollRowToVisible(int row);

    int selectedRow() const { return m_selectedRow; }
    // Selects one row, or none with -1; tells the delegate when it changed.
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }
    // The row of the click being reported, or -1.
    int clickedRow() const { return m_clickedRow; }

    void setSelectionHighlight(bool on);
    bool selectionHighlight() const { return m_highlight; }
    void setSelectionHighlightColor(const QColor& color);

  protected:
    int contentHeightForWidth(int width) const override;
    std::pair<int, int> indexesInBand(int top, int bottom) const override;
    QRect rectOfIndex(int index) const override { return rectOfRow(index); }
    int indexAtContentPoint(const QPoint& point) const override;
    QWidget* viewForIndex(int index) override;
    void indexPressed(int index) override;
    void indexClicked(int index) override;
    void paintUnderViews(QPainter& painter) override;

  private:
    int rowTop(int row) const;

    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    double m_rowHeight = 17;
    double m_intercellSpacing = 0;
    int m_rowCount = 0;
    std::vector<double> m_rowEnds;  // m_rowEnds[r]: bottom of row r
    int m_selectedRow = -1;
    int m_clickedRow = -1;
    bool m_highlight = false;
    QColor m_highlightColor;
};
