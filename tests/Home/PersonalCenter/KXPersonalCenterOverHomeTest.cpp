// The personal centre pages in the main window as the program composes it:
// the unpaid-orders poll has the open personal centre refresh its badge in
// place, the forgotten-password event opens the change-password page, the
// expiry date shows whole on the cards and the team panel, the team pages'
// addresses are well formed, and the customer-service page shows the users'
// group picture.

#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomeBackgroundAdapter.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/PersonalCenter/KXOpenTeamAndPersonalMemberAlert.h"
#include "Home/PersonalCenter/KXPersonalCenterManageCell.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Home/PersonalCenter/KXPersonalChangePwd.h"
#include "Home/PersonalCenter/KXPersonalFeedBack.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"
#include "support/FakeDesktopOpener.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"

#include <QBuffer>
#include <QLabel>
#include <QSemaphore>

namespace Id = KXHomePageIdentifier;

namespace {

class PersonalCenterOverHomeTest : public HomePagesTest {
  protected:
    void TearDown() override {
        UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, QString());
        HomeWindowTest::TearDown();
    }
    // The stand-in answers the page's refresh with its user as this kind of member.
    void answerAs(const QString& vipType, const QString& loginUrl, const QString& secondary = QString()) {
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(standin->port());
        standin->clearScripts();
        standin->scriptAnswer("login",
                              StandinReply{.data = QVariantMap{{"uid", 10086},
                                                               {"token", "standin-login-token-10086"},
                                                               {"nick_name", "墨白"},
                                                               {"vip_type", vipType},
                                                               {"secondary_vip_type", secondary},
                                                               {"telephone", "13800138000"},
                                                               {"user_expire", "2099-12-31 23:59:59"},
                                                               {"vqk_login_url", loginUrl},
                                                               {"my_order", base + "web/order"}}},
                              StandinServer::Times::Always);
    }
    // The personal centre opened from the avatar, once the refresh has filled it.
    KXPersonalCenterMyView* openPersonalCentre(bool night = false) {
        makeHome();
        if (night) chooseNightLook();
        home->avatarClick();
        QPointer<KXPersonalCenterMyView> page = qobject_cast<KXPersonalCenterMyView*>(home->topmostView());
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        EXPECT_TRUE(waitUntil([&] {
            return page && !page->dic().isEmpty() && !KXScreenLoadingView::sharedLoading().parentWidget();
        }));
        return page;
    }
};

TEST_F(PersonalCenterOverHomeTest, TheUnpaidOrdersBadgeIsRefreshedInPlace) {
    // The types of the stand-in's user, so that the page's refresh announces no change.
    signIn(KXUserCenterConfig::Member);
    homeUser().setSecondary_vip_type(KXUserCenterConfig::NoMembership);
    makeHome();
    home->avatarClick();
    QPointer<KXPersonalCenterMyView> page = qobject_cast<KXPersonalCenterMyView*>(home->topmostView());
    ASSERT_TRUE(page);
    KXScreenLoadingView& loading = KXScreenLoadingView::sharedLoading();
    ASSERT_TRUE(waitUntil([&] { return !page->dic().isEmpty() && !loading.parentWidget(); }));
    // The user has a dialog open on the page.
    page->teamManagement();
    QPointer<KXOpenTeamAndPersonalMemberAlert> dialog = page->findChild<KXOpenTeamAndPersonalMemberAlert*>();
    ASSERT_TRUE(dialog);
    standin->clearRequests();

    // An order may be unpaid and the poll has heard of some: it has the open page refresh its badge.
    UserDefaults::standard().setValue(KXDefaultsKey::my_orderClick, QStringLiteral("1"));
    KXHomeBackgroundAdapter::of(home)->refreshPersonalCenterBadge();
    ASSERT_TRUE(waitUntil([&] { return page && page->orderNumLabel()->text() == "2"; }));
    EXPECT_EQ(standin->requests("getUnpaid").size(), 1);

    // The same page, its dialog still open, no loading cover and no new refresh of the user.
    EXPECT_EQ(home->topmostView(), page.data());
    EXPECT_TRUE(page->orderNumLabel()->isVisible());
    EXPECT_TRUE(dialog && dialog->isVisible());
    EXPECT_FALSE(loading.parentWidget());
    EXPECT_TRUE(standin->requests("login").isEmpty());
}

