#pragma once
// Shared by the membership tests: a recorder of named notifications, a
// recorder of the addresses handed to the browser, the web engine's settings
// for running as root under the offscreen platform, and the purchase windows
// the program opened.

#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/Membership/KXBuyMemberWindowController.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "UserCenter/KXUserCenterScheduler.h"
#include "standin/StandinServer.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// Every post of the given names while it lives, in order.
class PostRecorder {
  public:
    explicit PostRecorder(const QStringList& names) {
        for (const QString& name : names)
            KXNotificationCenter::defaultCenter().addObserver(name, static_cast<const void*>(this),
                                                              [this](const KXNotification& n) {
                                                                  posts.append({n.name, n.userInfo});
                                                              });
    }
    ~PostRecorder() { KXNotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
    PostRecorder(const PostRecorder&) = delete;
    PostRecorder& operator=(const PostRecorder&) = delete;

    QStringList names() const {
        QStringList out;
        for (const auto& p : posts) out << p.first;
        return out;
    }
    int count(const QString& name) const { return int(names().count(name)); }
    void clear() { posts.clear(); }

    QList<QPair<QString, QVariantMap>> posts;
};

// The addresses the program asks the browser to open.
class BrowserRecorder {
  public:
    BrowserRecorder() : m_saved(KXHomeWindowHooks::shared().openURL) {
        KXHomeWindowHooks::shared().openURL = [this](const QUrl& url) {
            urls.append(url);
            return true;
        };
    }
    ~BrowserRecorder() { KXHomeWindowHooks::shared().openURL = m_saved; }
    QList<QUrl> urls;

  private:
    decltype(KXHomeWindowHooks::openURL) m_saved;
};

inline void allowWebEngineAsRoot() {
    // Chromium's sandbox cannot start as root in a container.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    // Software drawing, so that a grab of the window shows the page.
    qputenv("QT_QUICK_BACKEND", "software");
}

// Serves a purchase page on the stand-in and returns its address, so that a
// purchase window opened in a test loads it instead of the service's.
inline QString servePurchasePage(StandinServer& standin) {
    StandinDownload page;
    page.data = "<!doctype html><html><body style='background:#fff6ea'>开通会员</body></html>";
    page.contentType = "text/html; charset=utf-8";
    standin.addDownload(QStringLiteral("buymember.html"), page);
    return standin.downloadUrl(QStringLiteral("buymember.html"));
}

// The purchase windows shown now.
inline QList<KXBuyMemberWindowController*> purchaseWindows() {
    QList<KXBuyMemberWindowController*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<KXBuyMemberWindowController*>(w); p && p->isVisible()) windows << p;
    return windows;
}

// Frees every purchase window (its page ends as when the user closes it), and
// stops the purchase checks a closing starts, whose refreshes every 20 seconds
// would otherwise reach the tests that follow.
inline void closePurchaseWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<KXBuyMemberWindowController*>(w)) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KXUserCenterScheduler::currentShared()->cancelTask(KXUserCenterTimer::freshPayState);
}

// Where each test begins: signed out as the program signs out. The record of an
// account an earlier test of the process signed in, its token and the purchase
// checks a closing started stay otherwise; a check's answer would then apply
// that account in the next test (its purchase page, its agreement, its type).
inline void signOutAsTheProgramDoes() {
    KXUserCenterConfig::sharedKXUserCenterConfig().removeUserInfo();
}

// The addresses of the purchase windows shown now, which are then closed.
inline QStringList takePurchaseWindows() {
    QStringList addresses;
    for (KXBuyMemberWindowController* w : purchaseWindows()) addresses << w->urlString();
    closePurchaseWindows();
    return addresses;
}
