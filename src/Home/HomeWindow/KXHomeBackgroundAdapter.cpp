/*
 * Connects a KXHomeBackground to the home window: the background object is given a reference to
 * this adapter, whose methods pass requests on to the controller, its pages or the shared hooks.
 * The adapter is a child of the controller and is destroyed with it. What lies on top is judged
 * afresh from the controller's subviews, and the badge and member-notice refreshes act only when
 * their own page is there.
 */
#include "Home/HomeWindow/KXHomeBackgroundAdapter.h"

#include "App/AppDelegate.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Platform/UI/Layout/Layout.h"
#include "UserCenter/KXUserCenterConfig.h"

namespace Id = KXHomePageIdentifier;

// The adapter is looked up by type among the controller's direct children. A new one becomes such
// a child in its constructor, so the next call finds it; a null controller gives null.
KXHomeBackgroundAdapter* KXHomeBackgroundAdapter::of(KXHomeViewController* home) {
    if (!home) return nullptr;
    if (auto* adapter = home->findChild<KXHomeBackgroundAdapter*>(QString(), Qt::FindDirectChildrenOnly))
        return adapter;
    return new KXHomeBackgroundAdapter(home);
}

KXHomeBackgroundAdapter::KXHomeBackgroundAdapter(KXHomeViewController* home)
    : QObject(home), m_home(home), m_background(new KXHomeBackground(*this, this)) {}

void KXHomeBackgroundAdapter::startUpdateCheck() {
    // The flag is set before the check starts, so repeated calls cannot start a second hourly
    // check from this adapter.
    if (m_updateCheckStarted) return;
    m_updateCheckStarted = true;
    // The order notifications reach the services through the controller's own
    // observers (and the hooks), so only the hourly check starts here.
    m_background->updateCheck().checkIfNeedUpdateVersionEveryHour();
}

QWidget* KXHomeBackgroundAdapter::homeView() {
    return m_home;
}

QWidget* KXHomeBackgroundAdapter::applicationContentView() {
    AppDelegate* app = AppDelegate::sharedAppDelegate();
    return app ? app->showWindow() : nullptr;
}

QString KXHomeBackgroundAdapter::selectedNavigationTitle() {
    return m_home->selectedTabView() ? m_home->selectedTabView()->identifier() : QString();
}

void KXHomeBackgroundAdapter::selectNavigationEntry(const QString& title) {
    // A title with an entry in the column takes the same path as touching that entry; one without
    // is switched to directly.
    if (KXLeftTabView* entry = m_home->entry(title))
        m_home->tabViewTouched(entry);
    else
        m_home->switchTo(title);
}

int KXHomeBackgroundAdapter::currentPageCode() {
    return KXHomeViewController::currentPageCode();
}

KXHomeTopPage KXHomeBackgroundAdapter::topmostPage() {
    // Two subviews are the column and the catalogue list, so a page counts as topmost only from
    // the third on.
    if (m_home->subviews().size() <= 2) return KXHomeTopPage::Other;
    QWidget* top = m_home->topmostView();
    const QString id = KXHomePageRegistry::identifierOf(top);
    auto is = [top](const char* className) { return top->inherits(className); };
    // Either the registered identifier or the class name is enough; inherits() also accepts
    // subclasses.
    if (id == QLatin1String("KXFontsSaleList") || is("KXFontsSaleList")) return KXHomeTopPage::Cart;
    if (id == Id::personalCenter || is("KXPersonalCenterMyView")) return KXHomeTopPage::PersonalCenter;
    if (id == Id::settings || is("KXSettingUpadateView")) return KXHomeTopPage::Settings;
    if (id == Id::memberFonts || is("KXMemberListView")) return KXHomeTopPage::MemberList;
    return KXHomeTopPage::Other;
}

void KXHomeBackgroundAdapter::removeTopmostPage() {
    // The column and the catalogue list stay.
    if (m_home->subviews().size() > 2) delete m_home->topmostView();
}

void KXHomeBackgroundAdapter::addPersonalCenterPage() {
    // When addPage() returns false the earlier page code stays in force.
    if (m_home->addPage(Id::personalCenter, true))
        KXHomeViewController::setCurrentPageCode(KXHomeViewController::kPersonalCentrePageCode);
}

void KXHomeBackgroundAdapter::refreshPersonalCenterBadge() {
    if (topmostPage() != KXHomeTopPage::PersonalCenter) return;
    // topmostPage() can match by class name alone, so the cast checks that the widget really is a
    // KXHomePage; otherwise nothing is refreshed.
    if (auto* page = dynamic_cast<KXHomePage*>(m_home->topmostView())) page->refreshUnpaidOrders();
}

void KXHomeBackgroundAdapter::refreshMemberListNotice() {
    if (topmostPage() != KXHomeTopPage::MemberList) return;
    const QVariantMap record = KXUserCenterConfig::sharedKXUserCenterConfig().userinfo();
    // The page receives the address of a local copy, which is valid only during this call.
    if (auto* page = dynamic_cast<KXHomePage*>(m_home->topmostView())) page->refreshMemberNotice(&record);
}

void KXHomeBackgroundAdapter::addSearchPageWithFont(const KXFontBaseModelPtr& font) {
    auto* page = new KXHomeSearchView(m_home);
    page->setDelegate(this);
    // Without a catalogue list the search page falls back to tab type 1.
    page->setTabTypeNum(m_home->rightListview() ? m_home->rightListview()->tabTypeNum() : 1);
    Layout::anchor(page).left(KXHomeViewController::kColumnWidth).top(0).bottom(0).right(0);
    page->show();
    page->raise();
    // The font is handed over last, once the page has its delegate, tab type and anchors and is
    // shown.
    page->setWebFontModel(font);
}

void KXHomeBackgroundAdapter::refreshCurrentPageFromWebsite() {
    m_home->refreshCurrentPage(true, true);
}

void KXHomeBackgroundAdapter::haveNewRecommentData() {
    KXHomeWindowHooks& hooks = KXHomeWindowHooks::shared();
    // An unset hook makes this a no-op; a set one may be passed a null list.
    if (hooks.haveNewRecommentData) hooks.haveNewRecommentData(m_home->rightListview());
}

void KXHomeBackgroundAdapter::loginClick() {
    m_home->loginClick();
}

void KXHomeBackgroundAdapter::logoutBussiness() {
    m_home->logoutBussiness();
}

void KXHomeBackgroundAdapter::openSettingViewShowWebFontsList() {
    m_home->openSettingViewShowWebFontsList();
}

void KXHomeBackgroundAdapter::checkUserTrialActivity() {
    m_home->checkUserTrialActivity();
}

void KXHomeBackgroundAdapter::userTrialActivityBtnClick() {
    m_home->userTrialActivityBtnClick();
}

void KXHomeBackgroundAdapter::checkVipAvatarState() {
    m_home->checkVipAvatarState();
}

void KXHomeBackgroundAdapter::showAppUpdateWindow() {
    m_home->showAppUpdateWindow();
}

void KXHomeBackgroundAdapter::memberButtonClicked() {
    m_home->KXMemberListViewOpenMemberClick();
}
