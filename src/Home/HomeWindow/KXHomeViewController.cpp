/*
 * Builds the main window from a navigation column and the catalogue list, and stacks pages over
 * that list. tabViewTouched is the centre: it clears stacked pages, moves the selection and runs
 * the entry's branch, which adds a page, feeds the list or asks for sign-in. Notifications reach
 * the same methods through registerObservers, and signing in or out updates entries, badges and
 * offers from the shared user state. Work of other areas goes through hooks, each tested before it
 * is called. Which page is open is read from the stacking order of the child views, so adding,
 * raising and detaching pages must keep that order right.
 */
#include "Home/HomeWindow/KXHomeViewController.h"

#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "Home/HomeData/KXSortingData.h"
#include "Home/HomeGuide/KXDiversionGroupView.h"
#include "Home/HomeListView/KXEnterpriseLists.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomeAvatarView.h"
#include "Home/HomeWindow/KXHomeMembership.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeSidebarTables.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/Preferences/KXDataMoveView.h"
#include "Login/KXBlindPhoneView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXNoPassAlertView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/MainThread.h"
#include "Platform/Dispatch/ViewDelay.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/WindowDragArea.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "UserCenter/KXSignedInSite.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QFile>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWindow>

namespace {

namespace Id = KXHomePageIdentifier;

const QString kSignInText = QStringLiteral("登录/注册");
const QString kDefaultAvatar = QStringLiteral("default_avatar");
// The default picture is asked for at 72 by 72, twice this size in both directions.
const QSize kAvatarShown(36, 36);
const QColor kColumnColour(47, 47, 49);
const QColor kRed(238, 84, 84);

KXHomeWindowHooks& hooks() {
    return KXHomeWindowHooks::shared();
}

// One code for the whole process, not one per window: the getter and the setter below both go
// through this reference.
int& pageCode() {
    static int code = 0;
    return code;
}

// A view painting one colour (the column, its separators, the dot).
class KXColourView : public QWidget {
  public:
    // A radius of half the side paints a disc: 4 for the 8 by 8 questionnaire dot, 7.5 for the 15
    // by 15 flying dot. With 0 a plain rectangle is drawn without antialiasing.
    KXColourView(const QColor& colour, QWidget* parent, qreal radius = 0)
        : QWidget(parent), m_colour(colour), m_radius(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, m_radius > 0);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        if (m_radius > 0)
            p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        else
            p.drawRect(rect());
    }

  private:
    QColor m_colour;
    qreal m_radius;
};

// The navigation column: dragging its background moves the window. A press on
// anything laid on the column stays with it, even where that view ignores the
// press (the avatar reacts to the release): a window move started by it would
// keep the window on the pointer after a click.
class KXLeftMenuView : public KXColourView {
  public:
    explicit KXLeftMenuView(QWidget* parent) : KXColourView(kColumnColour, parent) {
        WindowDragArea::install(this);
    }

  protected:
    void childEvent(QChildEvent* event) override {
        KXColourView::childEvent(event);
        // The polished event comes once the child is fully constructed. When a child is merely
        // added its constructor may still be running, and it cannot be treated as a QWidget yet.
        if (event->polished() && event->child()->isWidgetType())
            static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_NoMousePropagation);
    }
};

// A click on the avatar or the name.
class KXClickFilter : public QObject {
  public:
    KXClickFilter(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}

  protected:
    // Calls the function on a left-button release and swallows that event, so the watched view
    // does not handle it as well. Other buttons and events pass on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_fn();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> m_fn;
};

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// Only http and https addresses of the service open in the browser.
bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // A host is required too: "https:/page" has the right scheme but no host and is refused.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Gives an empty map when the vocabulary has no show_list or an empty one, so callers can store
// the result unchecked.
QVariantMap firstShowListEntry() {
    const QVariantList list = user().bigTagInfo().value(QStringLiteral("show_list")).toList();
    return list.isEmpty() ? QVariantMap() : list.first().toMap();
}

}  // namespace

// ---------------------------------------------------------------- tables

const QStringList& KXHomeViewController::observedNotificationNames() {
    // registerObservers picks these names by index, so the order is part of the contract: a name
    // inserted in the middle shifts the later ones onto the wrong handlers. Add new names at the
    // end and register them there.
    static const QStringList names = {
        QStringLiteral("homeNotificationCenter"),
        QStringLiteral("createNewGroup"),
        QStringLiteral("updateappnoti"),
        QStringLiteral("KXBigFontsSet"),
        QStringLiteral("KXHomeRecomAttention"),
        QStringLiteral("myFocusToFoundMore"),
        QStringLiteral("cellBuyCartsClick"),
        QStringLiteral("homelistcellClick"),
        QStringLiteral("buyCartsGoToOrder"),
        QStringLiteral("addAppSettingView"),
        QStringLiteral("myfontToCloudView"),
        QStringLiteral("myPersonalViewToMyFonts"),
        QStringLiteral("serchViewtoAIfont"),
        QStringLiteral("myfocuslViewToMyfocus"),
        QStringLiteral("kxrecomDailviewOpenMember"),
        QStringLiteral("BuyMemberGoMemberPage"),
        QStringLiteral("BuyMemberToMemberPayed"),
        QStringLiteral("getActivityMemberSuccess"),
        QStringLiteral("UpdateWebFontListAtMidnight"),
        QStringLiteral("UpdateWebFontListAfterSetting"),
        QStringLiteral("settingDisplayIsActivedFont"),
        QStringLiteral("UpdateMembershipRemainingDaysRemind"),
        QStringLiteral("UpdateNewWordAtMidnight"),
        QStringLiteral("subMarkViewloginclick"),
    };
    return names;
}

const QList<KXHomeViewController::PageBranch>& KXHomeViewController::pageBranches() {
    // The recommendations must stay first: branchOf falls back to the first element for titles
    // that merely contain that identifier. Where logType or pageCode is left out the struct's
    // default applies, and tabViewTouched uses just values from 0 up.
    static const QList<PageBranch> branches = {
        {.identifier = Id::recommend,
         .listKind = 0,
         .logType = 8,
         .pageCode = 8,
         .nightTheme = true,
         .rightAreaWidth310 = true},
        {.identifier = Id::cloud, .listKind = 1, .logType = 3},
        {.identifier = Id::memberFonts, .logType = 4},
        {.identifier = Id::myFonts, .listKind = 1, .logType = 5, .pageCode = 5},
        {.identifier = Id::recognition,
         .needsSignIn = true,
         .logType = 6,
         .pageCode = 6,
         .nightTheme = true,
         .rightAreaWidth310 = true},
        {.identifier = Id::myFocus,
         .needsSignIn = true,
         .listKind = 4,
         .logType = 9,
         .pageCode = 9,
         .nightTheme = true,
         .rightAreaWidth310 = true},
        {.identifier = Id::favouriteFolders, .needsSignIn = true},
        {.identifier = Id::enterprise, .listKind = 10, .logType = 11, .pageCode = 11},
        {.identifier = Id::settings, .pageCode = kSettingsPageCode},
        {.identifier = Id::userGuide},
        {.identifier = Id::commonProblem},
    };
    return branches;
}

const KXHomeViewController::PageBranch* KXHomeViewController::branchOf(const QString& identifier) {
    // An exact match goes first, so that the containment test below cannot take a title that has a
    // branch of its own.
    for (const PageBranch& b : pageBranches())
        if (b.identifier == identifier) return &b;
    // "推荐合集" matches by containment.
    if (identifier.contains(Id::recommend)) return &pageBranches().first();
    return nullptr;
}

// Replaces the runner for the whole process, not for one window; later() and the column tables'
// delays go through it.
void KXHomeViewController::setDelay(Delay delay) {
    Dispatch::setViewDelayRunner(std::move(delay));
}

int KXHomeViewController::currentPageCode() {
    return pageCode();
}

void KXHomeViewController::setCurrentPageCode(int code) {
    pageCode() = code;
}

QString KXHomeViewController::builtInHelpAddress() {
    return QStringLiteral("https://www.darodivivur.com/index.php/Index/brioHelp.html");
}

// ---------------------------------------------------------------- life cycle

KXHomeViewController::KXHomeViewController(QWidget* parent) : QWidget(parent) {
    KX_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("KXHomeViewController"));
    // Sized before viewDidLoad, so the layout and the first page start from the window's real
    // size.
    resize(kWidth, kHeight);
    // The views exist when the constructor returns; the first show event then runs viewWillAppear.
    viewDidLoad();
}

