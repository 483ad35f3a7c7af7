#pragma once
// The header line of one tag group in the filter sheets: the group's name and
// a fold arrow that reports its row to the owner.

#include <QPointer>
#include <QStringList>
#include <QWidget>

class KXBaseButton;
class QLabel;
class TableView;

class KXHomeFilterViewHeaderCellDelegate {
  public:
    virtual ~KXHomeFilterViewHeaderCellDelegate() = default;
    virtual void headArrorClick(int groupID) = 0;
};

class KXHomeFilterViewHeaderCell : public QWidget {
    Q_OBJECT
  public:
    explicit KXHomeFilterViewHeaderCell(const QRect& frame = QRect(0, 0, 100, 100),
                                        QWidget* parent = nullptr);

    KXBaseButton* clickBtn() const { return m_clickBtn; }
    QLabel* titleLabel() const { return m_titleLabel; }

    // The owner outlives its cells (they live in its table).
    KXHomeFilterViewHeaderCellDelegate* delegate() const { return m_delegate; }
    void setDelegate(KXHomeFilterViewHeaderCellDelegate* delegate) { m_delegate = delegate; }

    QString title() const { return m_title; }
    // Shows the title; the weight and licence-scope groups have no arrow.
    void setTitle(const QString& title);
    int groupID() const { return m_groupID; }
    void setGroupID(int row) { m_groupID = row; }
    bool hasclikBtn() const { return m_hasclikBtn; }
    // Whether the owner lets the group fold; the weight group never folds.
    void setHasclikBtn(bool has);
    int typeNum() const { return m_typeNum; }
    void setTypeNum(int kind) { m_typeNum = kind; }

    // The arrow's state for a group shown again in a reused header.
    void setArrowFlipped(bool flipped);
    bool arrowShown() const;

    // The header of row: one table's reused header (or a new one) showing
    // title and the arrow's state, reporting to owner.
    static KXHomeFilterViewHeaderCell* dequeue(TableView* table, KXHomeFilterViewHeaderCellDelegate* owner,
                                               const QString& title, int row, bool flipped);
    // Flips row in the owner's list of folded (or unfolded) header rows and
    // reloads table, which stays where it was scrolled.
    static void toggleFold(QStringList& rows, int row, TableView* table);

  private:
    void arowBftnClick();

    KXBaseButton* m_clickBtn = nullptr;
    QLabel* m_titleLabel = nullptr;
    int m_typeNum = 0;
    KXHomeFilterViewHeaderCellDelegate* m_delegate = nullptr;
    QString m_title;
    int m_groupID = 0;
    bool m_hasclikBtn = false;
};
