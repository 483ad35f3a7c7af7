#pragma once
// The catalogue list: the base view of the main window's right area. Its kind
// (tabTypeNum) says what it lists: 0 the recommended collections are open over
// it, 1 the catalogue narrowed by a tag, 3 recently used fonts, 4 one
// collection, 10 the enterprise fonts. The rows, the click road of a font and
// the end of the busy state are the list controller's; this view holds the
// kind's rules, the family list it opens and the single-row refresh, and
// around the rows its header (tag row, filter), the bars and empty states, the
// custom previews and the enterprise mode, each in a source file of its own.
//
// Queries run on their queues; the list applies the answer of its latest
// request only. Main thread only.

#include "Home/Filter/KXFilterViewDelegate.h"
#include "Home/HomeListView/KXEnterpriseCoverViews.h"
#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeListView/KXRefreshCountDown.h"
#include "Platform/Blocks.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXWeakDelegate.h"
#include "Widgets/HomeList/KXHomeEditStrView.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "Widgets/Popover/KXCustomPopoverController.h"
#include "Widgets/Slider/KXCustomSliderPopoverController.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class KXHomeListTopView;
class KXHTTPBUSINESS;

class KXHomeListView : public QWidget,
                       public TableViewDelegate,
                       public KXHomeListBottomViewDelegate,
                       public KXBaseButtonDelegate,
                       public KXHomeEditStrViewDelegate,
                       public KXEnterpriseTopCoverViewDelegate,
                       public KXEnterpriseBottomCoverViewDelegate,
                       public KXCustomPopoverControllerDelegate,
                       public KXCustomSliderPopoverControllerDelegate,
                       public KXHomeFilterViewDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kCellIdentifier = "KXHomeListView.collectCellID";
    static constexpr const char* kNewFontsTitle = "新字";

    // The row height of the catalogue list and its family list, process-wide.
    static double homeListRowHeight();
    static void setHomeListRowHeight(double height);
    // The row height for a preview-size slider value from 0 to 1.
    static double rowHeightForSliderValue(double x);

    explicit KXHomeListView(QWidget* parent = nullptr);
    ~KXHomeListView() override;

    KXHomeListViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXHomeListViewDelegate* delegate) { m_delegate = delegate; }

    int tabTypeNum() const { return m_list.tabTypeNum(); }
    void setTabTypeNum(int kind);
    const KXFontEntryList& dataArray() const { return m_list.rows(); }
    void setDataArray(KXFontEntryList rows);
    QString groupID() const { return m_groupID; }
    void setGroupID(const QString& id) { m_groupID = id; }
    // The title of the tag selected in the tag row (the new-fonts tag adds a row).
    QString selectedTagTitle() const { return m_selectedTagTitle; }
    void setSelectedTagTitle(const QString& title) { m_selectedTagTitle = title; }
    QString customStr() const { return m_customStr; }
    int familyIndex() const { return m_familyIndex; }
    int selectedRow() const { return m_list.selectedRow(); }
    // The collection's empty state of kinds 3 and 4 (drawn by the notice views).
    bool isCollectionEmpty() const { return m_collectionEmpty; }

    // Kind 1: the whole catalogue in its default order, queried off the main thread.
    void setData();
    // Kind 1: the whole catalogue straight from a new query, without the kept copy first.
    void setDataNewWithoutDelay();
    // Kind 1: the catalogue narrowed by tag choices ("字体标签" → [tag id]), off the main thread.
    void filterWithTags(const QVariantMap& tags);
    // Reloads the whole table.
    void refresHomefontView();
    // Brings one row up to date after a collection change.
    void refreshowCell(int row);
    void refresHomefontViewCell(const QVariantMap& userInfo);

    KXFontListController& list() { return m_list; }
    TableView* listTableView() const { return m_table; }
    KXFamilyFontListView* familyListView();
    bool isFamilyListShown() const {
        return m_familyListView && m_familyListView->parentWidget() == this && m_familyListView->isVisible();
    }
    KXBaseButton* backButton();
    void backButtonClick();
    KXHomeListBottomView* bottomView() const { return m_bottomView; }

    // The start and the end of a live scroll of any scroll view of the program.
    void scrollViewbeginScroll();
    void scrollViewEndScroll();

    // A row's family button: the family list opens over this list.
    void familyExpandBtnClick(KXBaseButton* button);

    // KXHomeListBottomViewDelegate
    void homeListBottomViewSliderValueChange(float value) override;
    void homeListBottomViewThemeBtnClick() override;
    void homeListBttomViewChangeStr(const QString& text) override;

    // --- Header: tag row, filter button, active-filter dot, search ---
    // Stores the service's tag list and builds the tag row; the first visible tag is selected.
    void setFilterDataDic(const QVariantMap& tagList);
    QVariantMap filterDataDic() const { return m_filterDataDic; }
    QList<KXBaseButton*> otherTagBtnA() const;
    KXBaseButton* selectedTagBtn() const { return m_selectedTagBtn; }
    QWidget* targetLine() const { return m_targetLine; }
    KXBaseButton* advancedBtn() const { return m_advancedBtn; }
    void outsideTagBtnClick(KXBaseButton* button);
    // Opens the filter panel, or closes it when one is open.
    void advancedBtnClick();
    // The open filter panel (made when needed); none when no panel maker is set.
    KXHomeListFilterPanel* filterView();
    KXHomeListFilterPanel* currentFilterView() const { return m_filterView; }
    QWidget* filterPointView();
    bool isFilterPointShown() const { return m_filterPointView && !m_filterPointView->isHidden(); }
    void searchingClick();
    // KXBaseButtonDelegate
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    // --- Tag and filter choices to rows ---
    // Applies a filter dictionary (group name → chosen tag ids); empty clears
    // the filter. The filter panel reports every change of its choices here.
    void filterViewTagsClick(const QVariantMap& tags) override;

    // --- Notice bars and empty states ---
    void refreshMemberlistNoticeTitleView();
    // The main window's refreshes. The query of the selected named tag again
    // ("全部", "会员商用", "新字推荐", "免费商用"; any other tag: nothing).
    void refreshHomeListData();
    // The catalogue file changed (an update, a swap): the rows in force are read again.
    void catalogueChanged();
    // The new-font banner's rule while a "新字" tag is selected; else the banner hides.
    void refreshLatestWordView();
    // The membership bar again while "会员商用" is selected; else it hides.
    void refreshMemberUIData();
    KXBaseView* memberTitleView();
    QLabel* membershipDeadlineRemindLabel() const { return m_membershipDeadlineRemindLabel; }
    KXBaseButton* renewBtn() const { return m_renewBtn; }
    bool isMemberBarShown() const { return m_memberTitleView && !m_memberTitleView->isHidden(); }
    void renewBtnClick();
    void topNoticeviewClick();
    KXBaseView* noticeTitleView();
    QLabel* noticeTitleLabel() const { return m_noticeTitleLabel; }
    bool isNoticeShown() const { return m_noticeTitleView && !m_noticeTitleView->isHidden(); }
    // New recommendation data: the bar (while "全部" is selected) and the half-hour count-down.
    void haveNewRecommentData();
    QWidget* refreshDataView();
    bool isRefreshDataViewShown() const { return m_refreshDataView && !m_refreshDataView->isHidden(); }
    bool isCountingDown() const;
    void refreshDataViewClick();
    QWidget* NewWordActivtyView() const { return m_NewWordActivtyView; }
    KXBaseView* subTitleView();
    QWidget* noDataView();
    bool isNoDataShown() const { return m_noDataView && !m_noDataView->isHidden(); }
    QWidget* groupNoDataView();
    QLabel* groupNoDataLabel() const { return m_groupNoDataLabel; }

    // --- Bottom bar, theme, order ---
    void themeClick();
    void sliderValueChange(float value) override;
    void customPopoverControllerzDidChooseIndex(int index) override;
    void loginClick();
    void memberButtonClicked();
    void backToiCloudBtnClick();

    // --- Custom previews ---
    void setCustomStr(const QString& text) { m_customStr = text; }
    // Renders the custom text for the rows around the visible ones.
    void changeFontImage();
    // Writes a getFontsImg answer into the records of the window it was asked for.
    void getNewShowData(const QVariantList& answer, const std::vector<KXFontBaseModelPtr>& window);
    void getFontsPraiseInfo();
    void editBtnClick();
    void confirmBtnClickWithString(const QString& text) override;

    // --- Enterprise mode ---
    KXEnterpriseTopCoverView* enterTopView() const { return m_enterTopView; }
    KXEnterpriseBottomCoverView* enterBottomView() const { return m_enterBottomView; }
    KXEnterpriseNodataView* enterPrisenodataView() const { return m_enterPrisenodataView; }
    bool isEnterpriseWait() const { return m_isEnterpriseWait; }
    void KXEnterpriseTopCoverViewWaitBtnClick(bool isWait) override;
    void KXEnterpriseTopCoverViewFilterBtnClick() override { advancedBtnClick(); }
    void KXEnterpriseTopCoverViewSearchBtnClick() override { searchingClick(); }
    void enterpriseFilterViewTagsClick(const QVariantMap& tags);
    static QVariantMap evipMyfontFilterTag();
    void KXEnterpriseBottomCoverViewDownloadFont() override;
    void presentEnterpriseAlertWithFontsLength(qint64 length);

    // --- Handlers that no control of the current layout is bound to ---
    // The tag groups of the style, weight and type pages and of the font-finder
    // page; nothing fills them.
    QVariantList filterDataArray() const { return m_filterDataArray; }
    void setFilterDataArray(const QVariantList& groups) { m_filterDataArray = groups; }
    // The language button in force ("中文" or "外文"); none until one is chosen.
    KXBaseButton* selectLanguageBtn() const { return m_selectLanguageBtn; }
    void cnBtnClick(KXBaseButton* button);
    void enBtnClick(KXBaseButton* button);
    void fontStyleBtnClick();
    void fontWeightBtnClick();
    void fontTypeBtnClick();
    void allTagsBtnClick();
    // The search page over the list, with the list's rows.
    void searchTFClick();
    // The member join alert's button: the promotion bar's click.
    void KXMemberJoinAlertViewJoinBtnClick();
    // The sort pop-over, at the sort button (none is made: then at the list).
    void sortingClick();
    KXBaseButton* sortingBtn() const { return m_sortingBtn; }
    // The process-wide slider key ("imgsize" once the size pop-over was asked for).
    static QString sliderKey();
    void imgSizeClick();
    KXCustomSliderPopoverController* sliderPopover() const { return m_sliderPopover; }
    // The font-finder page over the list.
    void filterClick();
    // A desktop notification with the application icon of appLabelImg;
    // delivered tells whether the desktop showed it.
    void sendMessage(BoolBlock delivered = {});
    // The icon of the application that fonts are set in.
    void changeAppLabel();
    static QString appLabelImageName(int chooseApp);
    QLabel* appLabelImg();
    QString appLabelImgName() const { return m_appLabelImgName; }
    // The sign-in prompt header of the table; nothing asks for it.
    QWidget* tableviewHeader();
    bool hasTableviewHeader() const { return m_tableviewHeader != nullptr; }
    void loginBtnClick();
    void canbuttonClick();
    // A plain container view; nothing asks for it.
    QWidget* controlView();

  protected:
    // Entering a window: 2 seconds later no field of that window keeps the keyboard.
    bool event(QEvent* event) override;

  private:
    void setUpUI();
    void applyTheme();
    void enteredWindow();
    int trailingRows() const;
    // What a query was asked for; its answer applies only while all of it still holds.
    struct Generation {
        int serial = 0;
        int kind = 0;
        QString tag;
        QVariantMap filter;
        QString text;
    };
    Generation beginRequest(const QVariantMap& filter);
    bool isCurrent(const Generation& g) const;
    void showEntries(const Generation& g, KXFontEntryList rows);

    void selectFirstTag();
    void placeRows(int top);
    void placeRowsUnder(QWidget* view);
    QWidget* topmostChild() const;
    // Pages laid over the list (the enterprise cover, the search page, the
    // text editor, a family's fonts) stay above the header's widgets, even
    // those made while such a page is open.
    void layOver(QWidget* page);
    void placeUnderCovers(QWidget* view);
    void removeFilterPanelIfTopmost();
    void applyFilterResult(const Generation& g, const QVariantMap& tags, KXFontEntryList matches);
    void cancelRefreshCountDown();
    void hideRefreshDataBar();
    void updateNewWordBanner(quint32 userType);
    void applyNewWordBanner(quint32 userType);
    void updateEmptyStates();
    void renderPreviews(const QString& text);
    void aroundTheme();
    void aroundKindChanged(int oldKind, int newKind);
    void enterpriseKindChanged(int oldKind, int newKind);
    void enterpriseRowsChanged();
    KXFontEntryList currentEnterpriseList() const;
    void applyEnterpriseFilterResult(KXFontEntryList result);
    // "没找到您想要的字体" over the enterprise rows (under an open filter panel).
    void showEnterpriseNoMatch();
    // Style, weight and type pages of the filter panel (1, 2, 3).
    void openFilterPage(int page);
    void chooseLanguage(KXBaseButton* button, bool english, int left, int width);
    void replaceHiddenFilterPanel();
    void closeFontFinder();

    QList<QPointer<QWidget>> m_covers;
    QPointer<QWidget> m_window;  // the window the list was last shown in
    // Header
    QVariantMap m_filterDataDic;
    QList<QPointer<KXBaseButton>> m_otherTagBtnA;
    QList<QVariantMap> m_tagEntries;
    QPointer<KXBaseButton> m_selectedTagBtn;
    QPointer<KXBaseView> m_targetLine;
    QPointer<KXHomeListFilterPanel> m_filterView;
    QPointer<KXBaseView> m_filterPointView;
    // Bars and placeholders
    QPointer<KXBaseView> m_memberTitleView;
    QPointer<QLabel> m_membershipDeadlineRemindLabel;
    QPointer<KXBaseButton> m_renewBtn;
    QPointer<KXBaseView> m_noticeTitleView;
    QLabel* m_noticeImage = nullptr;
    QLabel* m_noticeTitleLabel = nullptr;
    QPointer<KXBaseView> m_refreshDataView;
    std::unique_ptr<KXRefreshCountDown> m_countDown;
    QPointer<QWidget> m_NewWordActivtyView;
    QPointer<KXBaseView> m_subTitleView;
    QPointer<QWidget> m_noDataView;
    QPointer<QWidget> m_groupNoDataView;
    QLabel* m_groupNoDataLabel = nullptr;
    // Enterprise mode
    QPointer<KXEnterpriseTopCoverView> m_enterTopView;
    QPointer<KXEnterpriseBottomCoverView> m_enterBottomView;
    QPointer<KXEnterpriseNodataView> m_enterPrisenodataView;
    bool m_isEnterpriseWait = false;
    Generation m_generation;
    // Unbound handlers
    QVariantList m_filterDataArray;
    QPointer<KXBaseButton> m_selectLanguageBtn;
    QPointer<KXBaseButton> m_sortingBtn;
    QPointer<KXCustomSliderPopoverController> m_sliderPopover;
    QPointer<QLabel> m_appLabelImg;
    QString m_appLabelImgName;
    QPointer<QWidget> m_tableviewHeader;
    QPointer<QWidget> m_controlView;

    KXWeakDelegate<KXHomeListViewDelegate> m_delegate;
    KXFontListController m_list;
    QString m_groupID;
    QString m_selectedTagTitle;
    QString m_customStr;
    int m_familyIndex = 0;
    bool m_collectionEmpty = false;

    TableView* m_table = nullptr;
    KXHomeListTopView* m_topView = nullptr;
    KXHomeListBottomView* m_bottomView = nullptr;
    QWidget* m_bottomTopLine = nullptr;
    KXBaseButton* m_advancedBtn = nullptr;
    QPointer<KXFamilyFontListView> m_familyListView;
    QPointer<KXBaseButton> m_backButton;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
};