KXHomeViewController::~KXHomeViewController() {
    // The centre holds handlers registered for this object, so they are taken out before it goes.
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

void KXHomeViewController::later(int ms, std::function<void()> fn) {
    Dispatch::afterViewDelay(this, ms, std::move(fn));
}

KXHTTPBUSINESS& KXHomeViewController::bussinessR() {
    // Made at the first request and then kept for the controller's life.
    if (!m_bussinessR) m_bussinessR = std::make_unique<KXHTTPBUSINESS>(this);
    return *m_bussinessR;
}

quint32 KXHomeViewController::usertype() const {
    return user().userType();
}

void KXHomeViewController::registerObservers() {
    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    // Posters may run on other threads: every handler runs on the main thread
    // while the controller lives.
    auto on = [&](const QString& name, std::function<void(const KXNotification&)> fn) {
        auto handler = Dispatch::bound(this, std::move(fn));
        center.addObserver(name, this, [handler](const KXNotification& n) { handler(n); });
    };
    // For handlers that need nothing from the notification: a plain member function is enough.
    auto step = [&](const QString& name, void (KXHomeViewController::*member)()) {
        on(name, [this, member](const KXNotification&) { (this->*member)(); });
    };
    const QStringList& n = observedNotificationNames();
    on(n[0], [this](const KXNotification& x) { receiveNotification(x.userInfo); });
    on(n[1], [this](const KXNotification& x) {
        if (hooks().addNewGroup) hooks().addNewGroup(this, x);
    });
    on(n[2], [this](const KXNotification& x) { upDateAppNoti(x); });
    step(n[3], &KXHomeViewController::upDateFontsSet);
    on(n[4], [this](const KXNotification& x) {
        if (hooks().focusExpandNoti) hooks().focusExpandNoti(this, x);
    });
    step(n[5], &KXHomeViewController::myFocusToFoundMore);
    on(n[6], [this](const KXNotification& x) {
        if (hooks().cellBuyCartsClick) hooks().cellBuyCartsClick(this, x);
    });
    // Passes on the posted object and not the user info: homelistcellClick compares it with the
    // window's views.
    on(n[7], [this](const KXNotification& x) { homelistcellClick(x.object); });
    on(n[8], [this](const KXNotification& x) {
        if (hooks().buyCartsGoToOrder) hooks().buyCartsGoToOrder(this, x);
    });
    step(n[9], &KXHomeViewController::settingBtnClick);
    step(n[10], &KXHomeViewController::myfontToCloudView);
    step(n[11], &KXHomeViewController::PersonalViewToMyFontsView);
    step(n[12], &KXHomeViewController::searchViewToAIFontsView);
    step(n[13], &KXHomeViewController::myFocusViewToMyFocusView);
    step(n[14], &KXHomeViewController::KXMemberListViewOpenMemberClick);
    step(n[15], &KXHomeViewController::buyMemberViewToMemberListView);
    step(n[16], &KXHomeViewController::buyMemberViewToBuySuccessView);
    step(n[17], &KXHomeViewController::getActivityMemberSuccess);
    step(n[18], &KXHomeViewController::updateWebFontList);
    step(n[19], &KXHomeViewController::updateEVipList);
    step(n[20], &KXHomeViewController::settingDisplayIsActivedFont);
    on(n[21], [this](const KXNotification& x) { updateMembershipRemainingDaysRemind(x.userInfo); });
    step(n[22], &KXHomeViewController::refreshLatestWordState);
    step(n[23], &KXHomeViewController::loginClick);
}

// The order matters: setupBaseUI makes the avatar, the name label and the list that setupData and
// the filter data then write to, and it also opens the first page. The tips come last, so they lie
// above that page.
void KXHomeViewController::viewDidLoad() {
    registerObservers();
    setupBaseUI();
    setupData();
    setUPFilterData();

    // First-run tips.
    UserDefaults& d = defaults();
    // Shown while newMyfontSet has no value and the stored version is exactly this one. The key is
    // not written here, so the tip itself does not end the condition.
    if (!d.contains(KXDefaultsKey::newMyfontSet) &&
        d.string(KXDefaultsKey::appVersion) == QStringLiteral("0.9.9.16_beta"))
        addPage(Id::myFontsFirstTip, true);
    // Written when the key is missing, so a value chosen later survives the next start.
    if (!d.contains(KXDefaultsKey::GB12345Fonts)) {
        d.setValue(KXDefaultsKey::GB12345Fonts, QStringLiteral("1"));
    }
    // The marker makes this block run once per set of stored defaults. The guide is added after
    // the fonts tip, so it lies on top when both are shown.
    if (d.string(KXDefaultsKey::install) != QStringLiteral("yes")) {
        d.setValue(KXDefaultsKey::bigFontsSet, QStringLiteral("1"));
        d.setValue(KXDefaultsKey::install, QStringLiteral("yes"));
        addPage(Id::userGuide, true);
    }

    if (hooks().checkIfNeedUpdateVersionEveryHour) hooks().checkIfNeedUpdateVersionEveryHour(this);
    // Cleared before the trial checks below, which depend on these two flags.
    user().setIsReceiveTheMember(false);
    user().setIsRegisterTheMember(false);

    // With a browser type set, the browser hand-over runs at once, and the offer window and the
    // start-up refresh are left out. Otherwise the gift button and the offer come after 1.5
    // seconds and the web font list 2 seconds later, 3.5 seconds after the window was made.
    if (global().browserType() != 0) {
        checkUserTrialActivity();
        webBrowserhandel();
    } else {
        later(1500, [this] {
            checkUserTrialActivity();
            userTrialActivityBtnClick();
            if (hooks().checkStartRefreshTime) hooks().checkStartRefreshTime(this);
            later(2000, [this] { downloadWebFontsList(); });
        });
    }
    // Pages can be registered after the column was built; their entries become clickable then.
    connect(&KXHomePageRegistry::shared(), &KXHomePageRegistry::pagesChanged, this,
            &KXHomeViewController::refreshEntryAvailability);
    // The overlay pages show while they read is made in a quiet moment after the window opened,
    // not in the click on the first page that shows it (My fonts).
    later(1000, [] { KXScreenLoadingView::sharedLoading(); });
}

void KXHomeViewController::setupData() {
    if (user().islogin()) {
        const QVariantMap info = user().userinfo();
        if (!info.isEmpty()) {
            const QString head = info.value(QStringLiteral("head")).toString();
            if (!head.isEmpty())
                KXShownPicture::load(m_avatarImg, QUrl(head), kAvatarShown, KXShownPicture::Shape::Stretch,
                                     KXImages::pixmap(kDefaultAvatar, {72, 72}));
            // The display name, as a sign-in in this window shows it (not the account name).
            const QString name = user().userName();
            showNickname(name.isEmpty() ? info.value(QStringLiteral("uname")).toString() : name);
        }
    }
    // Written at each start, so a look chosen in an earlier run does not carry over.
    defaults().setValue(KXDefaultsKey::the, QStringLiteral("0"));
    // "0" is the look the flag true selects.
    KXThemeManager::themeManager().setIsNight(true);
}

void KXHomeViewController::showNickname(const QString& text) {
    m_nickNameLabel->setText(text);
    m_nickNameLabel->setToolTip(text);
}

void KXHomeViewController::setupBaseUI() {
    // The column and, further down, the catalogue list are the window's two base views.
    // clearStackedPages takes off what lies above two views, so another direct child made here
    // would be counted as a page.
    m_leftMenu = new KXLeftMenuView(this);
    m_leftMenu->setObjectName(QStringLiteral("leftMenu"));

    m_avatarImg = new KXHomeAvatarView(m_leftMenu);
    m_avatarImg->setObjectName(QStringLiteral("avatarImg"));
    m_avatarImg->setImageNamed(kDefaultAvatar);
    // The filter is a child of the avatar and is destroyed with it; the name label's filter below
    // works the same way.
    m_avatarImg->installEventFilter(new KXClickFilter(m_avatarImg, [this] { avatarClick(); }));

    m_nickNameLabel = new KXLabel(kSignInText, m_leftMenu);
    m_nickNameLabel->setObjectName(QStringLiteral("nickNameLabel"));
    m_nickNameLabel->setToolTip(kSignInText);
    m_nickNameLabel->setAlignment(Qt::AlignCenter);
    m_nickNameLabel->setFont(systemFontOfSize(12));
    setTextColour(m_nickNameLabel, QColor(171, 171, 171));
    m_nickNameLabel->installEventFilter(new KXClickFilter(m_nickNameLabel, [this] { avatarClick(); }));
    if (!user().userName().isEmpty()) showNickname(user().userName());
    m_nickNameLabel->adjustSize();
    // Hidden but still kept up to date: its size hint places the separator under it, and its text
    // follows sign-in and sign-out.
    m_nickNameLabel->hide();

    m_leftMenuLine = new KXColourView(QColor(255, 255, 255, 51), m_leftMenu);
    m_leftMenuLine->hide();

    makeEntries();

    // Questionnaire marker.
    const QString questionnaire = defaults().string(KXDefaultsKey::questionnaire);
    // Three cases: no questionnaire hides the button, one that differs from the stored
    // questionnaireIcon value gets a red dot, and one equal to it shows the button without a dot.
    if (questionnaire.isEmpty()) {
        m_alertBtn->hide();
    } else if (questionnaire != defaults().string(KXDefaultsKey::questionnaireIcon)) {
        auto* dot = new KXColourView(kRed, m_alertBtn, 4);
        dot->setObjectName(QStringLiteral("questionnaireDot"));
        dot->setGeometry(28, 6, 8, 8);
    }

    // The service environment, unless it is production.
    const QString env = defaults().string(KXDefaultsKey::envMark);
    if (env != QStringLiteral("正式环境")) {
        m_envLabel = new KXLabel(env, m_leftMenu);
        m_envLabel->setObjectName(QStringLiteral("envMark"));
        m_envLabel->setFont(systemFontOfSize(12));
        m_envLabel->setWordWrap(true);
        m_envLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // The label is 100 by 100 and can lie over entries; clicks have to pass through it.
        m_envLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextColour(m_envLabel, Qt::red);
    }

    m_rightListview = new KXHomeListView(this);
    m_rightListview->setObjectName(QStringLiteral("rightListview"));
    m_rightListview->setDelegate(this);

    m_myFocusBtn = makeEntry(Id::myFocus, QStringLiteral("naviMyFocus"), QStringLiteral("naviMyFocusSel"));
    // Made before setFoldersEntryPresent, which makes the tables for a signed-in user, and after
    // the followed collections' entry, under which those tables are anchored.
    m_sidebarTables = new KXHomeSidebarTables(this);
    setFoldersEntryPresent(user().islogin());

    placeEntries();
    Layout::anchor(m_leftMenu).left(0).top(0).bottom(0).width(kColumnWidth);
    Layout::anchor(m_avatarImg).centerX().top(40).size(kAvatarShown.width(), kAvatarShown.height());
    Layout::anchor(m_nickNameLabel).top(84).left(0).right(0).height(m_nickNameLabel->sizeHint().height());
    // With a label 15 high the separator lies at 84 + 15 + 18 = 117.
    Layout::anchor(m_leftMenuLine)
        .top(84 + m_nickNameLabel->sizeHint().height() + 18)
        .left(0)
        .right(0)
        .height(1);
    if (m_envLabel) Layout::anchor(m_envLabel).left(10).bottom(200).size(100, 100);
    Layout::anchor(m_rightListview).left(kColumnWidth).top(0).right(0).bottom(0);
    // Has to come before the first page is opened: tabViewTouched ignores a disabled entry.
    refreshEntryAvailability();

    // First page.
    if (user().userType() == KXUserCenterConfig::Enterprise) {
        setEnterpriseVipUI();
        // Tested because setEnterpriseVipUI is what makes the entry, from the user type.
        if (m_eVipBtn) tabViewTouched(m_eVipBtn);
        getEnterpriseFilterTag();
        getMyFontsTag();
    } else {
        tabViewTouched(m_cloudBtn);
    }
}

KXLeftTabView* KXHomeViewController::makeEntry(const QString& title, const QString& icon,
                                               const QString& iconActive) {
    auto* tab = new KXLeftTabView(m_leftMenu);
    tab->setInfoD({{QStringLiteral("title"), title},
                   {QStringLiteral("icon"), icon},
                   {QStringLiteral("iconActive"), iconActive}});
    tab->setDelegate(this);
    // The visible title is also the key: entry(), branchOf() and the page registry look entries up
    // by it, so changing a title means changing its identifier as well.
    tab->setIdentifier(title);
    tab->setCollapse(true);
    tab->show();
    return tab;
}

void KXHomeViewController::makeEntries() {
    m_recommendBtn =
        makeEntry(Id::recommend, QStringLiteral("recommend-normal"), QStringLiteral("recommend-active"));
    m_cloudBtn = makeEntry(Id::cloud, QStringLiteral("cloud-normal"), QStringLiteral("cloud-active"));
    setFontStoreUI();
    setMemBerUI();
    m_AIFontRecognitionBtn = makeEntry(Id::recognition, QStringLiteral("AIFontRecognition"),
                                       QStringLiteral("AIFontRecognition_sel"));
    m_localBtn = makeEntry(Id::myFonts, QStringLiteral("local-normal"), QStringLiteral("local-active"));
    // Made here already, so that the later call to setEnterpriseVipUI finds it and merely places
    // the entries again.
    if (user().userType() == KXUserCenterConfig::Enterprise) setEnterpriseEntryPresent(true);
    m_leftMenuLine2 = new KXColourView(QColor(255, 255, 255, 51), m_leftMenu);
    m_leftMenuLine2->hide();
    m_alertBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("alertBtnImg2"), {48, 48}),
                                               this, [this] {
                                                   if (hooks().alertBtnClick) hooks().alertBtnClick(this);
                                               });
    m_alertBtn->setParent(m_leftMenu);
    m_alertBtn->setObjectName(QStringLiteral("alertBtn"));
    m_alertBtn->show();
    // The same icon stands for both states here and in the two entries below: tabViewTouched does
    // not select these three, so an active look would not be seen.
    m_settingBtn =
        makeEntry(Id::settings, QStringLiteral("homesettingNor"), QStringLiteral("homesettingNor"));
    m_userGuideBtn =
        makeEntry(Id::userGuide, QStringLiteral("homeNewUserNor"), QStringLiteral("homeNewUserNor"));
    m_commonProblemBtn = makeEntry(Id::commonProblem, QStringLiteral("commonProblemUserNor"),
                                   QStringLiteral("commonProblemUserNor"));
}