// The refresh the page asks for as it opens comes back after the account signed out: it signs
// no one in again.
TEST_F(PersonalCenterOverHomeTest, ARefreshAnsweredAfterTheSignOutSignsNoOneIn) {
    signIn(KXUserCenterConfig::NoMembership);
    auto gate = std::make_shared<QSemaphore>();
    standin->setDefaultAnswer("login", [gate](const StandinRequest&) {
        gate->tryAcquire(1, 60000);
        return StandinServer::envelope(QVariantMap{{"uid", 10086},
                                                   {"token", "standin-login-token-10086"},
                                                   {"nick_name", "墨白"},
                                                   {"vip_type", "member"}});
    });
    struct Release {
        std::shared_ptr<QSemaphore> gate;
        ~Release() { gate->release(100); }
    } release{gate};
    // The main window as the program opens it.
    std::unique_ptr<KXHomeWindow> window(KXHomeWindow::openMainWindow());
    home = window->contentViewController();
    home->avatarClick();
    QPointer<KXPersonalCenterMyView> page = qobject_cast<KXPersonalCenterMyView*>(home->topmostView());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return standin->requests("login").size() == 1; }));

    page->logOutBtnClick();
    auto* alert = home->findChild<KXBaseAlertChooseView*>();
    ASSERT_TRUE(alert);
    alert->sureBtnClick();
    ASSERT_TRUE(Keychain::shared().string(KXKeychainItem::token).isEmpty());
    gate->release();
    // The answer ends the loading cover, whichever account it finds.
    ASSERT_TRUE(waitUntil([] { return !KXScreenLoadingView::sharedLoading().parentWidget(); }));
    EXPECT_TRUE(Keychain::shared().string(KXKeychainItem::token).isEmpty());
    EXPECT_EQ(homeUser().userType(), quint32(KXUserCenterConfig::NotLoggedIn));
}

TEST_F(PersonalCenterOverHomeTest, TheForgottenPasswordEventOpensTheChangePasswordPage) {
    makeHome();
    KXHomeNotification::post({{KXHomeNotification::eveTypeKey, KXHomeNotification::forgetPwdType}});
    auto* page = qobject_cast<KXPersonalChangePwd*>(home->topmostView());
    ASSERT_TRUE(page);
    EXPECT_EQ(topIdentifier(), Id::changePassword);
    // Over the page column, beside the navigation.
    EXPECT_EQ(page->geometry(),
              QRect(KXHomeViewController::kColumnWidth, 0, KXHomeViewController::kPageWidth, home->height()));
    EXPECT_TRUE(page->isVisible());
}

TEST_F(PersonalCenterOverHomeTest, TheExpiryDateShowsWholeOnTheCardsAndTheTeamPanel) {
    using U = KXUserCenterConfig;
    const struct {
        const char *vipType, *secondaryType;
        quint32 type, secondary;
        bool panel;
    } kinds[] = {{"member", "", U::Member, U::NoMembership, false},
                 {"group_member_master", "", U::GroupMaster, U::NoMembership, false},
                 {"group_member_sub", "", U::GroupSub, U::NoMembership, true},
                 {"evip", "group_member_sub", U::Enterprise, U::GroupSub, true}};
    UserDefaults::standard().setValue(KXDefaultsKey::member_company, QStringLiteral("星河设计有限公司"));
    for (const auto& kind : kinds) {
        for (bool day : {true, false}) {
            SCOPED_TRACE(kind.vipType);
            KXThemeManager::themeManager().setIsNight(day);  // true: the day look
            // The types of the stand-in's answer, so that the refresh announces no change.
            signIn(kind.type);
            homeUser().setSecondary_vip_type(kind.secondary);
            answerAs(QString::fromLatin1(kind.vipType), "https://www.velvo.app/vqk?t=1",
                     QString::fromLatin1(kind.secondaryType));
            KXPersonalCenterMyView* page = openPersonalCentre();
            ASSERT_TRUE(page);
            ASSERT_EQ(homeUser().userType(), kind.type);
            QLabel* date = kind.panel ? page->memberDateLabel() : page->leftVipTitle();
            ASSERT_TRUE(date->isVisible());
            EXPECT_TRUE(date->text().contains("2099-12-31 23:59:59")) << date->text().toStdString();
            EXPECT_TRUE(textFits(date));
            // Clear of the panel's buttons.
            if (kind.panel) EXPECT_LT(date->geometry().right(), page->findChild<QWidget*>("goRenewBtn")->x());
            testing_support::grabToPng(
                home, QStringLiteral("personal-centre-expiry-%1%2-%3")
                          .arg(QString::fromLatin1(kind.vipType), QString::fromLatin1(kind.secondaryType),
                               day ? "day" : "night"));
            delete home;
        }
    }
    KXThemeManager::themeManager().setIsNight(true);
}

