#pragma once
// The font-finder page: a 200-wide panel at the right of the font list with
// the title "字体筛选", a close button, a language strip ("中文", "外文", "重置")
// and one table: the topic row, then each tag group of the chosen language as
// a header with a fold arrow and its tag buttons. Every click hands the whole
// dictionary to the owner at once; the choices stay in the process-wide
// selection for the next opening.
//
// To open it from the catalogue list (on its catalogue tab):
//   auto* page = new KXHomeFilterView(listView->rect(), listView);
//   page->setDataArray({foreignGroups, chineseGroups});  // each [{group: tags}, ...]
//   page->setDelegate(owner);
//   Layout::anchor(page).left(0).right(0).bottom(0).top(80);

#include "Home/Filter/KXFilterViewDelegate.h"
#include "Home/Filter/KXHomeFilterViewHeaderCell.h"
#include "Home/Filter/KXHomeFilterViewListCell.h"
#include "Home/Filter/KXHomeFilterViewTopicCell.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class KXBaseButton;
class KXHTTPBUSINESS;
class QLabel;

class KXHomeFilterView : public KXBaseView,
                         public TableViewDataSource,
                         public KXHomeFilterViewListCellDelegate,
                         public KXHomeFilterViewHeaderCellDelegate,
                         public KXHomeFilterViewTopicCellDelegate {
    Q_OBJECT
  public:
    explicit KXHomeFilterView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~KXHomeFilterView() override;

    KXHomeFilterViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXHomeFilterViewDelegate* delegate) { m_delegate = delegate; }
    QVariantList dataArray() const { return m_dataArray; }
    // [foreign groups, Chinese groups]; rebuilds the page.
    void setDataArray(const QVariantList& data);

    int defaultLanguage() const { return m_defaultLanguage; }
    QVariantList cellA() const { return m_cellA; }
    QStringList headerA() const { return m_headerA; }
    QStringList collapseA() const { return m_collapseA; }
    QVariantMap tagsDD() const { return m_tagsDD.dictionary(); }
    QString tagsStr() const { return m_tagsStr; }
    KXBaseButton* selectedBtn() const { return m_selectedBtn; }
    KXBaseButton* cnBtn() const { return m_cnBtn; }
    KXBaseButton* enBtn() const { return m_enBtn; }
    KXBaseButton* resetBtn() const { return m_resetBtn; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }
    KXBaseView* bgView() const { return m_bgView; }
    TableView* listTableView() const { return m_listTableView; }

    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;

    void filterViewCellTagClick(const QVariantMap& event) override;
    void filterViewTopicCellClick(const QVariantMap& event) override;
    void headArrorClick(int row) override;

    void cancelClick();
    void cnClick(KXBaseButton* button);
    void enClick(KXBaseButton* button);
    void resetClick();
    // Not called by the program: start on "外文" when the language flag is set,
    // and lay a second page over this one.
    void setupState();
    void sortingClick();

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void setupData();
    void setupUI();
    void close();
    void showChosen(KXBaseButton* chosen, KXBaseButton* other);
    void languageClick(KXBaseButton* button, int language);
    // Tells the owner that no tag is chosen and rebuilds the list; false when
    // the owner's answer closed this view.
    bool dropChosenTags();

    KXWeakDelegate<KXHomeFilterViewDelegate> m_delegate;
    QVariantList m_dataArray;
    int m_defaultLanguage = 1;
    QVariantList m_cellA;
    QStringList m_headerA;
    QStringList m_collapseA;  // header rows of the folded groups
    KXFilterSelection m_tagsDD;
    QString m_tagsStr;
    QPointer<KXBaseButton> m_selectedBtn, m_cnBtn, m_enBtn;
    KXBaseButton* m_resetBtn = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
    KXBaseView* m_bgView = nullptr;
    TableView* m_listTableView = nullptr;
    std::unique_ptr<KXHTTPBUSINESS> m_httpR;
};