// Lays out the whole column anew, so it can be called whenever an entry comes or goes. It also
// runs while the column is still being built, when some entries do not exist yet.
void KXHomeViewController::placeEntries() {
    constexpr int kEntryWidth = kColumnWidth + 3;
    constexpr int kGap = 5;
    // 96: the avatar's top at 40, its height of 36 and the gap of 20.
    int y = 40 + 36 + 20;  // 20 below the avatar
    auto place = [&](KXLeftTabView* tab) {
        // A missing entry takes no room, so the ones below it move up.
        if (!tab) return;
        Layout::anchor(tab).left(0).top(y).size(kEntryWidth, KXLeftTabView::kHeight);
        y += KXLeftTabView::kHeight + kGap;
    };
    place(m_cloudBtn);
    place(m_fontStoreBtn);
    place(m_memberBtn);
    place(m_localBtn);
    place(m_AIFontRecognitionBtn);
    place(m_recommendBtn);
    place(m_eVipBtn);
    if (m_leftMenuLine2) Layout::anchor(m_leftMenuLine2).left(0).right(0).top(y).height(1);
    y += 1;
    if (m_myFocusBtn) Layout::anchor(m_myFocusBtn).left(0).top(y).size(kEntryWidth, KXLeftTabView::kHeight);
    // Added even without the entry above: its slot stays reserved, unlike those placed through
    // place().
    y += KXLeftTabView::kHeight + kGap;
    place(m_fontManagerBtn);
    // These are measured from the column's lower edge, 46 apart (20, 66, 112), so entries coming
    // or going above do not move them.
    auto placeLow = [&](KXLeftTabView* tab, int bottom) {
        if (tab) Layout::anchor(tab).left(0).bottom(bottom).size(kEntryWidth, KXLeftTabView::kHeight);
    };
    placeLow(m_settingBtn, 20);
    placeLow(m_userGuideBtn, 66);
    placeLow(m_commonProblemBtn, 112);
    if (m_alertBtn) Layout::anchor(m_alertBtn).bottom(110).size(48, 48).centerX(3);
}

QList<KXLeftTabView*> KXHomeViewController::entries() const {
    // Direct children only, so an entry that was detached with setParent(nullptr) is out of this
    // list at once, even while its deletion is still pending.
    return m_leftMenu ? m_leftMenu->findChildren<KXLeftTabView*>(Qt::FindDirectChildrenOnly)
                      : QList<KXLeftTabView*>();
}

KXLeftTabView* KXHomeViewController::entry(const QString& identifier) const {
    for (KXLeftTabView* tab : entries())
        if (tab->identifier() == identifier) return tab;
    return nullptr;
}

void KXHomeViewController::refreshEntryAvailability() {
    // The catalogue entries use the base list; the help page is the browser's.
    static const QStringList kAlwaysThere = {Id::cloud, Id::enterprise, Id::commonProblem};
    for (KXLeftTabView* tab : entries()) {
        const QString id = tab->identifier();
        // A disabled entry is ignored by tabViewTouched, so an entry whose page is not registered
        // leads nowhere.
        tab->setEnabled(kAlwaysThere.contains(id) || KXHomePageRegistry::hasPage(id));
    }
}

void KXHomeViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can get several show events; the flag lets one appearance count once, until
    // viewDidDisappear resets it.
    if (!m_appeared) {
        m_appeared = true;
        viewWillAppear();
    }
}

void KXHomeViewController::viewWillAppear() {
    // The entries may have changed since the window was last visible.
    placeEntries();
    // Reads the avatar's geometry to place the mark, so the column must be laid out by then.
    checkVipAvatarState();
    later(2000, [this] { checkLatestWordState(); });
}

void KXHomeViewController::viewDidAppear() {
    // Restored from minimised: the view did not get a show event of its own.
    if (!m_appeared) {
        m_appeared = true;
        viewWillAppear();
    }
    // Undoes the flag that viewDidDisappear set.
    global().setIsMinimize(false);
    moveData();
    if (hooks().showUpdateAlertView) hooks().showUpdateAlertView(this);
}

// Brings the window to a neutral state while it is out of sight: the filters are cleared first, so
// that the refresh after them loads unfiltered lists. The appeared flag is reset so that
// viewWillAppear runs again on return.
void KXHomeViewController::viewDidDisappear() {
    m_appeared = false;
    global().setIsMinimize(true);
    user().setIsRefreshWebFontList(true);
    global().setTagfFilterStr(QString());
    global().setEnLanguage(false);
    global().setFilterD(QVariantMap());
    refreshCurrentPage(false, false);
    // refreshCurrentPage has already reloaded the catalogue when its entry is selected; this
    // covers the other pages.
    if (!m_selectedTabView || m_selectedTabView->identifier() != Id::cloud)
        if (hooks().upDateCloudFontA) hooks().upDateCloudFontA(this);
    global().setActivationDataDic(QVariantMap());
    downloadWebFontsList();
    later(2000, [] { KXNotificationCenter::defaultCenter().post(QStringLiteral("refreshserchview")); });
}

void KXHomeViewController::moveData() {
    // Checks once per installation; the overlay moves the previous client's fonts.
    KXDataMoveView::moveData(this);
}

void KXHomeViewController::setUPFilterData() {
    // The vocabulary goes on to the catalogue list through a hook, which may not be installed.
    KXFilterVocabulary::setUPFilterData(this, [this](const QVariantMap& payload) {
        if (hooks().setFilterDataDic) hooks().setFilterDataDic(m_rightListview, payload);
    });
}

// ---------------------------------------------------------------- views