TEST_F(PersonalCenterOverHomeTest, TheTeamPagesAddTheirTypeToTheSignedInAddress) {
    const struct {
        QString login, invoices;
    } addresses[] = {
        {"https://www.velvo.app/vqk?t=1", "https://www.velvo.app/vqk?t=1&type=11"},
        {"https://www.velvo.app/vqk", "https://www.velvo.app/vqk?type=11"},
    };
    for (const auto& a : addresses) {
        SCOPED_TRACE(a.login.toStdString());
        signIn(KXUserCenterConfig::Member);
        homeUser().setSecondary_vip_type(KXUserCenterConfig::NoMembership);
        answerAs("member", a.login);
        KXPersonalCenterMyView* page = openPersonalCentre();
        ASSERT_TRUE(page);
        opened.clear();
        const QList<QLabel*> titles = page->gridTitles();
        qsizetype invoices = -1;
        for (qsizetype i = 0; i < titles.size(); ++i)
            if (titles.at(i)->text() == "开具发票") invoices = i;
        ASSERT_GE(invoices, 0);
        page->gridButtons().at(invoices)->click();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().toString(), a.invoices);
        delete home;
    }
}

// 我的订单 and 开具发票 with the program's own opener: when the desktop says
// nothing opens the link, a notice over the personal centre says so and shows
// the address as plain text to copy; when it opens, nothing is shown.
TEST_F(PersonalCenterOverHomeTest, ALinkNothingOpensIsShownToCopy) {
    KXHomeWindowHooks::shared().openURL = &KXHomeWindowHooks::openInDesktopBrowser;
    signIn(KXUserCenterConfig::Member);
    homeUser().setSecondary_vip_type(KXUserCenterConfig::NoMembership);
    answerAs("member", "https://www.velvo.app/vqk");
    QPointer<KXPersonalCenterMyView> page = openPersonalCentre();
    ASSERT_TRUE(page);
    const QString orders = QStringLiteral("http://127.0.0.1:%1/web/order").arg(standin->port());
    const QString invoices = QStringLiteral("https://www.velvo.app/vqk?type=11");
    auto click = [&](const QString& title) {
        const QList<QLabel*> titles = page->gridTitles();
        for (qsizetype i = 0; i < titles.size(); ++i)
            if (titles.at(i)->text() == title) return page->gridButtons().at(i)->click();
        ADD_FAILURE() << "no " << title.toStdString();
    };
    auto notices = [&] {
        QList<KXBaseAlertCheckView*> shown;
        for (auto* notice : home->findChildren<KXBaseAlertCheckView*>("unopenedNotice"))
            if (notice->isVisible()) shown << notice;
        return shown;
    };

    {
        FakeDesktopOpener opener(0);
        click("我的订单");
        ASSERT_TRUE(waitUntil([&] { return opener.addresses() == QStringList{orders}; }));
        ASSERT_TRUE(opener.runsEnded());
        EXPECT_TRUE(notices().isEmpty()) << "the link opened";
    }
    FakeDesktopOpener opener(3);  // xdg-open: no program for it
    const struct {
        const char* title;
        QString address;
    } links[] = {{"我的订单", orders}, {"开具发票", invoices}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.title);
        click(link.title);
        ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
        EXPECT_EQ(opener.addresses().last(), link.address);
        ASSERT_EQ(notices().size(), 1);
        KXBaseAlertCheckView* notice = notices().first();
        EXPECT_EQ(notice->contentLabel()->text(), QStringLiteral("没有可打开此链接的程序，请复制地址"));
        EXPECT_EQ(notice->contentLabel2()->text(), link.address);
        EXPECT_EQ(notice->contentLabel2()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(notice->contentLabel2()->textInteractionFlags() & Qt::TextSelectableByMouse);
        notice->checkBtn()->click();
        EXPECT_TRUE(notices().isEmpty());
    }
}

