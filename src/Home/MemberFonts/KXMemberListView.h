#pragma once
// The member fonts page ("会员商用"): the catalogue fonts members may use
// commercially, with the membership banners and header buttons, the tag
// filter, a custom preview text, family sub-lists and the bottom bar. Its rows
// are the one row view served by the one list controller; a row click runs
// the member fonts road (KXMemberFontsRoad with the member-list policy).
//
// Every query runs off the main thread and only the answer of the page's
// latest request is applied; answers, timers and observers are bound to the
// page. Main thread only.

#include "Home/Filter/KXFilterViewDelegate.h"
#include "Home/HomeData/KXFontEntry.h"
#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/MemberFonts/KXMemberFontsRoad.h"
#include "Home/MemberFonts/KXMemberJoinAlertView.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"

#include <QPointer>
#include <memory>

class KXFilterView;
class KXHomeListTopView;
class KXHTTPBUSINESS;
class QLabel;

// The owner of the page (the main window).
class KXMemberListViewDelegate {
  public:
    virtual ~KXMemberListViewDelegate() = default;
    virtual void KXMemberListViewLoginClick() = 0;
    virtual void KXMemberListViewOpenMemberClick() = 0;
    virtual void loginClick() = 0;
};

class KXMemberListView : public KXBaseView,
                         public KXHomePage,
                         public TableViewDataSource,
                         public KXHomeListTableCellViewDeleagte,
                         public KXHomeListBottomViewDelegate,
                         public KXFilterViewDelegate,
                         public KXHomeSearchViewDelegate,
                         public KXFamilyFontListViewDelegate,
                         public KXBaseButtonDelegate,
                         public KXMemberJoinAlertViewDelegate,
                         public KXMemberFontsRoadOwner {
    Q_OBJECT
  public:
    static constexpr double kDefaultRowHeight = 110.0;
    static constexpr const char* kCountFormat = "所选筛选选项中包含%1字体%2个，满足筛选条件字体%3个";

    explicit KXMemberListView(QWidget* parent = nullptr);
    ~KXMemberListView() override;

    // The row height of every member fonts page (one value for the process).
    static double rowHeight();
    static void setRowHeight(double height);
    // The row height for a slider value (0 to 1).
    static double rowHeightForSlider(float value);
    // The catalogue query of the page's list: every font tagged "vip", plus the filter's choice.
    static QVariantMap memberTags(const QVariantMap& choice = {});
    // Fonts a filter result counts: a family counts its records.
    static int fontCount(const KXFontEntryList& rows);

    KXMemberListViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(KXMemberListViewDelegate* delegate) { m_delegate = delegate; }

    // --- The list ---
    KXFontListController& list() { return m_list; }
    const KXFontEntryList& dataArray() const { return m_list.rows(); }
    int selectedRow() const { return m_selectedRow; }
    QString customStr() const { return m_customStr; }
    int familyIndex() const { return m_familyIndex; }
    KXMemberFontsRoad& road() { return *m_road; }
    // Loads the list from the catalogue (off the main thread); loaded() is
    // emitted when the answer is in place.
    void setUPData();
    void refreshListData() override;
    void updateWebFontList();
    void refreshMemberNotice(const QVariantMap* record) override;
    // "endcellloading" (the road observes it itself; kept for callers).
    void endActivityCell(const QVariantMap& userInfo) { m_road->endActivityCell(userInfo); }
    void otherviewRefreshTheme();
    // Asked to leave without a redisplay: a widget has no such removal, so the
    // page only takes the current look again and stays in its parent.
    void removeFromSuperviewWithoutNeedingDisplay();

    // --- Banners and header ---
    void refreshMemberlistNoticeTitleView();
    void refreshMemberPublicTransfer();
    bool isShowPublicTransferTitleView() const { return m_isShowPublicTransferTitleView; }
    // Applies an account-extension answer's count of unfinished transfer orders.
    void applyPublicTransferCount(int orders);
    void renewBtnClick();
    void checkOrderBtnClick();
    void manageTeamBtnClick();
    void topNoticeviewClick();
    void topMemberBtnClick();
    void topTipBtnClick();
    void memberRightsBtnClick();
    void filterBtnClick();
    void searchingClick();
    void uploadmemberlogWithType(int type);
    // The tip card's text for the signed-in user's kind, and whether it counts as a member's.
    static QString tipText(bool* member = nullptr);
    // The tip card's height: 70 for a non-member, 120 or 140 for a member.
    static int tipCardHeight(bool member, double textHeight);

    // --- Filter, preview text, family list, row actions ---
    void filterViewTagsClick(const QVariantMap& tags) override;
    void homeListBttomViewChangeStr(const QString& text) override;
    void textLabelClickWithText(const QString& text);
    void familyExpandBtnClick(KXBaseButton* button) override;
    void backButtonClick();
    void collectionBtnClick(const KXFontBaseModelPtr& model) override;
    void refreshowCell(int row);
    void fontTitleClick(const KXFontBaseModelPtr& model) override;
    void seeFontDemoClick(const KXFontBaseModelPtr& model) override { fontTitleClick(model); }
    void cellMemberBtnClick() override;
    void memberButtonClicked() override { cellMemberBtnClick(); }
    void loginClick() override;
    void downloadTTFPath(const QString&) override {}
    void cellMouseDown(const KXFontBaseModelPtr& model) override { m_road->click(model); }

    // --- Rows, previews, bottom bar ---
    int numberOfRowsInTableView(TableView*) override { return m_list.numberOfRows(); }
    double heightOfRow(TableView*, int row) override { return m_list.heightOfRow(row); }
    QWidget* viewForRow(TableView* table, int row) override;
    void changeFontImage();
    void scrollViewEndScroll();
    void homeListBottomViewSliderValueChange(float value) override;
    void homeListBottomViewThemeBtnClick() override;
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    // --- The road's owner ---
    void reloadRecord(const KXFontBaseModelPtr& record) override;
    void openLogin(int loginType) override;
    QWidget* toastView() const override { return const_cast<KXMemberListView*>(this); }
    void selectRecord(const KXFontBaseModelPtr& record) override;

    // --- Views ---
    KXHomeListTopView* topView() const { return m_topView; }
    TableView* listTableView() const { return m_table; }
    QLabel* titleLabel() const { return m_titleLabel; }
    KXBaseButton* filterBtn() const { return m_filterBtn; }
    QWidget* filterPointView() const { return m_filterPointView; }
    KXBaseButton* memberBtn() const { return m_memberBtn; }
    KXBaseButton* tipBtn() const { return m_tipBtn; }
    KXBaseButton* manageTeamBtn() const { return m_manageTeamBtn; }
    KXBaseView* noticeTitleView() const { return m_noticeTitleView; }
    QLabel* membershipDeadlineRemindLabel() const { return m_deadlineLabel; }
    KXBaseButton* renewBtn() const { return m_renewBtn; }
    KXBaseView* publicTransferTitleView() const { return m_publicTransferTitleView; }
    KXBaseView* tipView() const { return m_tipView; }
    QLabel* tipLabel() const { return m_tipLabel; }
    KXBaseButton* memberRightsBtn() const { return m_memberRightsBtn; }
    QWidget* noDataView();
    KXBaseView* tagFilterNoticeView() const { return m_tagFilterNoticeView; }
    QLabel* tagNoticeTitleLabel() const { return m_tagNoticeTitleLabel; }
    KXFilterView* filterView();
    KXFamilyFontListView* familyListView() const { return m_familyListView; }
    KXBaseButton* backButton() const { return m_backButton; }
    KXHomeListBottomView* bottomView() const { return m_bottomView; }
    // The list's top edge as laid out now.
    int listTop() const;

  Q_SIGNALS:
    void loaded();
    void filtered();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setupUI();
    void placeList(int top, int side, int bottom);
    // Stacks the banners under the header line and places the list area (with the
    // filter's notice and no-data view) below them, as m_listArea says.
    void placeBannersAndList();
    // The bottom edge of the lowest banner shown; the header line without one.
    int bannersBottom() const;
    void buildNoticeTitleView();
    void buildPublicTransferTitleView();
    void placeManageTeamBtn();
    void closeTipView();
    void applyFilterResult(const QVariantMap& choice, KXFontEntryList rows);
    void showRows(KXFontEntryList rows);
    int rowOf(const KXFontBaseModelPtr& record) const;
    bool familyListShown() const;
    // The family list's family again, from the page's current rows.
    void refreshFamilyList();
    void openPurchase();
    KXHTTPBUSINESS& business();

    KXMemberListViewDelegate* m_delegate = nullptr;
    KXFontListController m_list;
    std::unique_ptr<KXMemberFontsRoad> m_road;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
    int m_selectedRow = 0;
    QString m_customStr;
    int m_familyIndex = -1;
    bool m_familyAwaitsRows = false;  // the next rows read refresh the family list
    int m_loadRequest = 0;            // the latest list query; older answers are dropped
    // What the list area shows: the page's list, a filter's rows, or the list under
    // the no-data view of a filter without result.
    enum class ListArea { Page, Filtered, Empty };
    ListArea m_listArea = ListArea::Page;
    bool m_isShowPublicTransferTitleView = false;
    bool m_tipReported = false;  // the tip card's usage report went out (until the card's monitor ends)

    KXHomeListTopView* m_topView = nullptr;
    TableView* m_table = nullptr;
    QLabel* m_titleLabel = nullptr;
    KXBaseButton* m_filterBtn = nullptr;
    QWidget* m_filterPointView = nullptr;
    QWidget* m_bottomLine = nullptr;
    KXBaseButton* m_memberBtn = nullptr;
    KXBaseButton* m_tipBtn = nullptr;
    KXBaseButton* m_manageTeamBtn = nullptr;
    KXBaseView* m_noticeTitleView = nullptr;
    QLabel* m_deadlineLabel = nullptr;
    KXBaseButton* m_renewBtn = nullptr;
    QLabel* m_showImageView = nullptr;
    QLabel* m_rightImageView = nullptr;
    KXBaseView* m_publicTransferTitleView = nullptr;
    KXBaseButton* m_checkOrderBtn = nullptr;
    KXBaseView* m_tipView = nullptr;
    QLabel* m_tipLabel = nullptr;
    KXBaseButton* m_memberRightsBtn = nullptr;
    QWidget* m_noDataView = nullptr;
    KXBaseView* m_tagFilterNoticeView = nullptr;
    QLabel* m_tagNoticeTitleLabel = nullptr;
    QPointer<KXFilterView> m_filterView;
    KXFamilyFontListView* m_familyListView = nullptr;
    KXBaseButton* m_backButton = nullptr;
    KXHomeListBottomView* m_bottomView = nullptr;
};