QList<QWidget*> KXHomeViewController::subviews() const {
    QList<QWidget*> views;
    // Children are kept in stacking order (raise() moves a child to the end).
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Dialogs and pop-ups parented to this window are children too, but windows of their own.
        // Counted here, they would be taken for the topmost page.
        if (w && !w->isWindow()) views << w;
    }
    return views;
}

QWidget* KXHomeViewController::topmostView() const {
    const QList<QWidget*> views = subviews();
    return views.isEmpty() ? nullptr : views.last();
}

// Looks at direct children only and returns the last one that is not a window, which is the one
// stacked highest. Null for no view or no children.
QWidget* KXHomeViewController::topmostSubviewOf(QWidget* view) {
    if (!view) return nullptr;
    QWidget* top = nullptr;
    for (QObject* child : view->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow()) top = w;
    }
    return top;
}

// Made at first use, so a user whose type shows no mark does not get one. It starts hidden;
// checkVipAvatarState places and shows it. The picture is asked for at 40, twice the 20 it is
// shown at.
QLabel* KXHomeViewController::vipMarkIMG() {
    if (!m_vipMarkIMG) {
        m_vipMarkIMG = new KXLabel(m_leftMenu);
        m_vipMarkIMG->setObjectName(QStringLiteral("vipMarkIMG"));
        m_vipMarkIMG->setScaledContents(true);
        m_vipMarkIMG->setPixmap(KXImages::pixmap(QStringLiteral("vipAvatarIMG"), {40, 40}));
        m_vipMarkIMG->setToolTip(QStringLiteral("查看VIP特权"));
        m_vipMarkIMG->setAccessibleName(m_vipMarkIMG->toolTip());
        m_vipMarkIMG->setCursor(Qt::PointingHandCursor);
        m_vipMarkIMG->installEventFilter(new KXClickFilter(m_vipMarkIMG, [this] { vipIMGClick(); }));
        m_vipMarkIMG->hide();
    }
    return m_vipMarkIMG;
}

// Made hidden at first use. Code that merely wants it gone tests m_buyCartNumLabel instead, as
// logoutBussiness does, to avoid making it.
QLabel* KXHomeViewController::buyCartNumLabel() {
    if (!m_buyCartNumLabel) {
        m_buyCartNumLabel = new KXLabel(m_leftMenu);
        m_buyCartNumLabel->setObjectName(QStringLiteral("buyCartNumLabel"));
        m_buyCartNumLabel->setAlignment(Qt::AlignCenter);
        m_buyCartNumLabel->setFont(systemFontOfSize(8));
        m_buyCartNumLabel->setStyleSheet(
            QStringLiteral("QLabel { background: rgb(238, 84, 84); color: white; border-radius: 4px; }"));
        m_buyCartNumLabel->hide();
    }
    return m_buyCartNumLabel;
}

// Returns null when the registry makes no page; callers that set a page code or keep the page
// depend on that. wholeView takes precedence over width310: together they give a page over the
// whole window, column included.
QWidget* KXHomeViewController::addPage(const QString& identifier, bool wholeView, bool width310,
                                       const QVariantMap& info) {
    QWidget* page = KXHomePageRegistry::createPage(identifier, {.owner = this, .parent = this, .info = info});
    if (!page) return nullptr;
    if (page->parentWidget() != this) page->setParent(this);
    if (wholeView)
        Layout::anchor(page).pinEdges();
    else if (width310)
        Layout::anchor(page).left(kColumnWidth).top(0).bottom(0).width(kPageWidth);
    else
        Layout::anchor(page).left(kColumnWidth).top(0).bottom(0).right(0);
    page->show();
    // Puts the page last among the children, which is what topmostView() and the code that closes
    // pages go by.
    page->raise();
    return page;
}

// ---------------------------------------------------------------- navigation

void KXHomeViewController::KXLeftTabViewMouseEntered(const QString& identifier) {
    // A count and not a flag: moving from one entry to the next may report the new entry before
    // the old one is left. The count then goes 1, 2, 1 and still says that the pointer is on an
    // entry.
    ++m_hoverCount;
    m_hoverIdentifier = identifier;
    if (m_hoverCheckPending) return;
    m_hoverCheckPending = true;
    // One check is pending at a time. It uses the entry entered last, so sweeping over the column
    // leads to one pop-up and not several.
    later(1000, [this] { hoverCheck(); });
}

void KXHomeViewController::KXLeftTabViewMouseExited(const QString&) {
    --m_hoverCount;
}

void KXHomeViewController::hoverCheck() {
    KXLogDebug(QStringLiteral("-=-------%1").arg(m_hoverIdentifier));
    if (user().islogin() && m_hoverCount > 0) {
        const QString top = KXHomePageRegistry::identifierOf(topmostView());
        // No pop-up over a page that already shows the folders or the followed collections.
        const bool onFolderPage = top == Id::myFocus || top == QStringLiteral("KXMyfocusSetView") ||
                                  top == Id::favouriteFolders || top == QStringLiteral("KXFontManagerView");
        if (!onFolderPage) {
            if (m_hoverIdentifier == Id::myFocus && hooks().MouseOnMyFocus) hooks().MouseOnMyFocus(this);
            if (m_hoverIdentifier == QStringLiteral("收藏的字体") && hooks().MouseOnMyCollection)
                hooks().MouseOnMyCollection(this);
        }
    }
    // Reset whatever the outcome; left set, no later hover would start a check.
    m_hoverCheckPending = false;
}

// ---------------------------------------------------------------- page switching

void KXHomeViewController::applyTheme(bool daySet) {
    // The flag goes straight to setIsNight, whatever the parameter's name suggests: true is the
    // look stored as "0".
    KXThemeManager::themeManager().setIsNight(daySet);
}

// Leaves no entry selected, as when a row of the column's tables takes over. refreshCurrentPage
// then takes its last branch.
void KXHomeViewController::deselectTabView() {
    if (m_selectedTabView) m_selectedTabView->setSelected(false);
    m_selectedTabView = nullptr;
}

void KXHomeViewController::switchTo(const QString& identifier) {
    // Takes the same path as a click, stacked pages included. Without such an entry, for instance
    // the enterprise one for another user type, nothing happens.
    if (KXLeftTabView* tab = entry(identifier)) tabViewTouched(tab);
}

void KXHomeViewController::clearStackedPages(bool* abandoned) {
    static const QStringList kBlockers = {Id::updatePrompt, Id::validUntil, Id::diversionGroup,
                                          Id::trialOffer};
    *abandoned = false;
    // Two views remain: the column and the catalogue list. The list of views is read again after
    // each round, since the stack has changed.
    for (QList<QWidget*> views = subviews(); views.size() > 2; views = subviews()) {
        QWidget* top = views.last();
        if (kBlockers.contains(KXHomePageRegistry::identifierOf(top))) {
            *abandoned = true;
            // Stops at the first blocking page from the top. With a page lying over an update
            // prompt, the page is gone by now and the prompt stays.
            return;
        }
        // Detaching is what shortens subviews(). With deleteLater() alone the page would still be
        // counted and the loop would not end.
        top->setParent(nullptr);
        top->deleteLater();
    }
}

