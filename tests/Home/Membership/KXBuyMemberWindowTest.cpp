// The purchase window against pages the stand-in serves: the script bridge,
// which pages it hears, the user agent, the script panels, the window's
// single instance and every way of closing it.

#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomePagesSetup.h"
#include "Home/Membership/KXBuyMemberViewController.h"
#include "Home/Membership/KXBuyMemberWindowController.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "MembershipTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/ChildTest.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace {

const QByteArray kBuyPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>buy</title></head>
<body style="margin:0;background:#fff6ea;font-family:sans-serif">
<div style="height:120px;background:#ee5454;color:white;font-size:28px;padding:30px">开通会员</div>
<p style="padding:20px">个人版会员 ¥ 198 / 年</p></body></html>)";

// A page that posts to the bridge as it goes away, through the shim and,
// where its own scripts reach a web channel, straight onto it.
QByteArray leavingPage(const QString& title) {
    return QStringLiteral(R"(<!doctype html><html><head><meta charset="utf-8"><title>%1</title>
<script>
function post(body) {
    window.webkit.messageHandlers.MacNativeMethod.postMessage(body);
    if (typeof qt !== 'undefined' && qt.webChannelTransport)
        qt.webChannelTransport.send(JSON.stringify(
            {type: 6, object: 'MacNativeMethod', method: 'postMessage', args: [body], id: 1}));
}
window.addEventListener('pagehide', function() {
    post('AgreeMemberAgreement');
    post('MemberPayed');
    post('url:https://leaving.example/');
});
</script></head><body>%1</body></html>)")
        .arg(title)
        .toUtf8();
}

class BuyMemberWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { allowWebEngineAsRoot(); }
    void SetUp() override {
        signOutAsTheProgramDoes();
        ASSERT_TRUE(standin.isRunning());
        StandinDownload page;
        page.data = kBuyPage;
        page.contentType = "text/html; charset=utf-8";
        standin->addDownload(QStringLiteral("buymember.html"), page);
        UserDefaults::standard().setValue(KXDefaultsKey::appVersion, QStringLiteral("3.2.0"));
    }
    void TearDown() override {
        closePurchaseWindows();
        signOutAsTheProgramDoes();  // ends the payment checks the closed windows started
    }

    QString pageUrl() { return standin->downloadUrl(QStringLiteral("buymember.html")); }

    static QVariant runScript(QWebEngineView* view, const QString& script) {
        // The page may answer after this frame ended (its destruction answers every script left).
        struct Answer {
            QVariant result;
            bool done = false;
        };
        auto answer = std::make_shared<Answer>();
        view->page()->runJavaScript(script, [answer](const QVariant& v) {
            answer->result = v;
            answer->done = true;
        });
        waitUntil([&] { return answer->done; }, 30000);
        return answer->result;
    }

    // The objects a page's own client of the web channel is offered, joined by
    // ","; "" when the page has no channel at all.
    static QString bridgeObjectsSeenBy(QWebEngineView* view) {
        runScript(view, R"JS(window.__seen = undefined;
            if (typeof qt === 'undefined' || !qt.webChannelTransport) window.__seen = '';
            else new QWebChannel(qt.webChannelTransport, function(c) {
                window.__seen = Object.keys(c.objects).join(','); });)JS");
        QVariant seen;
        waitUntil([&] { return (seen = runScript(view, "window.__seen")).isValid() && !seen.isNull(); },
                  10000);
        return seen.toString();
    }

    static bool waitForLoad(QWebEngineView* view, const QString& urlEnd) {
        const bool loaded = waitUntil(
            [&] { return view->url().toString().endsWith(urlEnd) && !view->page()->isLoading(); }, 30000);
        if (!loaded)
            ADD_FAILURE() << "at " << view->url().toString().toStdString() << " loading "
                          << view->page()->isLoading();
        return loaded;
    }

    ScopedStandin standin;
};

