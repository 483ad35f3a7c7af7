// The pages with a real web view, against pages the stand-in serves: the QQ
// login page (which pages may sign in, and only once) and the new-user
// agreement page (count-down, agree, decline).

#include "Login/KXLoginQQView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXRegisterAgreementWC.h"
#include "Login/LoginTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Images/KXShownPicture.h"
#include "standin/StandinServer.h"
#include "standin/StandinSignIn.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

class WebPagesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Root in a container: Chromium's sandbox cannot start there.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    }
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        UserDefaults::standard().setValue(
            KXDefaultsKey::qqloginUrl, StandinSignIn::pageUrl(standin.server(), StandinSignIn::kQQLoginPage));
    }

    // The checks of finished loads until one of url is seen.
    static bool waitForCheckOf(QSignalSpy& spy, const QString& urlEnd, bool* signedIn = nullptr) {
        return waitUntil(
            [&] {
                for (const QList<QVariant>& args : spy)
                    if (args.at(0).toUrl().toString().endsWith(urlEnd)) {
                        if (signedIn) *signedIn = args.at(1).toBool();
                        return true;
                    }
                return false;
            },
            30000);
    }

    ScopedStandin standin;
    HomeNotificationRecorder home;
};

TEST_F(WebPagesTest, TheQQFlowSignsInOnceFromTheFinalPage) {
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(false);
    auto* window = new KXLoginWindowController(0);
    window->show();
    QPointer<KXLoginWindowController> guard(window);
    window->contentViewController()->qqLogin();
    auto* qq = window->findChild<KXLoginQQView*>();
    ASSERT_NE(qq, nullptr);
    EXPECT_EQ(qq->geometry(), QRect(0, 0, 830, 630));
    QSignalSpy checks(qq, &KXLoginQQView::pageChecked);
    ASSERT_TRUE(waitUntil([&] { return window->size() == QSize(830, 630); }));

    // The first page carries no attribute: nothing happens there.
    bool signedIn = true;
    ASSERT_TRUE(waitForCheckOf(checks, StandinSignIn::kQQLoginPage, &signedIn));
    EXPECT_FALSE(signedIn);
    EXPECT_EQ(home.loginMessages(), 0);

    qq->webView()->page()->runJavaScript("document.getElementById('authorize').click()");
    ASSERT_TRUE(waitForCheckOf(checks, StandinSignIn::kQQDonePage, &signedIn));
    EXPECT_TRUE(signedIn);
    ASSERT_EQ(home.loginMessages(), 1);
    EXPECT_EQ(home.posts.last().value("loginMessage").toMap().value("token"), "standin-login-token-10086");
    EXPECT_TRUE(KXUserCenterConfig::sharedKXUserCenterConfig().isAutologin());
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the window is ordered out";
}

TEST_F(WebPagesTest, LoginDataFromAnotherHostIsRefusedAndOnlyTheFirstSignInCounts) {
    QWidget host;
    host.resize(830, 630);
    host.show();
    auto* qq = new KXLoginQQView(&host);
    QSignalSpy checks(qq, &KXLoginQQView::pageChecked);
    ASSERT_TRUE(waitForCheckOf(checks, StandinSignIn::kQQLoginPage));

    // The same page under another host name of the same server.
    QString other = StandinSignIn::pageUrl(standin.server(), StandinSignIn::kQQDonePage);
    other.replace("127.0.0.1", "localhost");

    checks.clear();
    qq->webView()->load(QUrl(other));
    bool signedIn = true;
    ASSERT_TRUE(waitForCheckOf(checks, StandinSignIn::kQQDonePage, &signedIn));
    EXPECT_FALSE(signedIn);
    EXPECT_EQ(home.loginMessages(), 0);

    // From the right host it signs in; a reload of that page does not sign in again.
    checks.clear();
    qq->webView()->load(QUrl(StandinSignIn::pageUrl(standin.server(), StandinSignIn::kQQDonePage)));
    ASSERT_TRUE(waitForCheckOf(checks, StandinSignIn::kQQDonePage, &signedIn));
    EXPECT_TRUE(signedIn);
    EXPECT_EQ(home.loginMessages(), 1);
    ASSERT_NE(qq->webView(), nullptr);
    QSignalSpy loaded(qq->webView(), &QWebEngineView::loadFinished);
    qq->webView()->reload();
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 30000)) << "the page was loaded again";
    // A script of ours run on the page now answers after a check the program
    // would have run at that load; then what a sign-in sends would have come.
    bool ran = false;
    qq->webView()->page()->runJavaScript(QStringLiteral("0"), [&](const QVariant&) { ran = true; });
    ASSERT_TRUE(waitUntil([&] { return ran; }, 30000)) << "the page ran no script";
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();
    EXPECT_EQ(home.loginMessages(), 1);
}

