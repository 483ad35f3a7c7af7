#pragma once
// The advanced filter sheet: a dimmed area with a white column at the right
// holding every tag group (a header and a row of tags, or the five weight
// buttons) and a bar with "重置" and "确认". Each click changes the working
// selection at once, tells the owner and stores it as the process-wide
// selection; confirming, or a click on the dimmed area, closes the panel.

#include "Home/Filter/KXFilterFontWeighCell.h"
#include "Home/Filter/KXFilterViewDelegate.h"
#include "Home/Filter/KXHomeFilterViewHeaderCell.h"
#include "Home/Filter/KXHomeFilterViewListCell.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class KXBaseButton;
class KXHTTPBUSINESS;

class KXAdvancedFilterView : public QWidget,
                             public TableViewDataSource,
                             public KXHomeFilterViewHeaderCellDelegate,
                             public KXHomeFilterViewListCellDelegate,
                             public KXFilterFontWeighCellDelegate {
    Q_OBJECT
  public:
    explicit KXAdvancedFilterView(QWidget* parent = nullptr);
    ~KXAdvancedFilterView() override;

    KXAdvancedFilterViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXAdvancedFilterViewDelegate* delegate) { m_delegate = delegate; }
    int typeNum() const { return m_typeNum; }
    void setTypeNum(int kind) { m_typeNum = kind; }
    QVariantList dataArray() const { return m_dataArray; }
    // Keeps the groups this user is offered and builds the table.
    void setDataArray(const QVariantList& groups);

    QStringList headerA() const { return m_headerA; }
    QStringList cellHeightA() const { return m_cellHeightA; }
    QStringList collapseA() const { return m_collapseA; }
    QVariantMap tagsDD() const { return m_tagsDD.dictionary(); }
    const KXFilterSelection& selection() const { return m_tagsDD; }
    QString tagsStr() const { return m_tagsStr; }
    TableView* listTableView() const { return m_listTableView; }
    KXBaseButton* resetBtn() const { return m_resetBtn; }
    KXBaseButton* sureBtn() const { return m_sureBtn; }

    // Table.
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;

    // Cells.
    void headArrorClick(int groupID) override;
    void filterViewCellTagClick(const QVariantMap& event) override;
    void KXFilterFontWeighCellBtnClick(const KXFilterWeightEvent& event) override;
    // A topic button's click {title: id}; the sheet has none of its own.
    void filterViewTopicCellClick(const QVariantMap& event);

    void resetBtnClicks();
    void sureBtnClicks();
    // Language and cancel operations: no control of the sheet calls them.
    void cnClick(KXBaseButton* button);
    void enClick(KXBaseButton* button);
    void resetClick();
    void cancelClick();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void setupTable();
    void tellDelegate();
    void languageClick(KXBaseButton* button, bool foreign);
    // Tells the owner that no tag is chosen and rebuilds the table; false when
    // the owner's answer closed this view.
    bool dropChosenTags();
    QVariantMap group(int g) const { return m_dataArray.value(g).toMap(); }
    void report(const QString& name, const QVariant& key);

    KXWeakDelegate<KXAdvancedFilterViewDelegate> m_delegate;
    int m_typeNum = 0;
    QVariantList m_dataArray;
    QStringList m_headerA;
    QStringList m_cellHeightA;
    QStringList m_collapseA;  // header rows of the unfolded groups
    KXFilterSelection m_tagsDD;
    QString m_tagsStr;
    std::unique_ptr<KXHTTPBUSINESS> m_httpR;
    QWidget* m_column = nullptr;
    TableView* m_listTableView = nullptr;
    QWidget* m_bottomBar = nullptr;
    KXBaseButton* m_resetBtn = nullptr;
    KXBaseButton* m_sureBtn = nullptr;
    QPointer<KXBaseButton> m_selectedBtn, m_cnBtn, m_enBtn;
};