TEST_F(BuyMemberWindowTest, TheBridgeHearsTheServicePagesAndAnswersEachMessage) {
    PostRecorder posts({QStringLiteral("BuyMemberToMemberPayed"), QStringLiteral("BuyMemberGoMemberPage")});
    BrowserRecorder browser;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIs_agreement(false);

    ASSERT_TRUE(KXMembershipOpeners::openPurchaseWindow(pageUrl(), KXMembershipOpeners::OpeningLog::None));
    KXBuyMemberWindowController* window = KXBuyMemberWindowController::openWindow();
    ASSERT_NE(window, nullptr);
    // Never a second window while one is open.
    EXPECT_FALSE(KXMembershipOpeners::openPurchaseWindow(pageUrl()));
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<KXBuyMemberWindowController*>(w)) ++windows;
    EXPECT_EQ(windows, 1);

    KXBuyMemberViewController* content = window->contentViewController();
    QWebEngineView* view = content->webView();
    EXPECT_EQ(view->geometry(), QRect(0, 26, 940, 650));
    ASSERT_TRUE(waitForLoad(view, QStringLiteral("buymember.html")));
    EXPECT_TRUE(runScript(view, "navigator.userAgent").toString().endsWith("Nimbra/3.2.0"));
    EXPECT_EQ(bridgeObjectsSeenBy(view), QString()) << "the page's own scripts never reach the channel";
    // Script panels answer at once: confirm yes, prompt the empty text.
    EXPECT_EQ(runScript(view, "confirm('buy?')"), QVariant(true));
    EXPECT_EQ(runScript(view, "prompt('name?', 'x')"), QVariant(QString("")));

    QSignalSpy heard(content, &KXBuyMemberViewController::scriptMessageReceived);
    auto send = [&](const QString& bodyLiteral) {
        const qsizetype before = heard.size();
        runScript(
            view,
            QStringLiteral("window.webkit.messageHandlers.MacNativeMethod.postMessage(%1)").arg(bodyLiteral));
        return waitUntil([&] { return heard.size() > before; }, 30000);
    };
    struct Case {
        const char* body;  // a script literal
        int payedPosts;
        QList<QUrl> opened;
    };
    const Case cases[] = {
        {.body = "'MemberPayed'", .payedPosts = 1, .opened = {}},
        {.body = "'memberpayed'", .payedPosts = 0, .opened = {}},  // a link without a host: nothing
        {.body = "'url:'", .payedPosts = 0, .opened = {}},         // 4 characters: ignored
        {.body = "'Payd'", .payedPosts = 0, .opened = {}},
        {.body = "12345678", .payedPosts = 0, .opened = {}},  // not a string
        {.body = "'url:https://a/url:b'", .payedPosts = 0, .opened = {QUrl("https://a/b")}},
        {.body = "'url:file:///etc/passwd'", .payedPosts = 0, .opened = {}},
        {.body = "'url:javascript:alert(1)'", .payedPosts = 0, .opened = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        posts.clear();
        browser.urls.clear();
        ASSERT_TRUE(send(QString::fromLatin1(c.body)));
        EXPECT_TRUE(heard.last().at(1).toBool());
        EXPECT_EQ(posts.count("BuyMemberToMemberPayed"), c.payedPosts);
        EXPECT_EQ(browser.urls, c.opened);
    }
    ASSERT_TRUE(send("'AgreeMemberAgreement'"));
    EXPECT_TRUE(KXUserCenterConfig::sharedKXUserCenterConfig().is_agreement());

    // A link asking for a new window opens in the purchase window itself.
    runScript(view, QStringLiteral("window.open('%1?next=1', '_blank')").arg(pageUrl()));
    ASSERT_TRUE(waitForLoad(view, QStringLiteral("buymember.html?next=1")));
    EXPECT_TRUE(browser.urls.isEmpty());

    // The same page under another host name, on another site, and in a local
    // file: what they post reaches the bridge and is refused.
    QString otherName = pageUrl();
    otherName.replace("127.0.0.1", "localhost");
    StandinServer otherSite;
    ASSERT_TRUE(otherSite.start(0, QStringLiteral("127.0.0.2")));
    StandinDownload otherPage;
    otherPage.data = kBuyPage;
    otherPage.contentType = "text/html; charset=utf-8";
    otherSite.addDownload(QStringLiteral("buymember.html"), otherPage);
    QString file = testing_support::testHome() + "/buy.html";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kBuyPage);
    }
    const QUrl foreignPages[] = {QUrl(otherName),
                                 QUrl(otherSite.downloadUrl(QStringLiteral("buymember.html"))),
                                 QUrl::fromLocalFile(file)};
    for (const QUrl& url : foreignPages) {
        SCOPED_TRACE(url.toString().toStdString());
        posts.clear();
        const qsizetype before = heard.size();
        view->load(url);
        ASSERT_TRUE(waitForLoad(view, url.fileName()));
        EXPECT_EQ(bridgeObjectsSeenBy(view), QString());
        runScript(view, "window.webkit.messageHandlers.MacNativeMethod.postMessage('MemberPayed')");
        ASSERT_TRUE(waitUntil([&] { return heard.size() > before; }, 30000));
        EXPECT_FALSE(heard.last().at(1).toBool());
        EXPECT_EQ(posts.count("BuyMemberToMemberPayed"), 0);
    }

    // "GoMemberPage" closes the window for good: the next opening opens one.
    view->load(QUrl(pageUrl()));
    ASSERT_TRUE(waitForLoad(view, "buymember.html"));
    QPointer<KXBuyMemberWindowController> first(window);
    ASSERT_TRUE(send("'GoMemberPage'"));
    EXPECT_EQ(posts.count("BuyMemberGoMemberPage"), 1);
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_EQ(KXBuyMemberWindowController::openWindow(), nullptr);
    EXPECT_TRUE(KXMembershipOpeners::openPurchaseWindow(pageUrl()));
    KXBuyMemberWindowController* second = KXBuyMemberWindowController::openWindow();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitForLoad(second->contentViewController()->webView(), "buymember.html"));
    testing_support::grabToPng(second, "purchase-window");

    // The close control ends it too.
    QPointer<KXBuyMemberWindowController> secondGuard(second);
    second->contentViewController()->closeBtnClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitUntil([&] { return secondGuard.isNull() || secondGuard->isHidden(); }));
    EXPECT_EQ(KXBuyMemberWindowController::openWindow(), nullptr);
}

