#pragma once
// The main window's content and the hub of the program's notifications. Its
// view holds, bottom to top, the navigation column and the catalogue list
// (the two lowest subviews, always), then whatever page or dialog is open;
// a page switch removes everything above the two. Operations decide by the
// topmost view. Pages come from KXHomePageRegistry; work of other areas goes
// through KXHomeWindowHooks. Everything here runs on the main thread; answers
// and delays are bound to the controller, so nothing runs once it is gone.

#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeWindow/KXLeftTabView.h"
#include "Login/KXLoginWindowController.h"
#include "Platform/Dispatch/ViewDelay.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>

class KXBaseButton;
class KXHomeAvatarView;
class KXHomeListView;
class KXHomeSidebarTables;
class KXHTTPBUSINESS;
class QLabel;
struct KXNotification;

class KXHomeViewController : public QWidget, public KXLeftTabViewDelegate, public KXHomeListViewDelegate {
    Q_OBJECT
  public:
    static constexpr int kWidth = 366;
    static constexpr int kHeight = 860;
    static constexpr int kColumnWidth = 56;
    static constexpr int kPageWidth = 310;

    // Page codes the hand-over reads.
    static constexpr int kSettingsPageCode = 20;
    static constexpr int kPersonalCentrePageCode = 21;

    // The notification names the controller observes, in the order it registers them.
    static const QStringList& observedNotificationNames();

    // One branch of a page switch: what an entry's page is and does.
    struct PageBranch {
        QString identifier;
        bool needsSignIn = false;
        int listKind = -1;  // the base list's kind afterwards (-1: unchanged)
        int logType = -1;   // the usage report's type (-1: none)
        int pageCode = -1;  // the new current page code (-1: unchanged)
        bool nightTheme = false;
        bool rightAreaWidth310 = false;
    };
    static const QList<PageBranch>& pageBranches();
    static const PageBranch* branchOf(const QString& identifier);

    // Delays of the window and the views in it (start-up checks, hover check,
    // the dot, the list's release of the keyboard): Dispatch::after unless
    // replaced (tests run them on a clock of their own).
    using Delay = Dispatch::ViewDelayRunner;
    static void setDelay(Delay delay);

    // The current page code (process-wide).
    static int currentPageCode();
    static void setCurrentPageCode(int code);

    // Builds the view: the steps of loading (observers, column, list, first-run
    // tips and the start-up checks).
    explicit KXHomeViewController(QWidget* parent = nullptr);
    ~KXHomeViewController() override;

    // --- life cycle ---
    void viewDidLoad();
    void setupBaseUI();
    void setupData();
    void setUPFilterData();
    void viewWillAppear();
    void viewDidAppear();
    void viewDidDisappear();
    void moveData();

    // --- views ---
    // Direct child views, bottom to top.
    QList<QWidget*> subviews() const;
    QWidget* topmostView() const;
    static QWidget* topmostSubviewOf(QWidget* view);
    QWidget* leftMenu() const { return m_leftMenu; }
    KXHomeAvatarView* avatarImg() const { return m_avatarImg; }
    QLabel* nickNameLabel() const { return m_nickNameLabel; }
    KXHomeListView* rightListview() const { return m_rightListview; }
    KXBaseButton* alertBtn() const { return m_alertBtn; }
    QLabel* vipMarkIMG();
    QLabel* buyCartNumLabel();
    QLabel* environmentLabel() const { return m_envLabel; }
    KXBaseButton* userTrialActivityBtn() const { return m_userTrialActivityBtn; }
    KXBaseButton* latestWordBtn() const { return m_latestWordBtn; }
    QWidget* roView() const { return m_roView; }
    QWidget* memberListCorrentShowView() const { return m_memberListCorrentShowView; }
    QWidget* myfontCorrentShowView() const { return m_myfontCorrentShowView; }
    KXLeftTabView* selectedTabView() const { return m_selectedTabView; }
    KXLeftTabView* eVipBtn() const { return m_eVipBtn; }
    KXLeftTabView* memberBtn() const { return m_memberBtn; }
    KXLeftTabView* cloudBtn() const { return m_cloudBtn; }
    // The favourites folders' entry, while a user is signed in.
    KXLeftTabView* fontManagerBtn() const { return m_fontManagerBtn; }
    // The column's folder and followed-collection tables (made, not shown).
    KXHomeSidebarTables* sidebarTables() const { return m_sidebarTables; }
    // The entry of an identifier, if present.
    KXLeftTabView* entry(const QString& identifier) const;
    QList<KXLeftTabView*> entries() const;
    quint32 usertype() const;

    // --- navigation ---
    void tabViewTouched(KXLeftTabView* tab) override;
    // No entry shown as selected.
    void deselectTabView();
    void KXLeftTabViewMouseEntered(const QString& identifier) override;
    void KXLeftTabViewMouseExited(const QString& identifier) override;
    int hoverCount() const { return m_hoverCount; }
    // Enables the entries whose page is registered.
    void refreshEntryAvailability();