TEST_F(WebPagesTest, AForeignPageTheServiceAnswerNamesCannotSignIn) {
    // Another site on another loopback address, named by the start-up data as
    // the QQ login page, carrying a forged sign-in.
    StandinServer foreign;
    ASSERT_TRUE(foreign.start(0, QStringLiteral("127.0.0.2")));
    StandinDownload forged;
    forged.contentType = "text/html; charset=utf-8";
    forged.data = QByteArray(R"(<!doctype html><html><body PersonLoginData='{"uid": 66666, )"
                             R"("token": "foreign-origin-forged-token"}'><p>登录成功</p></body></html>)");
    foreign.addDownload(QStringLiteral("web/forged.html"), forged);
    UserDefaults::standard().setValue(KXDefaultsKey::qqloginUrl,
                                      StandinSignIn::pageUrl(foreign, QStringLiteral("web/forged.html")));
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(false);

    auto* window = new KXLoginWindowController(0);
    QPointer<KXLoginWindowController> guard(window);
    window->show();
    window->contentViewController()->qqLogin();
    auto* qq = window->findChild<KXLoginQQView*>();
    ASSERT_NE(qq, nullptr);
    QSignalSpy checks(qq, &KXLoginQQView::pageChecked);
    bool signedIn = true;
    ASSERT_TRUE(waitForCheckOf(checks, QStringLiteral("web/forged.html"), &signedIn));
    EXPECT_FALSE(signedIn);
    EXPECT_EQ(home.loginMessages(), 0);
    EXPECT_FALSE(KXUserCenterConfig::sharedKXUserCenterConfig().isAutologin());
    EXPECT_FALSE(guard.isNull()) << "the window stays open on the page";
    delete guard.data();
}

TEST_F(WebPagesTest, TheQQPageGoingWhileItReadsItsPageEndsCleanly) {
    QWidget host;
    host.resize(830, 630);
    host.show();
    auto* qq = new KXLoginQQView(&host);
    QPointer<KXLoginQQView> guard(qq);
    // Right after a load, while the page's sign-in data is being read.
    QObject::connect(qq->webView(), &QWebEngineView::loadFinished, &host,
                     [&] { QTimer::singleShot(0, &host, [&] { delete guard.data(); }); });
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }, 30000));
    // The view and its page are gone, and with them the answer of the page's
    // check (its callback holds the view only weakly): what came of it before
    // would have reached the service by a request answered now.
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();
    EXPECT_EQ(home.loginMessages(), 0);
}