TEST_F(PersonalCenterOverHomeTest, CustomerServiceShowsTheGroupsPictureOrItsOwn) {
    // The types of the stand-in's user: the page's refresh announces no change.
    signIn(KXUserCenterConfig::Member);
    homeUser().setSecondary_vip_type(KXUserCenterConfig::NoMembership);
    QImage green(64, 64, QImage::Format_RGB32);
    green.fill(QColor(20, 160, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, "PNG");
    StandinDownload picture;
    picture.data = png;
    picture.contentType = "image/png";
    standin->addDownload("qq-group.png", picture);
    ImageLoader::sharedLoader().clearMemoryCache();
    ImageLoader::sharedLoader().clearDiskCache();

    KXPersonalCenterMyView* centre = openPersonalCentre();
    ASSERT_TRUE(centre);
    auto openFeedback = [&]() -> KXPersonalFeedBack* {
        for (KXPersonalCenterManageCell* row : centre->serviceRows())
            if (row->titleLabel()->text() == "联系客服") row->arrowBtnClick();
        return qobject_cast<KXPersonalFeedBack*>(KXMembershipOpeners::topmostChild(centre));
    };
    const QImage own = KXImages::pixmap(KXPersonalFeedBack::kPlaceholderImage, {180, 180}).toImage();

    // The service's address: its picture, once it has arrived.
    UserDefaults::standard().setValue(KXDefaultsKey::qq_group, standin->downloadUrl("qq-group.png"));
    KXPersonalFeedBack* page = openFeedback();
    ASSERT_TRUE(page);
    QLabel* qr = page->QQERCodeImgView();
    ASSERT_TRUE(waitUntil([&] {
        return !qr->pixmap().isNull() && qr->pixmap().toImage().pixelColor(5, 5) == QColor(20, 160, 90);
    }));
    EXPECT_EQ(standin->downloadCount("qq-group.png"), 1);
    EXPECT_EQ(qr->size(), QSize(180, 180));
    const QImage shot = testing_support::screenshot(home, "personal-feedback-group-picture");
    EXPECT_TRUE(pixelIs(shot, qr->mapTo(home, qr->rect().center()), QColor(20, 160, 90)));
    page->backClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // No address: the page's own picture.
    UserDefaults::standard().setValue(KXDefaultsKey::qq_group, QString());
    page = openFeedback();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([] { return ImageLoader::sharedLoader().loadsInFlight() == 0; }));
    testing_support::poolWorkDone();  // a picture asked for would have come
    ASSERT_FALSE(page->QQERCodeImgView()->pixmap().isNull());
    EXPECT_EQ(page->QQERCodeImgView()->pixmap().toImage(), own);
}

}  // namespace

TEST_F(PersonalCenterOverHomeTest, TheAvatarIsRoundInsideItsRing) {
    signIn(KXUserCenterConfig::Member);
    homeUser().setSecondary_vip_type(KXUserCenterConfig::NoMembership);
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXPersonalCenterMyView* page = openPersonalCentre(!day);
        ASSERT_TRUE(page);
        QLabel* avatar = page->avatarImg();
        // The user's square picture from the service, in place of the placeholder
        // (both held at the avatar's size).
        const QImage placeholder = KXImages::pixmap(QStringLiteral("avatarLight"), {60, 60})
                                       .toImage()
                                       .convertToFormat(QImage::Format_ARGB32);
        ASSERT_TRUE(waitUntil([avatar, &placeholder] {
            const QPixmap held = avatar->pixmap();
            return !held.isNull() && held.toImage().convertToFormat(QImage::Format_ARGB32) != placeholder;
        }));
        testing_support::spin(50);
        const QImage shot = testing_support::screenshot(
            page, QStringLiteral("personal-centre-avatar-%1").arg(day ? "day" : "night"));
        const QRect a = avatar->geometry();
        const QColor picture = shot.pixelColor(a.center() * shot.devicePixelRatio());
        // The picture fills the circle; its square corners are not drawn, so the
        // ring around it shows whole.
        EXPECT_TRUE(pixelIs(shot, a.center() + QPoint(0, -20), picture));
        for (const QPoint corner : {a.topLeft() + QPoint(2, 2), a.topRight() + QPoint(-2, 2),
                                    a.bottomLeft() + QPoint(2, -2), a.bottomRight() + QPoint(-2, -2)})
            EXPECT_FALSE(pixelIs(shot, corner, picture, 30)) << corner.x() << "," << corner.y();
        const QRect ring = page->avatarBgCircleImg()->geometry();
        EXPECT_TRUE(ring.contains(a) && ring.center() == a.center());
        delete home;
    }
}