void KXHomeViewController::tabViewTouched(KXLeftTabView* tab) {
    if (!tab) return;
    const QString I = tab->identifier();
    // A page that is not part of the program yet.
    if (!tab->isEnabled()) return;

    // 1. Theme from the user's choice ("the" "1": the look the flag false selects).
    applyTheme(defaults().string(KXDefaultsKey::the) != QStringLiteral("1"));
    // 2. The tag row's recommendation context is cleared.
    QVariantMap recommend = user().recommendInfo();
    // The rest of the recommendation record is kept; just this one value is emptied.
    recommend.insert(QStringLiteral("recommend"), QString());
    user().setRecommendInfo(recommend);

    // These three lie over the whole window or open the browser, so the page and the selection
    // beneath them stay as they are.
    const bool keepsSelection = I == Id::settings || I == Id::userGuide || I == Id::commonProblem;
    if (!keepsSelection) {
        // 4. Stacked pages go; a modal pop-up on top keeps everything as it is.
        bool abandoned = false;
        clearStackedPages(&abandoned);
        // Leaves before the selection changes, so the highlighted entry still matches the page
        // under the pop-up.
        if (abandoned) return;
        // 5. Selection.
        if (m_selectedTabView && m_selectedTabView != tab) m_selectedTabView->setSelected(false);
        m_selectedTabView = tab;
        tab->setSelected(true);
    }
    // 6. A detail page or a filter panel inside the topmost page goes.
    if (QWidget* top = topmostView()) {
        // The catalogue list's filter panel is a filter view too.
        const std::function<bool(QWidget*)> kinds[] = {
            [](QWidget* w) {
                return KXHomePageRegistry::identifierOf(w) == QStringLiteral("KXFontDetailView");
            },
            [](QWidget* w) {
                return KXHomePageRegistry::identifierOf(w) == QStringLiteral("KXFilterView") ||
                       qobject_cast<KXHomeListFilterPanel*>(w);
            }};
        for (const auto& isKind : kinds) {
            // Read again for each kind, because a removal uncovers the next view. A detail page
            // lying over a filter panel goes first and the panel second; with the panel on top,
            // the detail page stays.
            QWidget* inner = topmostSubviewOf(top);
            if (inner && isKind(inner)) {
                inner->setParent(nullptr);
                inner->deleteLater();
            }
        }
    }
    // 7.
    global().setFamilyFontState(false);

    // 8. The branch of the entry.
    const PageBranch* branch = branchOf(I);
    if (!branch) {
        KXRefreshDataCore::sharedKXRefreshDataCore().hasNewData(Dispatch::bound(this, [this](bool fresh) {
            if (fresh && hooks().upDateCloudFontA) hooks().upDateCloudFontA(this);
        }));
        return;
    }
    const bool signedIn = user().islogin();
    // Overrides the look chosen in step 1 for pages whose branch asks for it.
    if (branch->nightTheme) applyTheme(true);
    // tail stands for the check in step 9, reportAndCode for the log entry and the page code. A
    // refused sign-in page switches off both; settings, guide and help switch off just the tail.
    bool tail = true;
    bool reportAndCode = true;

    if (I.contains(Id::recommend)) {
        global().setFilterD(QVariantMap());
        addPage(Id::recommend, false, true);
        m_rightListview->setTabTypeNum(0);
    } else if (I == Id::cloud) {
        global().setFamilyFontState(true);
        m_rightListview->setTabTypeNum(1);
    } else if (I == Id::memberFonts) {
        global().setFilterD(QVariantMap());
        global().setFamilyFontState(true);
        // Kept so that refreshCurrentPage can reach the page; addPage returns null when there is
        // none.
        m_memberListCorrentShowView = addPage(Id::memberFonts, false);
    } else if (I == Id::myFonts) {
        global().setFamilyFontState(true);
        KXNotificationCenter::defaultCenter().post(QStringLiteral("removeRecomDetail"));
        global().setFilterD(QVariantMap());
        global().setTagfFilterStr(QString());
        m_myfontCorrentShowView = addPage(Id::myFonts, false);
        // The catalogue list lies under the page: reset on the next turn, so the page is drawn first.
        Dispatch::onMain(this, [this] { m_rightListview->setTabTypeNum(1); });
    } else if (I == Id::recognition) {
        if (signedIn) {
            global().setFamilyFontState(false);
            addPage(Id::recognition, false, true);
        } else {
            // The entry stays selected. After the sign-in, loginBusiness touches the selected
            // entry again, and this time the page opens.
            showLoginWindow();
            tail = reportAndCode = false;
        }
    } else if (I == Id::myFocus) {
        global().setFilterD(QVariantMap());
        if (signedIn) {
            QWidget* page = addPage(Id::myFocus, false, true, {{QStringLiteral("from"), Id::myFocus}});
            // Directly above the open collection page, when there is one.
            if (page && m_myfocusDetailView && m_myfocusDetailView->parentWidget() == this) {
                const QList<QWidget*> views = subviews();
                const qsizetype at = views.indexOf(m_myfocusDetailView.data());
                // Column, list, collection page, x, new page becomes column, list, collection
                // page, new page, x: the page goes under the view that lay directly above the
                // collection page.
                if (at + 1 < views.size() && views.at(at + 1) != page) page->stackUnder(views.at(at + 1));
            }
            m_rightListview->setTabTypeNum(4);
        } else {
            showLoginWindow();
            tail = reportAndCode = false;
        }
    } else if (I == Id::favouriteFolders) {
        global().setFilterD(QVariantMap());
        if (signedIn) {
            addPage(Id::favouriteFolders, false, false, {{QStringLiteral("from"), Id::favouriteFolders}});
        } else {
            showLoginWindow();
            tail = reportAndCode = false;
        }
    } else if (I == Id::enterprise) {
        global().setFamilyFontState(true);
        global().setFilterD(QVariantMap());
        global().setTagfFilterStr(QString());
        KXNotificationCenter::defaultCenter().post(QStringLiteral("removeRecomDetail"));
        // Both outcomes of the request take this overlay off again.
        KXScreenLoadingView::showLoadingWithView(m_rightListview);
        requestEnterpriseFonts();
    } else if (I == Id::settings) {
        settingBtnClick();
        tail = false;
    } else if (I == Id::userGuide) {
        newUserBtnClick();
        tail = false;
    } else if (I == Id::commonProblem) {
        commonProblemBtnClick();
        tail = false;
    }

    if (reportAndCode) {
        // Values below 0 mean nothing to report or to set; the former page code then stays.
        if (branch->logType >= 0) uploadTablogWithType(branch->logType);
        if (branch->pageCode >= 0) setCurrentPageCode(branch->pageCode);
    }
    // 9. Fresh recommendations re-sort the catalogue; the check never holds up the switch.
    if (tail)
        KXRefreshDataCore::sharedKXRefreshDataCore().hasNewData(Dispatch::bound(this, [this](bool fresh) {
            if (fresh && hooks().upDateCloudFontA) hooks().upDateCloudFontA(this);
        }));
}

void KXHomeViewController::requestEnterpriseFonts() {
    // The number identifies this request; a later one raises it and so makes this answer outdated.
    const int request = ++m_enterpriseRequest;
    // Captured by its own callbacks, which keep it alive until the request is over.
    auto business = std::make_shared<KXHTTPBUSINESS>(this);
    business->getEnterpriseFontsSuceess(
        [this, business, request](const QVariantMap& answer) {
            // Done before the check below: an unwanted answer must end the overlay too, or it
            // would stay over the list.
            KXScreenLoadingView::dissmissLoading();
            if (enterpriseAnswerWanted(request)) applyEnterpriseAnswer(answer, request);
        },
        [this, business, request](const KXHTTPError&) {
            KXScreenLoadingView::dissmissLoading();
            if (!enterpriseAnswerWanted(request)) return;
            // The list is emptied on a failure, so fonts of the former page are not mistaken for
            // enterprise fonts.
            m_rightListview->setTabTypeNum(10);
            m_rightListview->setDataArray({});
        });
}

// The number alone is not enough: going to another entry starts no new enterprise request, so the
// selected entry is compared as well.
bool KXHomeViewController::enterpriseAnswerWanted(int request) const {
    // An answer for an older request, or one the user walked away from, changes nothing.
    return request == m_enterpriseRequest && m_selectedTabView &&
           m_selectedTabView->identifier() == Id::enterprise;
}

void KXHomeViewController::applyEnterpriseAnswer(const QVariantMap& answer, int request) {
    // A missing errcode reads as -1 and is treated as a failure: the list is emptied and the
    // stored enterprise data are dropped.
    if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) {
        m_rightListview->setTabTypeNum(10);
        m_rightListview->setDataArray({});
        user().setEvipInfo({});
        user().setOrigEvipfonts({});
        return;
    }
    user().setOrigEvipfonts(answer);
    const QVariantMap D = answer.value(QStringLiteral("quorvel_data")).toMap();
    auto done = Dispatch::bound(this, [this, request](const KXEnterpriseLists::Prepared& lists) {
        // Checked a second time, because the user can leave the entry while the lists are being
        // prepared.
        if (!enterpriseAnswerWanted(request)) return;
        user().setEvipInfo(lists.info);
        m_rightListview->setTabTypeNum(10);
        m_rightListview->setDataArray(lists.shown);
    });
    // The listed ids come from the catalogue, off the main thread.
    Dispatch::async(Dispatch::Priority::High, [D, done] { done(KXEnterpriseLists::prepare(D)); });
}

void KXHomeViewController::showLoginWindow(int loginType) {
    // One login window at a time: an open one is brought to the front and centred. It keeps its
    // own login type; loginType counts only when a window is made.
    if (m_loginWindow && m_loginWindow->isVisible()) {
        m_loginWindow->raise();
        m_loginWindow->activateWindow();
        m_loginWindow->center();
        return;
    }
    // A login window opened elsewhere (the launch) serves as well.
    if (KXLoginWindowController* open = KXLoginWindowController::openLoginWindow()) {
        m_loginWindow = open;
        open->raise();
        open->activateWindow();
        open->center();
        return;
    }
    m_loginWindow = KXLoginWindowController::showLoginWindow(loginType);
}

void KXHomeViewController::loginClick() {
    const QString tag = global().TagfFilterStr();
    // "vip" opens type 1, "m3" type 3 and anything else, an empty filter included, type 0.
    showLoginWindow(tag == QStringLiteral("vip") ? 1 : tag == QStringLiteral("m3") ? 3 : 0);
}

void KXHomeViewController::buttonClick() {
    if (!user().islogin()) showLoginWindow();
}

void KXHomeViewController::settingBtnClick() {
    // The code changes only if the page could be made, so it keeps naming the page that is really
    // shown.
    if (addPage(Id::settings, true)) setCurrentPageCode(kSettingsPageCode);
}

void KXHomeViewController::newUserBtnClick() {
    addPage(Id::userGuide, true);
}

void KXHomeViewController::commonProblemBtnClick() {
    // The stored address goes first and the built-in one fills in when it is empty. Both pass the
    // same check below.
    QString address = defaults().string(KXDefaultsKey::help_url);
    if (address.isEmpty()) address = builtInHelpAddress();
    const QUrl url(address);
    if (!isWebAddress(url)) {
        KXLogWarn(QStringLiteral("help page address refused: not http or https"));
        Workspace::reportRefused(address);
        return;
    }
    if (hooks().openURL) hooks().openURL(url);
}

void KXHomeViewController::feedBackBtnClick() {
    // A second click would otherwise stack another feedback page on the first.
    if (KXHomePageRegistry::identifierOf(topmostView()) == Id::feedback) return;
    addPage(Id::feedback, true);
}

void KXHomeViewController::uploadTablogWithType(int type) {
    // A report only: neither the answer nor a failure changes anything here.
    bussinessR().getMyOriderWithType(
        type, [](const QVariantMap&) {}, [](const KXHTTPError&) {});
}

// ---------------------------------------------------------------- notification hub

