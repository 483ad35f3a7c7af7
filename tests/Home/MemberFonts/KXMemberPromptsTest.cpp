// The membership popups (join prompt, valid-until popup, trial offer) and the
// member-rights banner: what their buttons do, how they reach the main window
// and the member gate, and how they look by day and by night.

#include "Home/MemberFonts/KXMemberAlertView.h"
#include "Home/MemberFonts/KXMemberFontsPagesSetup.h"
#include "Home/MemberFonts/KXMemberJoinAlertView.h"
#include "Home/MemberFonts/KXMemberTopRightsView.h"
#include "Home/MemberFonts/KXSelectMemberAlertView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPointer>

using namespace testing_support;

namespace {

// Puts itself in place as the current collection services for its lifetime, so addresses are
// collected in order instead of being opened. Its destructor sets the current services to null
// rather than restoring earlier ones, so two recorders must not overlap in one test.
class UrlRecorder : public KXCollectionServices {
  public:
    UrlRecorder() { setCurrent(this); }
    ~UrlRecorder() override { setCurrent(nullptr); }
    void openURL(const QString& address) override { opened << address; }
    QStringList opened;
};

// The main window's content stands in as the key window.
class PromptsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The background is forced to opaque white because the dimming test works out its expected
        // pixel values from white. A palette taken from the desktop would shift them.
        window.resize(480, 360);
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        window.setAutoFillBackground(true);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    }
    QWidget window;
};

// Taken out of the view it covered (and deleted later).
template <typename T>
bool removed(const QPointer<T>& w) {
    // A null pointer means the popup is already deleted. Before that it must be both detached and
    // hidden, since a hidden popup that still has its parent would still be found among the
    // window's children.
    return !w || (!w->parentWidget() && !w->isVisible());
}

QColor pixel(QWidget* w, QPoint at) {
    // Grabs the widget itself, so the point is in that widget's own coordinates, not the window's.
    return w->grab().toImage().pixelColor(at);
}

TEST_F(PromptsTest, TheJoinPromptRunsItsBlockOnceAndOnlyFromTheJoinButton) {
    int joined = 0;
    QPointer<KXMemberJoinAlertView> join = new KXMemberJoinAlertView(&window);
    join->joinBtnClickBlock = [&] { ++joined; };
    join->closeBtnClick();
    // Checked before any waiting, so this covers the close call itself; the wait below covers only
    // the removal.
    EXPECT_EQ(joined, 0);
    EXPECT_TRUE(waitUntil([&] { return removed(join); }));

    join = new KXMemberJoinAlertView(&window);
    join->joinBtnClickBlock = [&] { ++joined; };
    join->joinBtn()->click();
    EXPECT_EQ(joined, 1);
    EXPECT_TRUE(waitUntil([&] { return removed(join); }));

    // Hovered once, the join button keeps the darker colour.
    KXMemberJoinAlertView hover(&window);
    EXPECT_EQ(hover.joinBtn()->normalBgColor(), QColor(255, 228, 185));
    // The hover handlers are called directly with the button as argument, so no real pointer
    // movement is needed.
    hover.kxbasebuttonMouseEntered(hover.joinBtn());
    EXPECT_EQ(hover.joinBtn()->normalBgColor(), QColor(255, 206, 150));
    hover.kxbasebuttonMouseExited(hover.joinBtn());
    // Leaving does not restore the first colour: 228, 185 in green and blue becomes 206, 150 while
    // hovered and 217, 174 afterwards.
    EXPECT_EQ(hover.joinBtn()->normalBgColor(), QColor(255, 217, 174));
    // The handler must tell the buttons apart: entering the close button leaves the join button's
    // colour as it was.
    hover.kxbasebuttonMouseEntered(hover.closeBtn());
    EXPECT_EQ(hover.joinBtn()->normalBgColor(), QColor(255, 217, 174));
}