// A document is heard only while it is the one shown: neither a page of the
// service nor a page of another site is heard as it goes away (pagehide,
// unload), and the service page shown next is.
TEST_F(BuyMemberWindowTest, APageGoingAwayIsNotHeard) {
    PostRecorder posts({QStringLiteral("BuyMemberToMemberPayed")});
    BrowserRecorder browser;
    KXUserCenterConfig::sharedKXUserCenterConfig().setIs_agreement(false);
    auto html = [](const QByteArray& data) {
        StandinDownload page;
        page.data = data;
        page.contentType = "text/html; charset=utf-8";
        return page;
    };
    standin->addDownload(QStringLiteral("leaving.html"), html(leavingPage("leaving")));
    StandinServer otherSite;
    ASSERT_TRUE(otherSite.start(0, QStringLiteral("127.0.0.2")));
    otherSite.addDownload(QStringLiteral("leaving.html"), html(leavingPage("another site")));

    ASSERT_TRUE(KXMembershipOpeners::openPurchaseWindow(standin->downloadUrl(QStringLiteral("leaving.html")),
                                                        KXMembershipOpeners::OpeningLog::None));
    KXBuyMemberWindowController* window = KXBuyMemberWindowController::openWindow();
    ASSERT_NE(window, nullptr);
    KXBuyMemberViewController* content = window->contentViewController();
    QWebEngineView* view = content->webView();
    QSignalSpy heard(content, &KXBuyMemberViewController::scriptMessageReceived);
    auto arrived = [&](qsizetype count) { return waitUntil([&] { return heard.size() >= count; }, 30000); };
    auto nothingDone = [&] {
        EXPECT_FALSE(KXUserCenterConfig::sharedKXUserCenterConfig().is_agreement());
        EXPECT_EQ(posts.count("BuyMemberToMemberPayed"), 0);
        EXPECT_EQ(browser.urls, QList<QUrl>{QUrl("https://first.example/")});
    };

    // The first page, the service's, is heard while it is shown.
    ASSERT_TRUE(waitForLoad(view, QStringLiteral("leaving.html")));
    runScript(view,
              "window.webkit.messageHandlers.MacNativeMethod.postMessage('url:https://first.example/')");
    ASSERT_TRUE(arrived(1));
    EXPECT_TRUE(heard.last().at(1).toBool());
    EXPECT_EQ(browser.urls, QList<QUrl>{QUrl("https://first.example/")});

    // It goes on to another of its pages, that one to the other site, and the
    // other site's page to a service page; each posts as it goes.
    const QString service = standin->downloadUrl(QStringLiteral("leaving.html"));
    const QString other = otherSite.downloadUrl(QStringLiteral("leaving.html"));
    const struct {
        QString from, to;
    } legs[] = {
        {service, service + "?next"}, {service + "?next", other}, {other, pageUrl() + "?from=leaving"}};
    for (const auto& leg : legs) {
        SCOPED_TRACE(leg.from.toStdString());
        ASSERT_TRUE(waitForLoad(view, leg.from.mid(leg.from.lastIndexOf('/'))));
        const qsizetype before = heard.size();
        runScript(view, QStringLiteral("location.href = '%1'").arg(leg.to));
        ASSERT_TRUE(arrived(before + 3)) << "what the leaving page posted reaches the bridge";
        for (qsizetype i = before; i < heard.size(); ++i) EXPECT_FALSE(heard.at(i).at(1).toBool()) << i;
        nothingDone();
    }

    // The service page reached from the other site is heard.
    ASSERT_TRUE(waitForLoad(view, QStringLiteral("buymember.html?from=leaving")));
    const qsizetype reached = heard.size();
    runScript(view, "window.webkit.messageHandlers.MacNativeMethod.postMessage('MemberPayed')");
    ASSERT_TRUE(arrived(reached + 1));
    EXPECT_TRUE(heard.last().at(1).toBool());
    EXPECT_EQ(posts.count("BuyMemberToMemberPayed"), 1);
}