void KXHomeViewController::receiveNotification(const QVariantMap& info) {
    // The change-password page covers the page column, beside the navigation.
    if (Json::toText(info.value(KXHomeNotification::eveTypeKey)) == KXHomeNotification::forgetPwdType)
        addPage(Id::changePassword, false);
    // The keys are tested independently, since one notification can carry several. The login
    // record is applied first, so that the member notice below reads the new user's state.
    if (info.contains(KXHomeNotification::loginMessageKey))
        loginUpDateWithUserInfo(info.value(KXHomeNotification::loginMessageKey).toMap());
    if (info.contains(KXHomeNotification::newUserKey)) {
        const QVariantMap record = info.value(KXHomeNotification::loginMessageKey).toMap();
        // Null tells the pages that there is no new record: the member page is refreshed all the
        // same, the personal centre is not.
        refeshMemberMarkViewWithData(info.contains(KXHomeNotification::loginMessageKey) ? &record : nullptr);
        getMemberTimeAlert();
    }
    if (info.contains(KXHomeNotification::loginOutKey)) logoutBussiness();
}

void KXHomeViewController::loginUpDateWithUserInfo(const QVariantMap& payload) {
    // The window keeps the login token; a payload without one keeps the stored token.
    const QString token = Json::toText(payload.value(QStringLiteral("token")));
    if (!token.isEmpty()) Keychain::shared().setValue(KXKeychainItem::token, token);
    loginBusiness(payload);
}

void KXHomeViewController::loginBusiness(const QVariantMap& P) {
    // Has to come first: the entries, the name, the mark and the offers below are read from the
    // user state this fills.
    user().setUpUserconfigWithInfo(P);
    user().setRecommendInfo(firstShowListEntry());
    if (hooks().upDateBuyCartState) hooks().upDateBuyCartState(this);
    setEnterpriseVipUI();
    setFontStoreUI();
    setFoldersEntryPresent(true);
    const QVariant head = P.value(QStringLiteral("head"));
    if (!head.isNull() && head.isValid()) {
        // The default picture replaces a former user's at once and stays if the record's address
        // cannot be used.
        m_avatarImg->setImageNamed(kDefaultAvatar);
        const QUrl url(head.toString());
        if (url.isValid() && !url.isEmpty())
            KXShownPicture::load(m_avatarImg, url, kAvatarShown, KXShownPicture::Shape::Stretch,
                                 KXImages::pixmap(kDefaultAvatar, {72, 72}));
    }
    showNickname(user().userName());
    checkVipAvatarState();

    // The community group for a first login, while the service runs its trial.
    if (KXDiversionGroupView::shouldShowAfterLogin(user().userTrialActivityInfo(), P))
        addPage(Id::diversionGroup, true);

    // Runs after the folder request, so that the page opened here finds the stored folders.
    // Enterprise users go to their own list; others get their selected entry opened again, which
    // shows the page that had asked for the sign-in.
    auto afterFolders = [this] {
        if (user().userType() == KXUserCenterConfig::Enterprise) {
            switchTo(Id::enterprise);
            getEnterpriseFilterTag();
        } else if (m_selectedTabView) {
            tabViewTouched(m_selectedTabView);
        }
        setUPFilterTitleTag();
    };
    bussinessR().GetCollectGroupsListSuceess(
        [afterFolders](const QVariantMap& answer) {
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
            user().setGroupsInfo(
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("tag")).toList());
            afterFolders();
        },
        [afterFolders](const KXHTTPError&) { afterFolders(); });

    // Holds for one sign-in: the flag is taken back here, and the next sign-in shows the offer
    // again.
    if (user().notShowTempMemberAlert()) {
        user().setNotShowTempMemberAlert(false);
    } else {
        later(1000, [this] {
            checkUserTrialActivity();
            userTrialActivityBtnClick();
            checkLatestWordState();
        });
    }
}

void KXHomeViewController::logoutBussiness() {
    // Comes first, so that what follows, from the recommendation record to the entries, is worked
    // out without the former user's data.
    user().removeUserInfo();
    user().setRecommendInfo(firstShowListEntry());
    if (m_buyCartNumLabel) m_buyCartNumLabel->hide();
    // Looked up by name because this class keeps no pointer to that label; there may be none.
    if (QLabel* orders = m_leftMenu->findChild<QLabel*>(QStringLiteral("orderNumLabel"))) orders->hide();
    showNickname(kSignInText);
    // A picture still loading would otherwise arrive later and put the former user's face over the
    // default one.
    ImageLoader::sharedLoader().cancel(m_avatarImg);
    m_avatarImg->setImageNamed(kDefaultAvatar);
    if (m_vipMarkIMG) m_vipMarkIMG->hide();
    m_avatarImg->setBorderWidth(0.01);
    showLoginWindow();
    // Must precede the switch to the catalogue and the checks below, which ask whether somebody is
    // signed in.
    user().setIslogin(false);
    if (hooks().setFilterDataDic) hooks().setFilterDataDic(m_rightListview, user().bigTagInfo());
    // Done before the enterprise and folder entries are taken away: setEnterpriseEntryPresent does
    // not clear the selection itself, so it should have moved on by then.
    switchTo(Id::cloud);
    setEnterpriseVipUI();
    setEnterpriseEntryPresent(false);
    setFoldersEntryPresent(false);
    checkUserTrialActivity();
    setFontStoreUI();
    checkLatestWordState();
}

// Opens the personal centre, or closes it when it is already on top. Signed out, it asks for the
// sign-in instead.
void KXHomeViewController::avatarClick() {
    QWidget* top = topmostView();
    QString topId = KXHomePageRegistry::identifierOf(top);
    if (topId == Id::recommend) {
        auto* page = dynamic_cast<KXHomePage*>(top);
        if (page && page->showsCollectionDetail())
            KXNotificationCenter::defaultCenter().post(QStringLiteral("removeRecomDetail"));
    }
    if (topId == Id::feedback) {
        // The feedback page is taken off and the top is read again, so a personal centre lying
        // under it is closed by the same click.
        top->setParent(nullptr);
        top->deleteLater();
        top = topmostView();
        topId = KXHomePageRegistry::identifierOf(top);
    }
    if (topId == Id::personalCenter) {
        const QVariantMap info = user().userinfo();
        const QVariant head = info.value(QStringLiteral("head"));
        if (!head.isNull() && head.isValid() && !head.toString().isEmpty())
            KXShownPicture::load(m_avatarImg, QUrl(head.toString()), kAvatarShown,
                                 KXShownPicture::Shape::Stretch, KXImages::pixmap(kDefaultAvatar, {72, 72}));
        // The first value that is not empty wins: without a nick_name, a uname of "abc" is shown
        // and the email is not looked at.
        for (const char* key : {"nick_name", "uname", "email", "phone"}) {
            const QString name = info.value(QString::fromLatin1(key)).toString();
            if (!name.isEmpty()) {
                showNickname(name);
                break;
            }
        }
        top->setParent(nullptr);
        top->deleteLater();
        return;
    }
    if (user().islogin()) {
        // The visit is reported and the code set only when the page could be made.
        if (addPage(Id::personalCenter, true)) {
            uploadTablogWithType(10);
            setCurrentPageCode(kPersonalCentrePageCode);
        }
        return;
    }
    showLoginWindow();
}

void KXHomeViewController::homelistcellClick(const void* object) {
    QWidget* top = topmostView();
    if (KXHomePageRegistry::identifierOf(top) == Id::recommend) {
        // Over the recommendations the dot flies only while a collection is open there.
        auto* page = dynamic_cast<KXHomePage*>(top);
        if (!page || !page->showsCollectionDetail()) return;
    }
    // The row's image view, found among the views of this window.
    QWidget* source = nullptr;
    // The posted pointer is compared and never dereferenced: the handler may run later than the
    // post, and the view may be gone by then.
    for (QWidget* w : findChildren<QWidget*>())
        if (static_cast<const void*>(w) == object) source = w;
    if (!source) return;
    const QPoint origin = source->mapTo(this, QPoint(0, 0));
    const int x = origin.x();
    const int y = origin.y();
    setCursor(Qt::SizeVerCursor);
    // A dot still in flight from an earlier click goes first, together with its animation, which
    // is its child.
    delete m_roView.data();
    auto* dot = new KXColourView(QColor(134, 207, 74), this, 7.5);
    dot->setObjectName(QStringLiteral("roView"));
    dot->setGeometry(x, y - 50, 15, 15);
    dot->show();
    dot->raise();
    m_roView = dot;
    // Towards the my-fonts entry along a curve.
    QPoint target(20, 10);
    // The end point lies 20 to the right of and 10 below the entry's corner, in this window's
    // coordinates.
    if (m_localBtn) target += m_localBtn->mapTo(this, QPoint(0, 0));
    const QPointF start(x, y - 50);
    // Starting from x 400 and y 300 with a target y of 260, the control point is (445 * 0.25, 500
    // / 1.56), about (111, 321): well to the left, so the dot swings towards the column early.
    const QPointF control((x + 45) * 0.25, (y + target.y() - 10 - 50) / 1.56);
    auto* move = new QVariantAnimation(dot);
    move->setDuration(500);
    move->setStartValue(0.0);
    move->setEndValue(1.0);
    connect(move, &QVariantAnimation::valueChanged, dot, [dot, start, control, target](const QVariant& v) {
        const double t = v.toDouble();
        // A quadratic Bezier curve: t = 0 gives the start and t = 1 the target; at 0.5 the control
        // point counts for half and both ends for a quarter each.
        const QPointF p = (1 - t) * (1 - t) * start + 2 * (1 - t) * t * control + t * t * QPointF(target);
        dot->move(p.toPoint());
    });
    move->start(QAbstractAnimation::DeleteWhenStopped);
    // The same 500 ms as the animation. The pointer is compared first, because a later click may
    // already have replaced this dot and deleted it.
    later(500, [this, dot] {
        if (m_roView == dot) delete m_roView.data();
        unsetCursor();
    });
}

