// Screenshots of the login window in its states (QR code, account, registration)
// and of the phone binding, day and night, checked at a few pixels: the sign-in
// pages keep their own colours whatever the theme.

#include "Login/KXBlindPhoneView.h"
#include "Login/KXLoginPhoneMailView.h"
#include "Login/KXLoginRegisterView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXBaseButton.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

namespace {

QColor pixelAt(const QImage& shot, const QWidget* root, QPoint p) {
    const qreal s = shot.width() / qreal(root->width());
    return QColor(shot.pixel(int(p.x() * s), int(p.y() * s)));
}

QPoint centreIn(const QWidget* w, const QWidget* root) {
    return w->mapTo(root, w->rect().center());
}

// Looks at every second point of area, which is taken in root's coordinates, and stops at the
// first grey value below 60. A hit shows that something dark was drawn there, not that it was the
// right text or code.
bool hasDarkPixels(const QImage& shot, const QWidget* root, const QRect& area) {
    const qreal s = shot.width() / qreal(root->width());
    for (int y = area.top(); y < area.bottom(); y += 2)
        for (int x = area.left(); x < area.right(); x += 2)
            if (qGray(shot.pixel(int(x * s), int(y * s))) < 60) return true;
    return false;
}

class LoginScreenshotTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        KXThemeManager::themeManager().setIsNight(GetParam());  // true selects the day look
    }
    // The theme manager outlives the fixture, so without this a night run would leave its look to
    // the tests that follow.
    void TearDown() override { KXThemeManager::themeManager().setIsNight(true); }
    QString name(const char* what) const {
        return QStringLiteral("Login-%1-%2").arg(what, GetParam() ? "day" : "night");
    }

    ScopedStandin standin;
};

TEST_P(LoginScreenshotTest, LoginWindowStates) {
    KXLoginWindowController window(0);
    window.show();
    EXPECT_EQ(window.size(), QSize(KXLoginWindowController::kWidth, KXLoginWindowController::kHeight));
    KXLoginViewController* view = window.contentViewController();
    ASSERT_TRUE(waitUntil([&] { return !view->imgView()->pixmap().isNull(); }));

    const QImage qr(testing_support::grabToPng(&window, name("qr")));
    EXPECT_EQ(pixelAt(qr, &window, {8, 8}), QColor(Qt::white));
    EXPECT_TRUE(hasDarkPixels(qr, &window, view->imgView()->geometry())) << "the code is drawn";
    EXPECT_TRUE(hasDarkPixels(qr, &window, view->normalTitleLabel()->geometry())) << "the title is drawn";

    view->phoneLogin();
    auto* account = window.findChild<KXLoginPhoneMailView*>();
    ASSERT_NE(account, nullptr);
    testing_support::spin(50);
    const QImage accountShot(testing_support::grabToPng(&window, name("account")));
    // Sixty to the left of the centre reads the button's fill instead of its caption.
    EXPECT_EQ(pixelAt(accountShot, &window, centreIn(account->loginBtn(), &window) + QPoint(-60, 0)),
              QColor(255, 224, 43));
    EXPECT_EQ(account->loginBtn()->height(), 36);
    EXPECT_EQ(pixelAt(accountShot, &window, {8, 8}), QColor(Qt::white));

    account->registerC();
    // Searched from the account view, because registration opened from there becomes its
    // descendant.
    auto* reg = account->findChild<KXLoginRegisterView*>();
    ASSERT_NE(reg, nullptr);
    testing_support::spin(50);
    const QImage regShot(testing_support::grabToPng(&window, name("register")));
    EXPECT_EQ(pixelAt(regShot, &window, centreIn(reg->registerBtn(), &window) + QPoint(-60, 0)),
              QColor(255, 224, 43));
    EXPECT_TRUE(hasDarkPixels(regShot, &window, reg->normaltitleLabel()->geometry()));
}

TEST_P(LoginScreenshotTest, PhoneBindingOverAWindow) {
    QWidget host;
    host.resize(800, 600);
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    // A known white backdrop is what makes the expected dimmed value below computable.
    pal.setColor(QPalette::Window, Qt::white);
    host.setPalette(pal);
    host.show();
    auto* bind = new KXBlindPhoneView(&host);
    bind->setGeometry(host.rect());
    bind->show();
    testing_support::spin(50);
    const QImage shot(testing_support::grabToPng(&host, name("binding")));
    // Half-black over white outside the panel; the panel white; the bind button yellow.
    const QColor dim = pixelAt(shot, &host, {10, 10});
    // Half of 255 is 127.5, so 125 to 131 is accepted to allow for rounding in the blend.
    EXPECT_NEAR(dim.red(), 128, 3);
    EXPECT_EQ(pixelAt(shot, &host, centreIn(bind->bgView(), &host) + QPoint(-180, 0)), QColor(Qt::white));
    EXPECT_EQ(pixelAt(shot, &host, centreIn(bind->blindBtn(), &host) + QPoint(-60, 0)), QColor(255, 224, 43));
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, LoginScreenshotTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The suffix ends the test's name, so a failure tells which look it
                             // happened in.
                             return info.param ? "Day" : "Night";
                         });

}  // namespace
