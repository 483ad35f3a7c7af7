/*
 * Carries out what the website asked of the application. webBrowserhandel takes a pending code
 * from the global data and runs one of five handlers, which act on the window through the host.
 * Two of them put a question sheet over the home view, one looks a font up in the local catalogue,
 * one refreshes the lists and one signs in again before opening the member fonts. Much of the work
 * finishes later, so sheet callbacks check that this object still exists and font lookups carry a
 * number that exposes outdated answers.
 */
#include "Home/HomeBackground/KXHomeWebsiteHandover.h"

#include "Home/HomeBackground/KXHomeBackgroundScheduler.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXSortingData.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QPointer>
#include <QWidget>

namespace {

// Fetched at each use rather than stored, so a scheduler replaced in the meantime takes effect
// with the next delay.
KXHomeBackgroundScheduler& scheduler() {
    return KXHomeBackgroundScheduler::current();
}

}  // namespace

KXHomeWebsiteHandover::KXHomeWebsiteHandover(KXHomeBackgroundHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_bussinessR(std::make_unique<KXHTTPBUSINESS>(this)) {}

KXHomeWebsiteHandover::~KXHomeWebsiteHandover() = default;

void KXHomeWebsiteHandover::testAppFrom() {
    QWidget* view = m_host.homeView();
    MLHudAlert::alertWithWindow(view ? view->window() : nullptr, MLHudAlert::Info,
                                AppConfig::string(QStringLiteral("From")));
}

void KXHomeWebsiteHandover::webBrowserhandel() {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    const quint64 kind = global.browserType();
    // Consumed before the handler runs, so a handler that opens further work never sees it again.
    global.setBrowserType(0);
    switch (kind) {
        case 1:
            webBrowserNologin();
            break;
        case 2:
            webBrowserOtherUser();
            break;
        case 3:
            webBrowserUseFont();
            break;
        case 4:
            webBrowserRefreshList();
            break;
        case 5:
            webBrowserOpenMemberFontList();
            break;
        // Code 0, left behind by the previous call, ends here, so a second call without a new
        // request does nothing.
        default:
            break;
    }
}

void KXHomeWebsiteHandover::showSheet(QWidget* sheet) {
    // One question at a time: a newer link's question replaces the older one.
    if (m_sheet) m_sheet->deleteLater();
    m_sheet = sheet;
    Layout::pinEdges(sheet);
    // A child added to a parent that is already visible stays hidden until shown; raising it puts
    // it above its sibling pages.
    sheet->show();
    sheet->raise();
}

void KXHomeWebsiteHandover::webBrowserNologin() {
    QWidget* view = m_host.homeView();
    if (!view) return;
    auto* sheet = new KXBaseAlertCheckView(QStringLiteral("还未登录"), QStringLiteral("请登录"),
                                           QStringLiteral("登录"), false, view);
    showSheet(sheet);
    // The sheet belongs to the home view, not to this object, and may outlive it, hence the
    // guarded pointer.
    QPointer<KXHomeWebsiteHandover> self(this);
    sheet->returnBlock = [self](bool) {
        if (self) self->m_host.loginClick();
    };
}

void KXHomeWebsiteHandover::webBrowserOtherUser() {
    QWidget* view = m_host.homeView();
    if (!view) return;
    auto* sheet = new KXBaseAlertChooseView(
        QStringLiteral("您当前登录的账号与青禾字库官网登录的账号不一致，是否切换账号"), QString(),
        QStringLiteral("暂不切换"), QStringLiteral("立即切换"), view);
    showSheet(sheet);
    QPointer<KXHomeWebsiteHandover> self(this);
    sheet->isSureBlock = [self](bool switchNow) {
        if (!self) return;
        // Switching ends with the log-out; the held-back checks below run only when the user keeps
        // the current account.
        if (switchNow) {
            self->m_host.logoutBussiness();
            return;
        }
        // The start-up checks the pending hand-over held back.
        self->m_host.checkUserTrialActivity();
        self->m_host.userTrialActivityBtnClick();
        if (self->m_startRefreshTime) self->m_startRefreshTime();
    };
}

void KXHomeWebsiteHandover::webBrowserUseFont() {
    user().setIsRefreshWebFontList(true);
    KXSortingData().getFontListSQL([](const QString&) {});
    // Read here and captured as text, so the background search does not touch the global data,
    // which a newer link may change.
    const QString idText = QString::number(KXGlobalDataBase::sharedKXGlobalDataBase().webBrowserFontid());
    // Numbers this search so that only the latest one acts. If this call gets 5 and a newer link
    // raises m_lookup to 6, the answer carrying 5 is dropped on arrival.
    const int lookup = ++m_lookup;
    // The catalogue read waits for its database: off the main thread.
    auto back = Dispatch::bound(this, [this, lookup, idText](const KXFontBaseModelPtr& font) {
        if (lookup != m_lookup) return;
        if (font) {
            showFoundFont(font);
            return;
        }
        // The local catalogue is older than the website.
        KXLogInfo(QStringLiteral(">>>>>>>>>本地数据不存在字体:%1，开始更新数据库>>>>>>>>>").arg(idText));
        KXCatalogueDataUpdate::shared().setUPINITData();
    });
    Dispatch::async(Dispatch::Priority::Default, [idText, back] {
        // Ends up as the last font of the last entry that has any: entries holding A and B,
        // nothing, then C give C. It stays null when nothing matches, which sends the callback to
        // the catalogue update.
        KXFontBaseModelPtr last;
        for (const KXFontEntry& entry : KXFilterData().fontDataWithFontID(idText))
            if (!entry.fonts.empty()) last = entry.fonts.back();
        back(last);
    });
}

void KXHomeWebsiteHandover::showFoundFont(const KXFontBaseModelPtr& font) {
    if (user().islogin()) m_host.openSettingViewShowWebFontsList();
    const int code = m_host.currentPageCode();
    const KXHomeTopPage top = m_host.topmostPage();
    // The page is removed only when the page code and the topmost page agree. Code 21 with the
    // cart on top, for example, leaves the cart where it is.
    if ((code == 21 && top == KXHomeTopPage::PersonalCenter) ||
        (code == 20 && top == KXHomeTopPage::Settings))
        m_host.removeTopmostPage();
    // Waits one second after the page removal; the delay is dropped if this object is destroyed
    // first.
    scheduler().after(this, 1000, [this, font] { m_host.addSearchPageWithFont(font); });
}

void KXHomeWebsiteHandover::webBrowserRefreshList() {
    user().setIsRefreshWebFontList(true);
    m_host.refreshCurrentPageFromWebsite();
    // The steps do not run in the order written: the page refresh and the setting switch happen at
    // once, the search view notification after two seconds and this download after three.
    scheduler().after(this, 3000, [this] { downloadWebFontsList(); });
    m_host.openSettingViewShowWebFontsList();
    scheduler().after(this, 2000, [] { KXNotificationCenter::defaultCenter().post(kRefreshSearchView); });
}

void KXHomeWebsiteHandover::webBrowserOpenMemberFontList() {
    // Empty name and password: the stored token signs the user in again.
    m_bussinessR->LoginWithName(
        QString(), QString(),
        [this](const QVariantMap& answer) {
            // The member fonts entry is selected before the result is checked, and in the failure
            // callback too, so the page opens whether or not the sign-in works.
            m_host.selectNavigationEntry(KXHomeBackgroundHost::kMemberFontsEntry);
            // An answer without an errcode counts as -1 and so as a failure, leaving the stored
            // user data untouched.
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
            user().setUpUserconfigWithInfo(answer.value(QStringLiteral("quorvel_data")));
            m_host.checkUserTrialActivity();
            m_host.checkVipAvatarState();
        },
        [this](const KXHTTPError&) {
            m_host.selectNavigationEntry(KXHomeBackgroundHost::kMemberFontsEntry);
        });
}

QStringList KXHomeWebsiteHandover::webFontIdsToDownload(const QString& recommendFont,
                                                        const QStringList& webActive) {
    // Recommended fonts come first, then the web-activated ones. "3,,8" with web fonts 8 and 9
    // gives 3, 8, 8, 9: empty parts are skipped, repeated ids are kept.
    QStringList ids;
    if (!recommendFont.isEmpty()) ids = recommendFont.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The limit covers the web-activated fonts alone, keeping the first ones; recommended fonts
    // are all taken.
    ids += webActive.size() > kMaxWebActiveDownloads ? webActive.mid(0, kMaxWebActiveDownloads) : webActive;
    return ids;
}

void KXHomeWebsiteHandover::downloadWebFontsList() {
    // Checked when the delay fires, since the user may have logged out since the refresh was
    // requested.
    if (!user().islogin()) return;
    const QStringList ids = webFontIdsToDownload(
        KXRefreshDataCore::sharedKXRefreshDataCore().recommend_font(), user().webActiveFontList());
    // A downloader that has been set takes the place of KXFontsCore and receives the same ids.
    if (m_downloader)
        m_downloader(ids);
    else
        KXFontsCore::sharedKXFontsCore().downloadFontsWithFontIds(ids, {}, {});
}