TEST_F(PromptsTest, TheGateShowsOneJoinPromptAndOneTrialOfferOverTheKeyWindow) {
    KXMemberFontsPagesSetup::install();
    KXMemberFontTaskMap& gate = KXMemberFontTaskMap::sharedKXMemberFontTaskMap();
    gate.showMemberJoinAlertView();
    // The second request must find the prompt already shown and not stack another, which the count
    // of children below proves.
    gate.showMemberJoinAlertView();
    EXPECT_EQ(gate.openMemberNum(), "3");
    EXPECT_EQ(window.findChildren<KXMemberJoinAlertView*>().size(), 1);
    auto* prompt = window.findChild<KXMemberJoinAlertView*>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->geometry(), window.rect());
    EXPECT_EQ(KXMemberGatePages::current()->topmostDialog(), KXMemberGatePages::Dialog::JoinOffer);
    prompt->closeBtnClick();
    // Asked without a wait: a closed prompt must stop counting as a dialog at once, even if its
    // deletion is still to come.
    EXPECT_EQ(KXMemberGatePages::current()->topmostDialog(), KXMemberGatePages::Dialog::None);

    int accepted = 0;
    // The callback given here has to travel through the gate pages to the offer's button, so the
    // click below tests the whole path and not just the popup.
    KXMemberGatePages::current()->showTrialOffer({{"alertImg", ""}, {"title", ""}}, [&] { ++accepted; });
    auto* offer = window.findChild<KXSelectMemberAlertView*>();
    ASSERT_TRUE(offer);
    EXPECT_EQ(KXMemberGatePages::current()->topmostDialog(), KXMemberGatePages::Dialog::TrialOffer);
    offer->GetNowBtn()->click();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(gate.openMemberNum(), "5");
}

// Only the exact title sets the register flag. The variant with a trailing space takes the other
// branch and sets the receive flag, as do the empty title and any other wording.
TEST_F(PromptsTest, TheTrialOfferSetsTheRegisterOrReceiveFlagByItsExactTitle) {
    struct Case {
        QString title;
        bool registered;
    };
    for (const Case& c :
         {Case{"立即注册", true}, Case{"", false}, Case{"立即注册 ", false}, Case{"领取", false}}) {
        SCOPED_TRACE(c.title.toStdString());
        // Both flags start opposite to what the unregistered cases end with, so a flag that was
        // never written shows up as a failure.
        user().setIsRegisterTheMember(true);
        user().setIsReceiveTheMember(false);
        int trial = 0, owner = 0;
        QPointer<KXSelectMemberAlertView> offer = new KXSelectMemberAlertView(&window);
        offer->trialMemberBlock = [&] { ++trial; };
        offer->gotTempMemberBlock = [&] { ++owner; };
        offer->setInfo({{"title", c.title}, {"subTitle", ""}});
        // An empty title clears the register flag already when shown.
        EXPECT_EQ(user().isRegisterTheMember(), !c.title.isEmpty());
        EXPECT_EQ(offer->GetNowBtn()->title(), c.title.isEmpty() ? QString("立即领取") : c.title);
        // Cleared again after the display check, so a true value after the click can only come
        // from the click.
        user().setIsRegisterTheMember(false);
        offer->GotNowBtnClick();
        // One click runs both blocks, once each, whichever flag the title selects.
        EXPECT_EQ(trial, 1);
        EXPECT_EQ(owner, 1);
        EXPECT_EQ(user().isRegisterTheMember(), c.registered);
        EXPECT_EQ(user().isReceiveTheMember(), !c.registered);
        EXPECT_TRUE(waitUntil([&] { return removed(offer); }));
    }
    // Closing runs nothing; the agreement link opens only a stored web address.
    UrlRecorder urls;
    int trial = 0;
    KXSelectMemberAlertView offer(&window);
    offer.trialMemberBlock = [&] { ++trial; };
    // The first click finds no stored address and must open nothing; the second finds one. The
    // list therefore holds exactly one entry after two clicks.
    UserDefaults::standard().remove(KXDefaultsKey::member_server);  // stored by an earlier run
    offer.seeAgreementBtnClick();
    UserDefaults::standard().setValue(KXDefaultsKey::member_server, "https://example.test/agreement");
    offer.seeAgreementBtnClick();
    EXPECT_EQ(urls.opened, QStringList{"https://example.test/agreement"});
    // No wait for removal follows: a removed popup is deleted later, and this one lives on the
    // stack.
    offer.closeBtnClick();
    EXPECT_EQ(trial, 0);
}

TEST_F(PromptsTest, TheValidUntilPopupShowsTheDateAsGivenAndClosesItself) {
    KXMemberFontsPagesSetup::install();
    // The registry returns a plain widget, so the cast below also checks that this identifier
    // builds the right popup.
    QPointer<QWidget> page = KXHomePageRegistry::createPage(
        KXHomePageIdentifier::validUntil,
        {.parent = &window, .info = {{"alertImg", "not an address"}, {"showText", "2027-01-31 23:59"}}});
    auto* popup = qobject_cast<KXMemberAlertView*>(page.data());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->showTitleLabel()->text(), "会员有效期至：2027-01-31 23:59");
    // An image address that cannot be used leaves the picture empty and does not keep the date
    // from being shown.
    EXPECT_TRUE(popup->topCenterIMG()->pixmap().isNull());
    // Without info the popup keeps its own contents.
    auto* plain = qobject_cast<KXMemberAlertView*>(
        KXHomePageRegistry::createPage(KXHomePageIdentifier::validUntil, {.parent = &window}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->showTitleLabel()->text(), "会员有效期至：");
    popup->closeBtnClick();
    EXPECT_TRUE(waitUntil([&] { return removed(page); }));
}