TEST_F(WebPagesTest, TheWebQRPageShowsTheCodeAfterItsRedirectAndSignsInOnce) {
    const QString codeUrl = StandinSignIn::pageUrl(standin.server(), StandinSignIn::kWechatWebCode);
    UserDefaults::standard().setValue(
        KXDefaultsKey::wechatloginUrl,
        StandinSignIn::pageUrl(standin.server(), StandinSignIn::kWechatWebLogin));
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(false);
    StandinSignIn::setConfirmAfterPolls(standin.server(), 1000);  // the QR poll beside it stays unconfirmed
    auto* window = new KXLoginWindowController(0);
    QPointer<KXLoginWindowController> guard(window);
    window->show();
    KXLoginViewController* login = window->contentViewController();
    QSignalSpy codes(login, &KXLoginViewController::webCodeChecked);
    QSignalSpy pages(login, &KXLoginViewController::webPageChecked);
    login->loadWebview();
    ASSERT_NE(login->webView(), nullptr);
    EXPECT_EQ(login->webView()->size(), QSize(830, 630));
    EXPECT_FALSE(login->webView()->isVisible()) << "the web view is in no window";

    // A cold web engine may take longer than the looks to show the first page:
    // once it is in, the address is opened again and redirects again.
    auto loadedCodePage = [&] {
        return std::any_of(pages.begin(), pages.end(), [](const QList<QVariant>& args) {
            return args.at(0).toUrl().toString().endsWith(StandinSignIn::kWechatWebCodePage);
        });
    };
    ASSERT_TRUE(waitUntil(loadedCodePage, 30000));
    ASSERT_TRUE(waitUntil([&] { return codes.count() >= 2; }));
    // The page is looked at twice, at fixed times after the redirect: on a busy
    // machine it may not be in by the second look yet. Opened again until a look finds it.
    bool found = false;
    for (int round = 0; round < 10 && !found; ++round) {
        codes.clear();
        pages.clear();
        login->webView()->load(
            QUrl(StandinSignIn::pageUrl(standin.server(), StandinSignIn::kWechatWebLogin)));
        ASSERT_TRUE(waitUntil([&] { return codes.count() >= 2; }, 30000));
        // The code comes from the service's own host.
        for (const QList<QVariant>& args : std::as_const(codes))
            if (!args.at(1).toUrl().isEmpty()) EXPECT_EQ(args.at(1).toUrl().toString(), codeUrl);
        found = codes.last().at(1).toUrl().toString() == codeUrl;
    }
    ASSERT_TRUE(found) << "no look after a redirect found the code";
    ASSERT_TRUE(waitUntil([&] {
        // The view holds the picture shaped once to its own pixels.
        const QPixmap code = ImageLoader::sharedLoader().cachedImage(QUrl(codeUrl));
        const QPixmap shown = login->imgView()->pixmap();
        return !code.isNull() && !shown.isNull() &&
               shown.toImage() ==
                   KXShownPicture::shaped(code, shown.size(), KXShownPicture::Shape::Stretch).toImage();
    })) << "the page's own picture is shown in the code view";
    EXPECT_EQ(home.loginMessages(), 0) << "the code page carries no sign-in";

    login->webView()->page()->runJavaScript("document.getElementById('confirm').click()");
    bool signedIn = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QList<QVariant>& args : std::as_const(pages))
                if (args.at(0).toUrl().toString().endsWith(StandinSignIn::kWechatWebDonePage))
                    return (signedIn = args.at(1).toBool()), true;
            return false;
        },
        30000));
    EXPECT_TRUE(signedIn);
    ASSERT_EQ(home.loginMessages(), 1);
    EXPECT_EQ(home.posts.last().value("loginMessage").toMap().value("token"), StandinSignIn::kFirstToken);
    EXPECT_TRUE(KXUserCenterConfig::sharedKXUserCenterConfig().isAutologin());
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the window is ordered out";
}

TEST_F(WebPagesTest, TheWebQRPageOfAnotherHostIsNotHeard) {
    // The same pages under another host name of the same server.
    auto foreign = [&](const QString& name) {
        return StandinSignIn::pageUrl(standin.server(), name).replace("127.0.0.1", "localhost");
    };
    UserDefaults::standard().setValue(KXDefaultsKey::wechatloginUrl, foreign(StandinSignIn::kWechatWebLogin));
    StandinSignIn::setConfirmAfterPolls(standin.server(), 1000);
    auto* window = new KXLoginWindowController(0);
    QPointer<KXLoginWindowController> guard(window);
    window->show();
    KXLoginViewController* login = window->contentViewController();
    QSignalSpy codes(login, &KXLoginViewController::webCodeChecked);
    QSignalSpy pages(login, &KXLoginViewController::webPageChecked);
    login->loadWebview();
    // Once the engine is warm, the looks after a redirect see the page itself.
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(pages.begin(), pages.end(), [](const QList<QVariant>& args) {
                return args.at(0).toUrl().toString().endsWith(StandinSignIn::kWechatWebCodePage);
            });
        },
        30000));
    ASSERT_TRUE(waitUntil([&] { return codes.count() >= 2; }));
    codes.clear();
    login->webView()->load(QUrl(foreign(StandinSignIn::kWechatWebLogin)));
    ASSERT_TRUE(waitUntil([&] { return codes.count() >= 2; }, 30000));
    EXPECT_TRUE(codes.last().at(0).toUrl().toString().endsWith(StandinSignIn::kWechatWebCodePage));
    for (const QList<QVariant>& args : std::as_const(codes)) EXPECT_TRUE(args.at(1).toUrl().isEmpty());

    pages.clear();
    login->webView()->load(QUrl(foreign(StandinSignIn::kWechatWebDonePage)));
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(pages.begin(), pages.end(), [](const QList<QVariant>& args) {
                return args.at(0).toUrl().toString().endsWith(StandinSignIn::kWechatWebDonePage);
            });
        },
        30000));
    for (const QList<QVariant>& args : std::as_const(pages)) EXPECT_FALSE(args.at(1).toBool());
    EXPECT_EQ(home.loginMessages(), 0);
    EXPECT_FALSE(guard.isNull()) << "the window stays open";
    delete guard.data();
}