    // --- page switching ---
    void switchTo(const QString& identifier);
    void backToCloudBtn() override { switchTo(QStringLiteral("全部字体")); }
    void myfontToCloudView() { switchTo(QStringLiteral("全部字体")); }
    void PersonalViewToMyFontsView() { switchTo(QStringLiteral("我的字库")); }
    void myFocusViewToMyFocusView() { switchTo(QStringLiteral("关注的合集")); }
    void searchViewToAIFontsView() { switchTo(QStringLiteral("智能识字")); }
    void buyMemberViewToMemberListView() { switchTo(QStringLiteral("会员商用")); }
    void myFocusToFoundMore() { switchTo(QStringLiteral("推荐合集")); }
    void buyMemberViewToBuySuccessView() { updataMemerWithLoginWithPayed(true); }
    void getActivityMemberSuccess() { updataMemerWithLoginWithPayed(false); }
    void loginClick() override;
    void buttonClick();
    // Shows the login window (front and centred), made with loginType when new.
    void showLoginWindow(int loginType = 0);
    KXLoginWindowController* loginWindow() const { return m_loginWindow; }
    void settingBtnClick();
    void newUserBtnClick();
    void commonProblemBtnClick();
    void helpBtnClick() { commonProblemBtnClick(); }
    void feedBackBtnClick();
    void uploadTablogWithType(int type);
    // Lays a registered page over the right area or the whole view (null: none registered).
    QWidget* addPage(const QString& identifier, bool wholeView, bool width310 = false,
                     const QVariantMap& info = {});
    // The built-in address of the help page.
    static QString builtInHelpAddress();

    // --- notification hub, login and logout ---
    void receiveNotification(const QVariantMap& userInfo);
    void loginUpDateWithUserInfo(const QVariantMap& payload);
    void loginBusiness(const QVariantMap& payload);
    void logoutBussiness();
    void avatarClick();
    void homelistcellClick(const void* object);
    void updateWebFontList();
    void settingDisplayIsActivedFont();
    void updateEVipList();
    void upDateFontsSet();
    void updateRecommendDetailList();
    void upDateAppNoti(const KXNotification& notification);
    void showAppUpdateWindow();
    void openSettingViewShowWebFontsList();
    void refreshCurrentPage(bool log, bool recommendDetail);

    // --- membership, offers and badges ---
    void setMemBerUI();
    void setEnterpriseVipUI();
    void setFontStoreUI();
    void getEnterpriseFilterTag();
    void getMyFontsTag();
    void setUPFilterTitleTag();
    void checkVipAvatarState();
    void vipIMGClick();
    void checkUserTrialActivity();
    void userTrialActivityBtnClick();
    void KXSelectMemberAlertViewgGotTempMemberClick();
    void updataMemerWithLoginWithPayed(bool payed);
    void getMemberTimeAlert();
    void showNotEligibleView();
    void checkLatestWordState();
    void refreshLatestWordState();
    void jumpLateswordBtnclick();
    void KXMemberListViewLoginClick();
    void KXMemberListViewOpenMemberClick() override;
    void refeshMemberMarkViewWithData(const QVariantMap* record);
    void updateMembershipRemainingDaysRemind(const QVariantMap& userInfo);

    // --- work of other areas (KXHomeWindowHooks) ---
    void webBrowserhandel();
    void downloadWebFontsList();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void registerObservers();
    void makeEntries();
    KXLeftTabView* makeEntry(const QString& title, const QString& icon, const QString& iconActive);
    void placeEntries();
    void requestEnterpriseFonts();
    void applyEnterpriseAnswer(const QVariantMap& answer, int request);
    bool enterpriseAnswerWanted(int request) const;
    void hoverCheck();
    void later(int ms, std::function<void()> fn);
    void showNickname(const QString& text);
    void clearStackedPages(bool* abandoned);
    void removeTopPagesOf(QWidget* top);
    void setEnterpriseEntryPresent(bool present);
    void setFoldersEntryPresent(bool present);
    void applyTheme(bool nightSet);
    KXHTTPBUSINESS& bussinessR();

    QWidget* m_leftMenu = nullptr;
    KXHomeAvatarView* m_avatarImg = nullptr;
    QLabel* m_nickNameLabel = nullptr;
    QWidget* m_leftMenuLine = nullptr;
    QWidget* m_leftMenuLine2 = nullptr;
    QLabel* m_envLabel = nullptr;
    KXLeftTabView* m_recommendBtn = nullptr;
    KXLeftTabView* m_cloudBtn = nullptr;
    KXLeftTabView* m_memberBtn = nullptr;
    KXLeftTabView* m_AIFontRecognitionBtn = nullptr;
    KXLeftTabView* m_localBtn = nullptr;
    QPointer<KXLeftTabView> m_eVipBtn;
    QPointer<KXLeftTabView> m_fontStoreBtn;
    KXLeftTabView* m_myFocusBtn = nullptr;
    QPointer<KXLeftTabView> m_fontManagerBtn;
    KXLeftTabView* m_settingBtn = nullptr;
    KXLeftTabView* m_userGuideBtn = nullptr;
    KXLeftTabView* m_commonProblemBtn = nullptr;
    QPointer<KXLeftTabView> m_selectedTabView;
    KXHomeSidebarTables* m_sidebarTables = nullptr;
    int m_enterpriseRequest = 0;
    KXBaseButton* m_alertBtn = nullptr;
    KXHomeListView* m_rightListview = nullptr;
    QPointer<QWidget> m_memberListCorrentShowView;
    QPointer<QWidget> m_myfontCorrentShowView;
    QPointer<QWidget> m_myfocusDetailView;
    QPointer<KXLoginWindowController> m_loginWindow;
    QPointer<QWidget> m_roView;
    QPointer<QLabel> m_vipMarkIMG;
    QPointer<QLabel> m_buyCartNumLabel;
    QPointer<KXBaseButton> m_userTrialActivityBtn;
    QPointer<KXBaseButton> m_latestWordBtn;
    std::unique_ptr<KXHTTPBUSINESS> m_bussinessR;

    int m_hoverCount = 0;
    QString m_hoverIdentifier;
    bool m_hoverCheckPending = false;
    bool m_appeared = false;
};
