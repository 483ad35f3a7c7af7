/*
 * Tests the one shared banner with a source whose kind, count and login state can be set at will.
 * Each test changes the source, then asks for the banner, refreshes it or clicks it, and looks at
 * geometry, pixels or the three possible effects of a click: a login notification, an order notice
 * and an opened address. Source, observer and address handlers are all shared by the process, so
 * the fixture installs them for one test and takes them back afterwards.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QMainWindow>
#include <QPainter>
#include <QTest>
#include <QUrl>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/SubMark/KXSubMarkUserCenterSource.h"
#include "Widgets/SubMark/KXSubMarkViews.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

// Catches what the program hands to the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    OpenedUrls() {
        // The file and javascript schemes are caught too, so an address that should have been
        // refused is recorded here and not passed to the desktop.
        for (const char* scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Handlers are registered for the whole process, so they have to go with the object they point
    // to.
    ~OpenedUrls() override {
        for (const char* scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
  public Q_SLOTS:
    // Called by name through the string given to setUrlHandler, so it has to stay a slot, and a
    // new name has to be changed in both places.
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// The banner asks these functions again at a refresh or click, so a test can change a field in the
// middle of its run.
struct FakeSource : KXSubMarkSource {
    int kind = 0, coupons = 0;
    bool login = false;
    QList<int> notices;
    int subMarkViewType() const override { return kind; }
    int coupon_num() const override { return coupons; }
    bool islogin() const override { return login; }
    void getMyOriderWithType(int type) override { notices.append(type); }
};

class SubMarkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.setCentralWidget(new QWidget);
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        KXMainWindowRegistry::setMainWindow(&window);
        source = std::make_shared<FakeSource>();
        // Ownership is shared: the banner uses the source while the test keeps its own pointer to
        // change it.
        marks()->setSource(source);
        KXNotificationCenter::defaultCenter().addObserver(QStringLiteral("subMarkViewloginclick"), this,
                                                          [this](const KXNotification&) { ++loginPosts; });
    }
    void TearDown() override {
        // The callback counts in this fixture, so it must not stay registered once the fixture is
        // gone.
        KXNotificationCenter::defaultCenter().removeObserver(this);
        // The banner is the process's: the tests after this one find it with the program's source.
        marks()->setSource(std::make_shared<KXSubMarkUserCenterSource>());
    }

    static KXSubMarkViews* marks() { return KXSubMarkViews::sharedKXSubMarkViews(); }
    // Besides returning the view, this attaches it to the main window registered at the time of
    // the call.
    KXBaseView* banner() {
        KXBaseView* view = nullptr;
        marks()->getNewWordActivtyView([&](KXBaseView* v) { view = v; });
        return view;
    }
    QWidget* content() { return window.centralWidget(); }

    QMainWindow window;
    std::shared_ptr<FakeSource> source;
    OpenedUrls opened;
    int loginPosts = 0;
};

TEST_F(SubMarkTest, CouponHolderGetsTheTicketWithBadgeAndATipWithTheCount) {
    source->kind = 3;
    source->coupons = 5;
    KXBaseView* view = banner();
    EXPECT_EQ(view->parentWidget(), content());
    // Flush with the right edge and 48 above the bottom: left 800 - 113 = 687, top 600 - 48 - 59 =
    // 493.
    EXPECT_EQ(view->geometry(), QRect(800 - 113, 600 - 48 - 59, 113, 59));
    EXPECT_EQ(marks()->pictureName(), QStringLiteral("newworddiscountTicket.gif"));
    EXPECT_TRUE(marks()->badge()->isVisible());
    // The badge is 14 wide and ends 5 before the banner's right edge, so it starts at x = 94.
    EXPECT_EQ(marks()->badge()->geometry(), QRect(113 - 5 - 14, 2, 14, 14));

    marks()->clickButton()->mouseEntered();
    KXBaseView* tip = marks()->existingTipView();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    // Left is 579 and top 427, so the tip ends at 495, overlapping the banner's top edge at 493 by
    // two pixels.
    EXPECT_EQ(tip->geometry(), QRect(800 - 7 - 214, 600 - 105 - 68, 214, 68));
    EXPECT_TRUE(marks()->tipLabel()->text().startsWith(QStringLiteral("您有5张新字限免券")));
    const QImage shot = testing_support::screenshot(content(), "coupon-banner-tip");
    ASSERT_FALSE(shot.isNull());
    // The tip's left margin shows its (see-through) background picture over the page.
    const QColor page = content()->palette().color(QPalette::Window);
    EXPECT_TRUE(pixelIs(shot, QPoint(5, 5), page));
    // The picture is partly transparent, so the expected colour is made by painting the same
    // picture over the page's colour. The painter sits in its own block so that it has finished
    // before the image is read.
    QImage tipOverPage(214, 68, QImage::Format_ARGB32);
    tipOverPage.fill(page);
    {
        QPainter painter(&tipOverPage);
        painter.drawPixmap(QRect(0, 0, 214, 68),
                           KXImages::pixmap(QStringLiteral("newwordActivitytipbg"), QSize(214, 68)));
    }
    // Half way down the 68 high tip and 4 from its left edge, clear of the text.
    const QPoint inTip(4, 34);
    EXPECT_TRUE(pixelIs(shot, tip->mapTo(content(), inTip), tipOverPage.pixelColor(inTip), 16));
    marks()->clickButton()->mouseExited();
    EXPECT_FALSE(tip->isVisible());

    // A new count shows at the next hover after a refresh.
    source->coupons = 2;
    marks()->refreshBgImage();
    marks()->clickButton()->mouseEntered();
    EXPECT_TRUE(marks()->tipLabel()->text().startsWith(QStringLiteral("您有2张新字限免券")));
}

TEST_F(SubMarkTest, ActivityKindHasNoBadgeAndNoTip) {
    source->kind = 2;
    KXBaseView* view = banner();
    EXPECT_EQ(view->geometry(), QRect(800 - 76, 600 - 48 - 70, 76, 70));
    EXPECT_EQ(marks()->pictureName(), QStringLiteral("newwordActivity.gif"));
    EXPECT_FALSE(marks()->badge()->isVisible());
    marks()->clickButton()->mouseEntered();
    EXPECT_EQ(marks()->existingTipView(), nullptr);

    // The banner follows a change of kind at the refresh, size included.
    source->kind = 3;
    marks()->refreshBgImage();
    // The pointer from before the refresh is still good: the same view is resized, not replaced by
    // a new one.
    EXPECT_EQ(view->size(), KXSubMarkViews::kCouponSize);
    EXPECT_EQ(marks()->pictureName(), QStringLiteral("newworddiscountTicket.gif"));
    EXPECT_TRUE(marks()->badge()->isVisible());
}

TEST_F(SubMarkTest, BannerWaitsForTheMainWindow) {
    KXMainWindowRegistry::setMainWindow(nullptr);
    source->kind = 2;
    KXBaseView* view = banner();
    ASSERT_NE(view, nullptr);
    // Without a main window the banner is still made, just without a parent; asking again after
    // registration is what attaches it.
    EXPECT_EQ(view->parentWidget(), nullptr);
    KXMainWindowRegistry::setMainWindow(&window);
    EXPECT_EQ(banner()->parentWidget(), content());
}

TEST_F(SubMarkTest, ClicksGoWhereTheKindAndLoginSay) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(KXDefaultsKey::vqk_auth, QStringLiteral("https://example.test/auth"));
    defaults.setValue(KXDefaultsKey::vqk_login_url, QStringLiteral("https://example.test/login?t=abc"));
    // Expected effects of one click for a kind and login state. Kind 2 depends on login: signed
    // out it posts the notification, signed in it sends notice 13 and opens the login address with
    // type=15 joined by &, as the address already has a query. The rows for kinds 3 and 0 both
    // open the other address, one signed out and one signed in.
    struct Case {
        int kind;
        bool login;
        int loginPosts;
        QList<int> notices;
        QList<QUrl> urls;
    } cases[] = {
        {2, false, 1, {}, {}},
        {2, true, 0, {13}, {QUrl("https://example.test/login?t=abc&type=15")}},
        {3, false, 0, {}, {QUrl("https://example.test/auth")}},
        {0, true, 0, {}, {QUrl("https://example.test/auth")}},
    };
    // Asked for once, so the button is in the window. There is no refresh between the cases, so
    // the click itself has to read the current kind.
    banner();
    for (const Case& c : cases) {
        source->kind = c.kind;
        source->login = c.login;
        // The source, the handler and the counter outlive a case, so each starts empty or its
        // checks would count earlier clicks.
        source->notices.clear();
        opened.urls.clear();
        loginPosts = 0;
        QTest::mouseClick(marks()->clickButton(), Qt::LeftButton);
        EXPECT_EQ(loginPosts, c.loginPosts) << c.kind << c.login;
        EXPECT_EQ(source->notices, c.notices) << c.kind << c.login;
        EXPECT_EQ(opened.urls, c.urls) << c.kind << c.login;
    }
}

TEST_F(SubMarkTest, OnlyWebAddressesAreOpened) {
    source->kind = 2;
    source->login = true;
    banner();
    UserDefaults& defaults = UserDefaults::standard();
    defaults.remove(KXDefaultsKey::vqk_login_url);  // no address: only the notice goes out
    QTest::mouseClick(marks()->clickButton(), Qt::LeftButton);
    EXPECT_EQ(source->notices, QList<int>{13});
    EXPECT_TRUE(opened.urls.isEmpty());

    source->kind = 3;
    // A local file, a script, a path without a scheme and a web scheme without a host: none may
    // reach the handler. The list is not cleared in between, so the single check after the loop
    // covers all four.
    for (const QString& address :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
          QStringLiteral("/home/user/x.html"), QStringLiteral("https://")}) {
        defaults.setValue(KXDefaultsKey::vqk_auth, address);
        QTest::mouseClick(marks()->clickButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(opened.urls.isEmpty());
}

}  // namespace

#include "KXSubMarkViewsTest.moc"