TEST_F(WebPagesTest, TheAgreementUnlocksAfterFiveSecondsAndAgreeingClaimsTheTrial) {
    FakeLoginScheduler scheduler;
    UserDefaults::standard().setValue(
        KXDefaultsKey::register_agree_url,
        StandinSignIn::pageUrl(standin.server(), StandinSignIn::kAgreementPage));
    QStringList order;
    KXNotificationCenter::defaultCenter().addObserver(
        "agreementClick", static_cast<const void*>(this), [&](const KXNotification& n) {
            order << "agreementClick:" + n.userInfo.value("isAgree").toString();
        });
    KXNotificationCenter::defaultCenter().addObserver(
        KXHomeNotification::name, static_cast<const void*>(this), [&](const KXNotification& n) {
            EXPECT_FALSE(n.userInfo.contains("loginMessage"));
            order << "newUser:" + n.userInfo.value("newUser").toString();
        });
    QWidget covered;
    covered.resize(800, 600);
    auto* mask = new QWidget(&covered);
    QPointer<QWidget> maskGuard(mask);

    KXRegisterAgreementWC window;
    window.setMaskView(mask);
    window.show();
    KXRegisterAgreementVC* page = window.contentViewController();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->bgView()->geometry().top(), 172);
    EXPECT_EQ(page->sureBtn()->title(), "同意(05s)");
    EXPECT_FALSE(page->sureBtn()->isEnabled());
    scheduler.advance(4000);
    EXPECT_EQ(page->sureBtn()->title(), "同意(01s)");
    scheduler.advance(1000);
    EXPECT_EQ(page->sureBtn()->title(), "同意");
    EXPECT_TRUE(page->sureBtn()->isEnabled());

    // The agreement shown, day and night (its colours are its own).
    QSignalSpy loaded(page->webView(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(20000));
    testing_support::spin(500);
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        const QImage shot(testing_support::grabToPng(
            &window, day ? "KXRegisterAgreement-day" : "KXRegisterAgreement-night"));
        const qreal s = shot.width() / qreal(window.width());
        const QPoint sure = page->sureBtn()->mapTo(&window, QPoint(8, 8));
        EXPECT_EQ(QColor(shot.pixel(int(sure.x() * s), int(sure.y() * s))), QColor(151, 125, 98));
        const QPoint panel = page->bgView()->mapTo(&window, QPoint(8, 8));
        EXPECT_EQ(QColor(shot.pixel(int(panel.x() * s), int(panel.y() * s))), QColor(Qt::white));
    }
    KXThemeManager::themeManager().setIsNight(true);
    standin->scriptAnswer("userTrial", StandinReply::delayed(300));
    page->sureBtnClick();
    EXPECT_FALSE(window.isVisible()) << "ordered out before the service answers";
    EXPECT_FALSE(maskGuard.isNull()) << "the mask stays until the answer";
    ASSERT_TRUE(waitUntil([&] { return maskGuard.isNull(); }));
    EXPECT_EQ(order, (QStringList{"agreementClick:1", "newUser:1"}));
    KXNotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

TEST_F(WebPagesTest, DecliningTheAgreementAsksNothing) {
    QStringList got;
    KXNotificationCenter::defaultCenter().addObserver(
        "agreementClick", static_cast<const void*>(this),
        [&](const KXNotification& n) { got << n.userInfo.value("isAgree").toString(); });
    QWidget covered;
    auto* mask = new QWidget(&covered);
    QPointer<QWidget> maskGuard(mask);
    KXRegisterAgreementWC window;
    window.setMaskView(mask);
    window.show();
    window.contentViewController()->disagreeBtnclick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(maskGuard.isNull());
    EXPECT_EQ(got, QStringList{"0"});
    EXPECT_FALSE(window.isVisible());
    testing_support::requestsSentSoFarAnswered();  // a trial asked for would have reached the service
    EXPECT_TRUE(standin->requests("userTrial").isEmpty());
    KXNotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

}  // namespace