// The purchase window over the main window as the program composes it,
// opened from the personal centre's membership card.
class PurchaseWindowOverHomeTest : public HomeWindowTest {
  protected:
    static void SetUpTestSuite() { allowWebEngineAsRoot(); }
    void SetUp() override {
        signOutAsTheProgramDoes();
        HomeWindowTest::SetUp();
        KXHomePagesSetup::install();
        StandinDownload page;
        page.data = kBuyPage;
        page.contentType = "text/html; charset=utf-8";
        standin->addDownload(QStringLiteral("buymember.html"), page);
        UserDefaults::standard().setValue(KXDefaultsKey::vqk_user_buy,
                                          standin->downloadUrl(QStringLiteral("buymember.html")));
    }
    void TearDown() override {
        closePurchaseWindows();
        signOutAsTheProgramDoes();  // ends the payment checks the closed windows started
        HomeWindowTest::TearDown();
    }
};

TEST_F(PurchaseWindowOverHomeTest, EveryWayOfClosingRemovesTheCoverAndChecksForAPurchase) {
    // The types of the stand-in's user: the purchase checks find no change to announce.
    signIn(KXUserCenterConfig::Member);
    homeUser().setSecondary_vip_type(KXUserCenterConfig::NoMembership);
    makeHome();
    home->avatarClick();
    QPointer<KXPersonalCenterMyView> centre = qobject_cast<KXPersonalCenterMyView*>(home->topmostView());

    enum class Way { CloseControl, WindowManager, Freed };
    for (Way way : {Way::CloseControl, Way::WindowManager, Way::Freed}) {
        SCOPED_TRACE(int(way));
        ASSERT_TRUE(centre);
        centre->leftVipButtonClick();
        QPointer<KXBuyMemberWindowController> window = KXBuyMemberWindowController::openWindow();
        ASSERT_TRUE(window);
        QPointer<QWidget> cover = home->findChild<QWidget*>(QStringLiteral("KXLayerMaskView"));
        ASSERT_TRUE(cover);
        EXPECT_TRUE(cover->isVisible());
        standin->clearRequests();

        if (way == Way::CloseControl)
            QTest::mouseClick(window->contentViewController()->closeBtn(), Qt::LeftButton);
        if (way == Way::WindowManager) window->close();  // Alt+F4, the title bar's close
        if (way == Way::Freed) delete window.data();

        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull() && cover.isNull();
        }));
        EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("KXLayerMaskView")), nullptr);
        // The purchase check signs in again with the stored token.
        EXPECT_TRUE(waitUntil([&] { return !standin->requests(QStringLiteral("login")).isEmpty(); }));
        EXPECT_EQ(KXBuyMemberWindowController::openWindow(), nullptr);
    }
}

// A web engine that cannot start (its helper program is missing) would end the
// program: the window says the page cannot open instead, and still closes.
// Whether the engine can start is settled once in a process, at its first page,
// so the window opens in a program of its own whose helper is missing.
TEST(BuyMemberWindowWithoutEngine, TheWindowSaysThePageCannotOpen) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QTWEBENGINE_PROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    child.setProcessEnvironment(environment);
    testing_support::startAlone(child, "BuyMemberWindowWithoutEngine.DISABLED_InAProgramWithoutTheHelper");
    testing_support::expectPassedAlone(child, 60000);
}

// Run by the test above.
TEST(BuyMemberWindowWithoutEngine, DISABLED_InAProgramWithoutTheHelper) {
    ASSERT_EQ(qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH"), "/nonexistent/QtWebEngineProcess");
    ASSERT_TRUE(KXMembershipOpeners::openPurchaseWindow("http://127.0.0.1:9/buy",
                                                        KXMembershipOpeners::OpeningLog::None));
    KXBuyMemberWindowController* window = KXBuyMemberWindowController::openWindow();
    ASSERT_NE(window, nullptr);
    KXBuyMemberViewController* content = window->contentViewController();
    EXPECT_EQ(content->webView(), nullptr);
    auto* message = content->findChild<QLabel*>("KXWebEngineFailure");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "页面无法打开，请稍后重试");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->geometry(),
              QRect(0, KXBuyMemberViewController::kStripHeight, KXBuyMemberViewController::kWebWidth,
                    KXBuyMemberViewController::kWebHeight));
    const QImage shot = testing_support::screenshot(window, "purchase-window-without-engine");
    EXPECT_TRUE(pixelIs(shot, {20, 200}, Qt::white));

    QPointer<KXBuyMemberWindowController> guard(window);
    content->closeBtnClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || guard->isHidden(); }));
}

}  // namespace