void KXHomeViewController::refreshCurrentPage(bool log, bool recommendDetail) {
    if (log) KXLogDebug(QStringLiteral("<<<<<<<<<<<<开始更新当前页面清单列表>>>>>>>>>>>"));
    // Set before the pages are asked to reload, whichever branch follows.
    user().setIsRefreshWebFontList(true);
    const QString selected = m_selectedTabView ? m_selectedTabView->identifier() : QString();
    if (selected == Id::cloud) {
        if (hooks().refreshHomeListData) hooks().refreshHomeListData(m_rightListview);
    } else if (selected == Id::memberFonts) {
        // The kept view is a plain widget here; the cast finds its page interface, and gives null
        // for a page that is gone or has none.
        if (auto* page = dynamic_cast<KXHomePage*>(m_memberListCorrentShowView.data()))
            page->refreshListData();
    } else if (selected == Id::myFonts) {
        if (auto* page = dynamic_cast<KXHomePage*>(m_myfontCorrentShowView.data())) page->refreshListData();
    } else if (selected == Id::enterprise) {
        // Reloads through the click path, so stacked pages are cleared and the fonts are requested
        // anew.
        switchTo(Id::enterprise);
    } else {
        // Reached for the other entries and when none is selected: the font list query runs again
        // without its result being used here.
        KXSortingData().getFontListSQL([](const QString&) {});
        if (recommendDetail && (selected == Id::recommend || selected == Id::myFocus))
            updateRecommendDetailList();
    }
}

void KXHomeViewController::updateWebFontList() {
    refreshCurrentPage(true, true);
}

void KXHomeViewController::settingDisplayIsActivedFont() {
    // Put on the main thread's queue, so the refresh does not run inside the poster's call.
    Dispatch::onMain(this, [this] { refreshCurrentPage(false, false); });
}

void KXHomeViewController::updateEVipList() {
    user().setIsRefreshWebFontList(true);
    // With the enterprise entry open its list is requested again; otherwise the filter is cleared
    // and the catalogue list is reloaded.
    if (m_selectedTabView && m_selectedTabView->identifier() == Id::enterprise) {
        KXSortingData().getFontListSQL([](const QString&) {});
        switchTo(Id::enterprise);
        return;
    }
    global().setFilterD(QVariantMap());
    if (hooks().refreshHomeListData) hooks().refreshHomeListData(m_rightListview);
}

void KXHomeViewController::upDateFontsSet() {
    Dispatch::onMain(this, [this] {
        const QString selected = m_selectedTabView ? m_selectedTabView->identifier() : QString();
        // The same entries as in tabViewTouched except the member fonts, which turn the state off
        // here.
        global().setFamilyFontState(selected == Id::enterprise || selected == Id::myFonts ||
                                    selected == Id::cloud);
        const QVariantMap vocabulary = user().bigTagInfo();
        const QVariantList tags = vocabulary.value(QStringLiteral("tags")).toList();
        // Uses the last entry of the tags. The emptiness test must stay, because last() on an
        // empty list is undefined.
        if (!vocabulary.isEmpty() && !tags.isEmpty())
            KXFilterData().copyrightDataCountWithCopyrightInfo(tags.last().toMap());
    });
}

void KXHomeViewController::updateRecommendDetailList() {
    auto* page = dynamic_cast<KXHomePage*>(topmostView());
    if (page && page->showsCollectionDetail()) page->updateRecommendDetailList();
}

void KXHomeViewController::upDateAppNoti(const KXNotification& notification) {
    if (hooks().upDateAppNoti) hooks().upDateAppNoti(this, notification);
}

void KXHomeViewController::showAppUpdateWindow() {
    if (hooks().showAppUpdateWindow) hooks().showAppUpdateWindow(this);
}

void KXHomeViewController::openSettingViewShowWebFontsList() {
    // Stored and synchronised first, so the local setting holds even if the request after it
    // fails.
    defaults().setValue(KXDefaultsKey::DisplayIsActivedFont, QStringLiteral("1"));
    defaults().synchronize();
    bussinessR().setUserSettingActivate(
        1, [](const QVariantMap&) {}, [](const KXHTTPError&) {});
}

void KXHomeViewController::webBrowserhandel() {
    if (hooks().webBrowserhandel) hooks().webBrowserhandel(this);
}

void KXHomeViewController::downloadWebFontsList() {
    if (hooks().downloadWebFontsList) hooks().downloadWebFontsList(this);
}

// ---------------------------------------------------------------- membership, offers and badges

void KXHomeViewController::setMemBerUI() {
    // The entry is made once; later calls leave it and the layout alone.
    if (m_memberBtn) return;
    m_memberBtn = makeEntry(Id::memberFonts, QStringLiteral("memberTab"), QStringLiteral("memberTabsel"));
    placeEntries();
}

void KXHomeViewController::setEnterpriseEntryPresent(bool present) {
    if (present && !m_eVipBtn) {
        m_eVipBtn = makeEntry(Id::enterprise, QStringLiteral("commercial-normal"),
                              QStringLiteral("commercial-active"));
    } else if (!present && m_eVipBtn) {
        KXLeftTabView* tab = m_eVipBtn;
        // Cleared before the entry goes, so that placeEntries below no longer gives it a place.
        m_eVipBtn = nullptr;
        tab->hide();
        tab->setParent(nullptr);
        tab->deleteLater();
    }
    placeEntries();
}

// Calling it again with the same value adds or removes nothing; the entries are merely placed
// again and the tables get the same state.
void KXHomeViewController::setFoldersEntryPresent(bool present) {
    if (present && !m_fontManagerBtn) {
        m_fontManagerBtn = makeEntry(Id::favouriteFolders, QStringLiteral("naviMyCollection"),
                                     QStringLiteral("naviMyCollectionSel"));
        // The new entry was not there at the last availability check and needs its own.
        refreshEntryAvailability();
    } else if (!present && m_fontManagerBtn) {
        KXLeftTabView* tab = m_fontManagerBtn;
        m_fontManagerBtn = nullptr;
        // A deleted entry must not stay selected; later code reads its identifier.
        if (m_selectedTabView == tab) m_selectedTabView = nullptr;
        tab->hide();
        tab->setParent(nullptr);
        tab->deleteLater();
    }
    placeEntries();
    // The column's tables hold the signed-in user's lists.
    if (m_sidebarTables) m_sidebarTables->setTablesPresent(present);
}

void KXHomeViewController::setEnterpriseVipUI() {
    setEnterpriseEntryPresent(user().userType() == KXUserCenterConfig::Enterprise);
}

// Takes the entry out, if there is one, and closes the gap it leaves. A second call does nothing.
void KXHomeViewController::setFontStoreUI() {
    if (!m_fontStoreBtn) return;
    KXLeftTabView* tab = m_fontStoreBtn;
    m_fontStoreBtn = nullptr;
    tab->setParent(nullptr);
    tab->deleteLater();
    placeEntries();
}

void KXHomeViewController::getEnterpriseFilterTag() {
    bussinessR().getEnterpriseTagSuceess(
        [](const QVariantMap& answer) {
            // The stored tags are replaced only by a successful answer; after a failure the former
            // ones remain.
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
            user().setVipFilterTags(
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("tags")).toList());
        },
        [](const KXHTTPError&) {});
}

void KXHomeViewController::getMyFontsTag() {
    bussinessR().getMyTopicWithTagversion(
        QString(), [](const QVariantMap&) {}, [](const KXHTTPError&) {});
}

void KXHomeViewController::setUPFilterTitleTag() {
    if (hooks().setFilterDataDic) hooks().setFilterDataDic(m_rightListview, user().bigTagInfo());
}

void KXHomeViewController::checkVipAvatarState() {
    const quint32 type = usertype();
    if (!KXHomeMembership::showsMark(type)) {
        // Tested through the member and not the getter, which would make a mark just to hide it.
        if (m_vipMarkIMG) m_vipMarkIMG->hide();
        m_avatarImg->setBorderWidth(0);
        return;
    }
    QLabel* mark = vipMarkIMG();
    // On the avatar's bottom-right corner.
    const QRect avatar = m_avatarImg->geometry();
    // right() is the last column inside the avatar, hence the + 1. With the avatar's top at 40 and
    // a height of 36, the mark's top is 76 - 20 = 56, so it covers the lower right 20 by 20 of the
    // picture.
    Layout::anchor(mark).left(avatar.right() + 1 - 20 + 0).top(avatar.bottom() + 1 - 20).size(20, 20);
    mark->show();
    mark->raise();
    m_avatarImg->setBorderWidth(1.5);
    const QString image = KXHomeMembership::markImage(type);
    // Without a picture for this type, the mark keeps the one it has and the border keeps its
    // colour.
    if (image.isEmpty()) return;
    mark->setPixmap(KXImages::pixmap(image, {40, 40}));
    mark->setProperty("imageName", image);
    m_avatarImg->setBorderColor(QColor(255, 206, 150));
}

void KXHomeViewController::vipIMGClick() {
    // The card covers the window; a second one is not stacked on it.
    if (KXHomePageRegistry::identifierOf(topmostView()) == Id::vipCard) return;
    const quint32 type = usertype();
    QVariantMap rule = user().vipinfo();
    if (type == 16 || type == 32 || type == 64) {
        const QVariantMap enterprise = user().evipInfo();
        // For these three types the enterprise text replaces the membership text, but only when it
        // is not empty.
        if (!enterprise.value(QStringLiteral("content")).toString().isEmpty()) rule = enterprise;
    }
    addPage(Id::vipCard, true, false,
            {{QStringLiteral("userType"), type},
             {QStringLiteral("content"), rule.value(QStringLiteral("content"))}});
}