TEST_F(PromptsTest, TheMemberRightsBannerOpensTheRightsForMembersAndOffersMembershipToOthers) {
    UrlRecorder urls;
    KXMemberTopRightsView banner(&window);
    int offered = 0;
    banner.setOpenMember([&] { ++offered; });
    struct Case {
        quint32 type, second;
        QString rights;
        QStringList opened;
        int offered;
    };
    // Membership in either type field is enough: the third case has none in the first field but
    // opens the rights through the second. A trial member without a stored address gets neither a
    // page nor an offer, while the enterprise type is offered membership like a non-member.
    const Case cases[] = {
        {KXUserCenterConfig::Member, 1, "https://example.test/rights", {"https://example.test/rights"}, 0},
        {KXUserCenterConfig::TrialMember, 1, "", {}, 0},
        {KXUserCenterConfig::NoMembership,
         KXUserCenterConfig::Member,
         "https://example.test/r2",
         {"https://example.test/r2"},
         0},
        {KXUserCenterConfig::NoMembership, 1, "https://example.test/rights", {}, 1},
        {KXUserCenterConfig::Enterprise, 1, "https://example.test/rights", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // One banner and one recorder serve all the cases, so both results are reset before each
        // click.
        urls.opened.clear();
        offered = 0;
        user().setUserType(c.type);
        user().setSecondary_vip_type(c.second);
        UserDefaults::standard().setValue(KXDefaultsKey::member_rights, c.rights);
        banner.noticeClicked();
        EXPECT_EQ(urls.opened, c.opened);
        EXPECT_EQ(offered, c.offered);
    }
}

TEST_F(PromptsTest, ThePopupsDimWhatTheyCoverByDayAndByNight) {
    window.resize(480, 520);
    for (bool day : {true, false}) {
        // The theme flag names the day look.
        KXThemeManager::themeManager().setIsNight(day);
        const QString suffix = day ? "day" : "night";
        KXMemberJoinAlertView join(&window);
        join.setGeometry(window.rect());
        join.show();
        // The window is grabbed rather than the popup, so the translucent cover is blended with
        // the white beneath it: 255 × 0.5 gives about 128.
        const QImage a = QImage(grabToPng(&window, "member-join-prompt-" + suffix));
        EXPECT_NEAR(a.pixelColor(5, 5).red(), 128, 3);         // half-dimmed white
        EXPECT_EQ(a.pixelColor(240, 200), QColor(Qt::white));  // the panel
        // Hidden before the next popup is shown, or the covers would multiply: 255 × 0.5 × 0.3 is
        // about 38, not the 77 expected below.
        join.hide();

        KXMemberAlertView valid(&window);
        valid.setGeometry(window.rect());
        valid.setInfo({{"showText", "2027-01-31"}});
        valid.show();
        const QImage b = QImage(grabToPng(&window, "member-valid-until-" + suffix));
        EXPECT_NEAR(b.pixelColor(5, 5).red(), 77, 3);  // 70 % black over white
        valid.hide();

        KXSelectMemberAlertView offer(&window);
        offer.setGeometry(window.rect());
        offer.show();
        const QImage c = QImage(grabToPng(&window, "member-trial-offer-" + suffix));
        EXPECT_NEAR(c.pixelColor(5, 5).red(), 128, 3);
        EXPECT_EQ(pixel(offer.GetNowBtn(), {4, 18}), QColor(255, 213, 95));
        offer.hide();

        KXMemberTopRightsView banner(&window);
        banner.setGeometry(0, 0, 320, 60);
        banner.resetUIcolor();
        banner.show();
        const QImage d = QImage(grabToPng(&banner, "member-rights-banner-" + suffix));
        // Sampled five pixels in from the bottom right corner of the 320 by 60 banner, and
        // compared with the theme manager's current colour, so the same check serves both looks.
        EXPECT_EQ(d.pixelColor(315, 55), KXThemeManager::themeManager().memberlistRightBgColor());
        banner.hide();
    }
}

}  // namespace