void KXHomeViewController::checkUserTrialActivity() {
    // The button is built anew at each check, since its picture and its presence depend on the
    // current state. The pointer is cleared at once, because deleteLater() leaves the old button
    // alive for a moment.
    if (m_userTrialActivityBtn) {
        m_userTrialActivityBtn->deleteLater();
        m_userTrialActivityBtn = nullptr;
    }
    const KXMembershipSnapshot s = KXMembershipSnapshot::current();
    if (!s.hasActivity) return;
    KXLogDebug(QStringLiteral("trial_type=%1").arg(s.trialType));
    KXLogDebug(QStringLiteral("isReceiveTheMember-%1 isRegisterTheMember-%2 islogin-%3")
                   .arg(s.isReceiveTheMember)
                   .arg(s.isRegisterTheMember)
                   .arg(s.signedIn));
    // Independent of the button: the notice can appear although no gift picture follows.
    if (KXHomeMembership::notEligible(s)) showNotEligibleView();
    bool showReceive = false;
    const QString image = KXHomeMembership::giftButtonImage(s, &showReceive);
    if (showReceive) user().setIsShowReceiveMember(true);
    if (image.isEmpty()) return;
    KXBaseButton* gift = KXBaseButton::buttonWithImage(KXImages::pixmap(image, {104, 72}), this,
                                                       [this] { userTrialActivityBtnClick(); });
    gift->setParent(m_leftMenu);
    gift->setObjectName(QStringLiteral("userTrialActivityBtn"));
    gift->setProperty("imageName", image);
    gift->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
    Layout::anchor(gift).bottom(155).centerX().size(52, 36);
    // The coupon button uses the same place in the column, 155 above its lower edge, so the gift
    // stays hidden while there is one.
    gift->setHidden(m_latestWordBtn != nullptr);
    gift->raise();
    m_userTrialActivityBtn = gift;
}

void KXHomeViewController::userTrialActivityBtnClick() {
    const KXMembershipSnapshot s = KXMembershipSnapshot::current();
    bool showReceive = false;
    // Works from a fresh snapshot and not from the button, so the offer can also open at start or
    // after a sign-in, without a click.
    const QString image = KXHomeMembership::trialOfferImage(s, &showReceive);
    if (showReceive) user().setIsShowReceiveMember(true);
    if (image.isEmpty()) return;
    // A refused agreement holds back one offer: the flag is reset here and the next call shows it
    // again.
    if (user().isDisagreeAgreement()) {
        user().setIsDisagreeAgreement(false);
        return;
    }
    addPage(Id::trialOffer, true, false, KXHomeMembership::trialOfferInfo(s));
}

void KXHomeViewController::KXSelectMemberAlertViewgGotTempMemberClick() {
    // The conditions are met one after the other: signed in, a phone number, the agreement, then
    // the request. The first one missing opens its window and ends the call, so the user has to
    // come back for the next.
    if (!user().islogin()) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* login = qobject_cast<KXLoginWindowController*>(w);
            if (login && login->contentViewController()) {
                // The type is changed on the open window, because showLoginWindow merely raises
                // such a window and leaves its type as it is.
                login->contentViewController()->setLoginType(4);
                return;
            }
        }
        showLoginWindow(4);
        return;
    }
    if (defaults().string(KXDefaultsKey::telephone).isEmpty()) {
        auto* bind = new KXBlindPhoneView(this);
        Layout::anchor(bind).pinEdges();
        bind->show();
        bind->raise();
        return;
    }
    if (!user().is_agreement()) {
        addPage(Id::agreement, true, false, {{QStringLiteral("viewType"), 2}});
        return;
    }
    bussinessR().getOldUserTrialActivitySuceess(
        [this](const QVariantMap& answer) {
            // A refusal shows the service's own message; a transport failure, further down, shows
            // nothing.
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) {
                auto* notice = new KXNoPassAlertView(this);
                notice->errorInfo(answer.value(QStringLiteral("message")).toString());
                Layout::anchor(notice).pinEdges();
                notice->show();
                notice->raise();
                return;
            }
            updataMemerWithLoginWithPayed(false);
        },
        [](const KXHTTPError&) {});
}

void KXHomeViewController::updataMemerWithLoginWithPayed(bool payed) {
    bussinessR().LoginWithName(
        QString(), QString(),
        [this, payed](const QVariantMap& answer) {
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
            const QVariantMap record = answer.value(QStringLiteral("quorvel_data")).toMap();
            // Stored before the refreshes below, which read the user state and not this answer.
            user().setUpUserconfigWithInfo(record);
            checkUserTrialActivity();
            checkVipAvatarState();
            // After a payment the notice about the membership's end date is left out.
            if (!payed) getMemberTimeAlert();
            refeshMemberMarkViewWithData(&record);
            checkLatestWordState();
        },
        [](const KXHTTPError&) {});
}

void KXHomeViewController::getMemberTimeAlert() {
    const KXMembershipSnapshot s = KXMembershipSnapshot::current();
    // A notice without a picture and a date says nothing: it is not shown.
    const QVariantMap info =
        KXHomeMembership::validUntilInfo(s, defaults().string(KXDefaultsKey::user_expire));
    if (info.isEmpty()) return;
    addPage(Id::validUntil, true, false, info);
}

void KXHomeViewController::showNotEligibleView() {
    auto* notice = new KXNoPassAlertView(this);
    Layout::anchor(notice).pinEdges();
    notice->show();
    notice->raise();
    user().setIsReceiveTheMember(false);
    user().setIsRegisterTheMember(false);
}

void KXHomeViewController::checkLatestWordState() {
    // The answer itself is not used: refreshLatestWordState works from the state current at that
    // moment.
    user().updateNewWordInfo(Dispatch::bound(this, [this](const QVariantMap&) { refreshLatestWordState(); }));
}

void KXHomeViewController::refreshLatestWordState() {
    if (m_latestWordBtn) {
        m_latestWordBtn->deleteLater();
        m_latestWordBtn = nullptr;
    }
    if (m_selectedTabView && m_selectedTabView->identifier() == Id::cloud && hooks().refreshLatestWordView)
        hooks().refreshLatestWordView(m_rightListview);
    // The gift comes back first and is hidden again below if a coupon takes its place, so the two
    // are not shown together.
    if (m_userTrialActivityBtn) m_userTrialActivityBtn->show();
    // Without a coupon the old button is gone by now and the gift stays visible.
    if (!KXHomeMembership::showsCoupon(KXMembershipSnapshot::current())) return;
    if (m_userTrialActivityBtn) m_userTrialActivityBtn->hide();
    KXBaseButton* coupon =
        KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("leftNewwordActivity"), {92, 140}),
                                      this, [this] { jumpLateswordBtnclick(); });
    coupon->setParent(m_leftMenu);
    coupon->setObjectName(QStringLiteral("latestWordBtn"));
    coupon->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
    Layout::anchor(coupon).bottom(155).centerX().size(46, 70);
    coupon->show();
    coupon->raise();
    m_latestWordBtn = coupon;
}

void KXHomeViewController::jumpLateswordBtnclick() {
    // The page address is built for a signed-in user, so the login window comes first; the coupon
    // has to be clicked again afterwards.
    if (!user().islogin()) {
        loginClick();
        return;
    }
    uploadTablogWithType(12);
    const QString address = KXSignedInSite::address(15);
    // Without an address there is nothing to open, and the click ends quietly.
    if (address.isEmpty()) return;
    // The address signs the user in on the website: it is a credential and never logged.
    const QUrl url(address);
    if (!isWebAddress(url)) {
        KXLogWarn(QStringLiteral("coupon page address refused: not http or https"));
        Workspace::reportRefused(address);
        return;
    }
    if (hooks().openURL) hooks().openURL(url);
}

void KXHomeViewController::KXMemberListViewLoginClick() {
    showLoginWindow(1);
}

void KXHomeViewController::KXMemberListViewOpenMemberClick() {
    // The gift button stands for an offer that is available now: while there is one the offer
    // opens, otherwise the login window.
    if (m_userTrialActivityBtn) {
        userTrialActivityBtnClick();
        return;
    }
    showLoginWindow(2);
}

// The record is handed on for the length of the call only, and callers pass the address of a local
// value, so it must not be kept. The catalogue list is refreshed through its hook, the pages
// directly.
void KXHomeViewController::refeshMemberMarkViewWithData(const QVariantMap* record) {
    for (QWidget* view : subviews()) {
        if (view == m_rightListview) {
            if (hooks().refreshMemberUIData) hooks().refreshMemberUIData(m_rightListview);
            continue;
        }
        const QString id = KXHomePageRegistry::identifierOf(view);
        auto* page = dynamic_cast<KXHomePage*>(view);
        if (!page) continue;
        if (id == Id::memberFonts) page->refreshMemberNotice(record);
        // The personal centre is left alone without a record, whereas the member page is refreshed
        // either way.
        if (id == Id::personalCenter && record) page->refreshMemberNotice(record);
    }
}

void KXHomeViewController::updateMembershipRemainingDaysRemind(const QVariantMap& userInfo) {
    // An empty payload means no new record and is passed on as null.
    refeshMemberMarkViewWithData(userInfo.isEmpty() ? nullptr : &userInfo);
}
