// Account login, registration and phone binding against the stand-in: the
// order of their checks, what they send, the remembered account, the resend
// count-down on a fake clock and the branches after success.

#include "Login/KXBlindPhoneView.h"
#include "Login/KXLoginAgreementRow.h"
#include "Login/KXLoginPhoneMailView.h"
#include "Login/KXLoginRegisterView.h"
#include "Login/KXLoginViewController.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXRememberedAccount.h"
#include "Login/LoginTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "standin/StandinSignIn.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Shared ground for the login, registration and binding tests. The recorders `home` and `pages`
// collect what the views post or open, so tests check effects instead of private state. Views are
// mostly created on `host`, and each test drives them through their own buttons and fields.
class LoginFormsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        // The fixture keeps its own reference to the pages object, so tests can read which
        // agreement pages were opened.
        KXMemberGatePages::setCurrent(pages);
        // Alerts appear over this window; it outlives every view of a test.
        host.resize(800, 600);
        host.show();
    }
    // Runs before the fixture's members are destroyed. SetUp registers no main window, but the
    // trial-offer test does, and that registration is dropped here.
    void TearDown() override {
        clearHudMessage();  // takes the HUD off the host before the host goes
        KXMemberGatePages::setCurrent(nullptr);
        KXMainWindowRegistry::setMainWindow(nullptr);
    }

    // Waits until the request of path has been answered and its answer handled:
    // a request sent after it comes back after that.
    void settle(const QString& path, int count = 1) {
        // The count is the total recorded since the last clearRequests(), not the number of new
        // requests, so a second request on the same path needs a count of 2. A timeout fails the
        // test but only leaves this helper; the caller's next lines still run.
        ASSERT_TRUE(waitUntil([&] { return standin->requests(path).size() >= count; }));
        testing_support::requestsSentSoFarAnswered();
    }

    ScopedStandin standin;
    QWidget host;
    HomeNotificationRecorder home;
    std::shared_ptr<RecordingGatePages> pages = std::make_shared<RecordingGatePages>();
    // A singleton that outlives the fixture, so tests set the flags they depend on before creating
    // a view.
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
};

// ---- account and password

TEST_F(LoginFormsTest, AccountLoginChecksInOrderAndSendsTheAccountAsTyped) {
    // Each row breaks one rule fewer than the one before it, which pins the order: account,
    // agreement, password. The first row breaks all three and gets the account alert; the second
    // breaks two and gets the agreement alert. The last row shows that nothing is trimmed, as
    // three spaces pass for an account.
    const struct {
        const char* name;
        QString account;
        bool agreed;
        QString password;
        QString alert;  // empty: the login is sent
    } cases[] = {
        {.name = "all missing", .account = "", .agreed = false, .password = "", .alert = "手机号不能为空"},
        {.name = "agreement before password",
         .account = "demo",
         .agreed = false,
         .password = "",
         .alert = "请先勾选同意协议内容"},
        {.name = "empty password", .account = "demo", .agreed = true, .password = "", .alert = "密码为空…"},
        {.name = "spaces are an account", .account = "   ", .agreed = true, .password = " pw ", .alert = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin->clearRequests();
        // An alert left from the previous row would otherwise be read as the result of this one.
        clearHudMessage();
        // The view lives on the stack and is destroyed at the end of each round, which also takes
        // it out of its parent. A new view may fill in a remembered account, so both fields are
        // set even when the row's text is empty.
        KXLoginPhoneMailView view(0, &host);
        view.phoneNum()->setText(c.account);
        view.pwdTF()->setText(c.password);
        view.agreementRow()->agreementSelectedBtn()->setChecked(c.agreed);
        view.login();
        // Gives a login that should not have been sent the time to arrive, so that the check for
        // no requests below has weight.
        testing_support::requestsSentSoFarAnswered();
        EXPECT_EQ(lastHudMessage(), c.alert);
        if (c.alert.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return standin->requests("login").size() == 1; }));
            EXPECT_EQ(standin->lastRequest("login")->form.value("name"), c.account);
            EXPECT_EQ(standin->lastRequest("login")->form.value("password"), c.password);
        } else {
            EXPECT_TRUE(standin->requests("login").isEmpty());
        }
    }
}

TEST_F(LoginFormsTest, TheDemoAccountSignsInAndAWrongPasswordDoesNot) {
    // Created on the heap without a parent because the window goes away by itself after a
    // successful login; the guarded pointer observes that.
    auto* window = new KXLoginWindowController(0);
    window->show();
    QPointer<KXLoginWindowController> guard(window);
    // Switches the window to the account form, which is why the form can be found as a child only
    // after this call.
    window->contentViewController()->phoneLogin();
    auto* view = window->findChild<KXLoginPhoneMailView*>();
    ASSERT_NE(view, nullptr);
    view->agreementRow()->agreementSelectedBtn()->setChecked(true);
    view->phoneNum()->setText(StandinSignIn::kDemoAccount);

    view->pwdTF()->setText("wrong-password");
    view->login();
    settle("login");
    // The refused login was sent and answered, yet no login message is posted and the window stays
    // open for another try.
    EXPECT_EQ(home.loginMessages(), 0);
    EXPECT_TRUE(window->isVisible());

    view->pwdTF()->setText(StandinSignIn::kDemoPassword);
    QTest::keyClick(view->pwdTF(), Qt::Key_Return);  // Return logs in too
    // The refused attempt is still counted, so the second login is the one to wait for.
    settle("login", 2);
    ASSERT_TRUE(waitUntil([&] { return home.loginMessages() == 1; }));
    // The user's data sits one level down, in a map under "loginMessage" in the posted
    // information.
    EXPECT_EQ(home.posts.last().value("loginMessage").toMap().value("uname"), "demo");
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the window is ordered out";
}

TEST_F(LoginFormsTest, TheBoxesShowAutomaticSignInAndStayCoupled) {
    // Set to false first, so that the true read below can only come from opening the view.
    user.setIsAutologin(false);
    KXLoginPhoneMailView view(0, &host);
    // Opening the view switches automatic sign-in on: both boxes say so.
    EXPECT_TRUE(user.isAutologin());
    EXPECT_TRUE(view.autoLoginBtn()->isChecked());
    EXPECT_TRUE(view.rememberBtn()->isChecked());

    // Automatic sign-in depends on the remembered account, so unticking remember also clears the
    // other box and the stored setting.
    view.rememberBtn()->click();  // untick remember
    EXPECT_FALSE(view.rememberBtn()->isChecked());
    EXPECT_FALSE(view.autoLoginBtn()->isChecked());
    EXPECT_FALSE(user.isAutologin());

    // The coupling works the other way too: ticking automatic sign-in ticks remember. From both
    // off, this one click sets both on.
    view.autoLoginBtn()->click();  // tick automatic sign-in
    EXPECT_TRUE(view.autoLoginBtn()->isChecked());
    EXPECT_TRUE(view.rememberBtn()->isChecked());
    EXPECT_TRUE(user.isAutologin());

    // Only this direction is free: an account may be remembered without signing in automatically.
    // Of the four combinations, automatic sign-in without remember is the one the boxes rule out.
    view.autoLoginBtn()->click();  // untick it: remember stays
    EXPECT_FALSE(user.isAutologin());
    EXPECT_TRUE(view.rememberBtn()->isChecked());
}

TEST_F(LoginFormsTest, TheRememberedPasswordLivesInTheKeychainOnly) {
    {
        // The inner scope destroys this view, so the second one below can take its text only from
        // what was stored.
        KXLoginPhoneMailView view(0, &host);
        view.agreementRow()->agreementSelectedBtn()->setChecked(true);
        view.phoneNum()->setText("13800138000");
        view.pwdTF()->setText("s3cret-pw");
        view.login();
        settle("login");
    }
    // The result is optional: it holds no value when there is no archive, which is how the end of
    // this test recognises a forgotten account.
    const std::optional<QVariantMap> archived =
        KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(KXRememberedAccount::archiveKey);
    ASSERT_TRUE(archived.has_value());
    // The whole map is compared, so any further entry, such as a password next to the account,
    // would fail the test.
    EXPECT_EQ(*archived, (QVariantMap{{"account", "13800138000"}}));
    // The keychain item's name is derived from the account, so the account must be known before
    // its password can be looked up.
    EXPECT_EQ(Keychain::shared().string(KXRememberedAccount::keychainItem("13800138000")), "s3cret-pw");
    QFile raw(
        KXFileManager::sharedKXFileManager().pathForDocumentWithComponent(KXRememberedAccount::archiveKey));
    // The file is also read as raw bytes, since the decrypted map alone does not show what is on
    // disk. The check that it is not empty keeps the search for the password from passing on an
    // empty file.
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly)) << raw.fileName().toStdString();
    const QByteArray stored = raw.readAll();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("s3cret-pw"));

    // A new view fills both fields from there.
    {
        KXLoginPhoneMailView view(0, &host);
        EXPECT_EQ(view.phoneNum()->text(), "13800138000");
        EXPECT_EQ(view.pwdTF()->text(), "s3cret-pw");
        // Unticked, even a refused attempt forgets the account.
        standin->scriptAnswer("login", StandinReply::error(40002, "账号或密码错误"));
        view.agreementRow()->agreementSelectedBtn()->setChecked(true);
        // The box starts ticked, so this click unticks it. Forgetting follows the box and not the
        // answer, which is why the scripted refusal makes no difference.
        view.rememberBtn()->click();
        view.login();
        // The login of the first view is still counted, so this attempt is number 2.
        settle("login", 2);
    }
    EXPECT_FALSE(
        KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(KXRememberedAccount::archiveKey));
    // The archive and the keychain item must go together; otherwise the password would stay behind
    // with no archived account leading to it.
    EXPECT_TRUE(Keychain::shared().string(KXRememberedAccount::keychainItem("13800138000")).isEmpty());
}

TEST_F(LoginFormsTest, AnOlderArchiveWithThePasswordIsMovedIntoTheKeychain) {
    // Writes the older form of the archive, with the password stored beside the account under
    // "pwd".
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(
        {{"account", "old@example.com"}, {"pwd", "old-pw"}}, KXRememberedAccount::archiveKey);
    // Opening the view is enough to do the move; no login is needed. The password still reaches
    // its field, while the archive is rewritten with the account alone.
    KXLoginPhoneMailView view(0, &host);
    EXPECT_EQ(view.phoneNum()->text(), "old@example.com");
    EXPECT_EQ(view.pwdTF()->text(), "old-pw");
    EXPECT_EQ(
        *KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(KXRememberedAccount::archiveKey),
        (QVariantMap{{"account", "old@example.com"}}));
}

TEST_F(LoginFormsTest, ServiceLinksOpenOnlyWebAddresses) {
    // Collects the addresses the views ask to open, so the test can count them.
    UrlRecorder opened;
    UserDefaults& defaults = UserDefaults::standard();
    // The view is created before the addresses are stored, so each link has to look up its address
    // when it is clicked.
    KXLoginPhoneMailView view(0, &host);
    defaults.setValue(KXDefaultsKey::forget_pwd, "file:///etc/passwd");
    view.forgetPwd();
    defaults.setValue(KXDefaultsKey::privacyper, "javascript:alert(1)");
    view.agreementRow()->prvacyBtnClick();
    // Covers the third kind of refusal: after a file address and a script address, no address at
    // all.
    defaults.remove(KXDefaultsKey::register_agree_url);
    view.agreementRow()->useragreeBtnClick();
    // One check covers all three refused clicks, as the recorder would have kept any address
    // opened so far.
    EXPECT_TRUE(opened.urls.isEmpty());
    defaults.setValue(KXDefaultsKey::forget_pwd, "https://example.com/forget");
    view.forgetPwd();
    // The count of 1 also proves that the recorder works, so the empty list above was not an
    // accident.
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl("https://example.com/forget"));
}

// ---- registration

TEST_F(LoginFormsTest, RegistrationChecksInOrderAndCountsPasswordsInUtf16Units) {
    // The order here is phone, code, empty password, length, agreement. Unlike in the account
    // login, the agreement comes last: "abc" with the box unticked gets the length alert, and
    // "abcdef" with the box unticked gets the agreement alert. Both ends of the length range are
    // allowed, so 6 and 20 units pass while 5 and 21 fail. Spaces count as characters.
    const struct {
        const char* name;
        QString phone, code, password;
        bool agreed;
        QString alert;
    } cases[] = {
        {.name = "no phone",
         .phone = "",
         .code = "",
         .password = "",
         .agreed = false,
         .alert = "手机号不能为空"},
        {.name = "no code",
         .phone = "139",
         .code = "",
         .password = "",
         .agreed = false,
         .alert = "验证码不能为空"},
        {.name = "no password",
         .phone = "139",
         .code = "1",
         .password = "",
         .agreed = false,
         .alert = "密码为空…"},
        {.name = "5 units",
         .phone = "139",
         .code = "1",
         .password = "abcde",
         .agreed = true,
         .alert = "密码为6-20位字符，区分大小写"},
        {.name = "21 units",
         .phone = "139",
         .code = "1",
         .password = QString(21, 'x'),
         .agreed = true,
         .alert = "密码为6-20位字符，区分大小写"},
        {.name = "length before agreement",
         .phone = "139",
         .code = "1",
         .password = "abc",
         .agreed = false,
         .alert = "密码为6-20位字符，区分大小写"},
        {.name = "unticked",
         .phone = "139",
         .code = "1",
         .password = "abcdef",
         .agreed = false,
         .alert = "请同意协议"},
        {.name = "6 units", .phone = "139", .code = "1", .password = "abcdef", .agreed = true, .alert = ""},
        {.name = "20 units",
         .phone = "139",
         .code = "1",
         .password = QString(20, 'y'),
         .agreed = true,
         .alert = ""},
        {.name = "6 spaces", .phone = "139", .code = "1", .password = "      ", .agreed = true, .alert = ""},
        // Three emoji are six UTF-16 units.
        {.name = "surrogate pairs",
         .phone = "139",
         .code = "1",
         .password = QString::fromUtf8("😀😀😀"),
         .agreed = true,
         .alert = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin->clearRequests();
        clearHudMessage();
        // A new view for every row, so no text or tick from the previous row can influence the
        // checks.
        KXLoginRegisterView own(0, &host);
        auto* view = &own;
        view->phoneTF()->setText(c.phone);
        view->verificationCodeLabel()->setText(c.code);
        view->pwdTF()->setText(c.password);
        view->checkBtn()->setChecked(c.agreed);
        view->registerBtnClick();
        // Waits in both kinds of row: a refused form must have had the chance to send something
        // before the absence of requests is checked.
        testing_support::requestsSentSoFarAnswered();
        EXPECT_EQ(lastHudMessage(), c.alert);
        if (c.alert.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return standin->requests("register").size() == 1; }));
            // Comparing with the text as typed shows that spaces and surrogate pairs reach the
            // service unchanged.
            EXPECT_EQ(standin->lastRequest("register")->form.value("password"), c.password);
        } else {
            EXPECT_TRUE(standin->requests("register").isEmpty());
        }
    }
}

TEST_F(LoginFormsTest, TheResendButtonCountsDownFrom60) {
    // Created before the view, so the count-down runs on this clock, and destroyed after it. No
    // real second has to pass.
    FakeLoginScheduler scheduler;
    KXLoginRegisterView view(0, &host);
    // With an empty phone field the button only shows the alert; no code is requested.
    view.sendPhoneCode();
    EXPECT_EQ(lastHudMessage(), "手机号不能为空");
    EXPECT_TRUE(standin->requests("getCode").isEmpty());

    view.phoneTF()->setText("13900139000");
    view.sendPhoneCode();
    settle("getCode");
    EXPECT_EQ(standin->lastRequest("getCode")->form.value("phone"), "13900139000");
    // The label changes only once the answer has been handled, so the test waits for it instead of
    // reading it at once.
    ASSERT_TRUE(waitUntil([&] { return view.verificationBtn()->text() == "重新发送(60s)"; }));
    EXPECT_FALSE(view.verificationBtn()->isEnabled());
    scheduler.advance(1000);
    EXPECT_EQ(view.verificationBtn()->text(), "重新发送(59s)");
    // 59 minus 50 leaves 9, shown as "09": seconds below ten are padded to two digits.
    scheduler.advance(50 * 1000);
    EXPECT_EQ(view.verificationBtn()->text(), "重新发送(09s)");
    // 9 minus 8 leaves 1, and the button is still disabled at that point.
    scheduler.advance(8 * 1000);
    EXPECT_EQ(view.verificationBtn()->text(), "重新发送(01s)");
    EXPECT_FALSE(view.verificationBtn()->isEnabled());
    // The last step takes the count from 1 to 0. In total 1 + 50 + 8 + 1 = 60 seconds have passed,
    // the number disappears from the label and the button can be used again.
    scheduler.advance(1000);
    EXPECT_EQ(view.verificationBtn()->text(), "重新发送");
    EXPECT_TRUE(view.verificationBtn()->isEnabled());

    // A refused code request starts no count-down.
    standin->scriptAnswer("getCode", StandinReply::error(40010, "发送太频繁"));
    view.sendPhoneCode();
    // This is the second recorded code request; the first one started the count-down above.
    settle("getCode", 2);
    EXPECT_EQ(view.verificationBtn()->text(), "重新发送");
    EXPECT_TRUE(view.verificationBtn()->isEnabled());
}

TEST_F(LoginFormsTest, RegistrationWithATrialOfferHandsOverToTheAgreementWithoutSigningIn) {
    QWidget mainWindow;
    KXMainWindowRegistry::setMainWindow(&mainWindow);
    // An offer counts from one day upwards. The row with 0 days still stores an offer entry, which
    // shows that the number of days decides and not the presence of the entry.
    const struct {
        int days;
        bool agreement;
    } cases[] = {{.days = 3, .agreement = true}, {.days = 0, .agreement = false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        standin->clearRequests();
        pages->agreements.clear();
        home.posts.clear();
        // Both items are removed in each round, so whatever is found in the keychain afterwards
        // was written by this round's registration.
        Keychain::shared().remove(KXKeychainItem::token);
        Keychain::shared().remove(KXKeychainItem::RegisterData);
        // Set before the view is created, because the choice between picture and title is checked
        // right after construction.
        user.setUserTrialActivityInfo({{"nav_memer_trial", QVariantMap{{"day", c.days}}}});

        auto* window = new KXLoginWindowController(0);
        window->show();
        QPointer<KXLoginWindowController> guard(window);
        // The view belongs to the window's content, so it is deleted along with the window. After
        // the wait below, only the keychain and the recorders may be used.
        auto* view = new KXLoginRegisterView(0, static_cast<QWidget*>(window->contentViewController()));
        // Kind 0 shows the offer's picture instead of a title when there is an offer.
        EXPECT_EQ(!view->activityImgV()->isHidden(), c.days >= 1);
        EXPECT_EQ(!view->normaltitleLabel()->isHidden(), c.days < 1);
        view->phoneTF()->setText("13900139000");
        view->verificationCodeLabel()->setText("2468");
        view->pwdTF()->setText("pw123456");
        view->checkBtn()->setChecked(true);
        view->registerBtnClick();
        settle("register");
        ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the login window is ordered out";

        // The token is stored in both rows; what differs is whether the login is announced.
        EXPECT_EQ(Keychain::shared().string(KXKeychainItem::token), "standin-login-token-10086");
        // With an offer, the agreement page is opened with the number 1, the registration data is
        // put aside in the keychain and no login message is posted. Without one, the login message
        // is posted at once and nothing is put aside.
        if (c.agreement) {
            EXPECT_EQ(pages->agreements, QList<int>{1});
            EXPECT_EQ(home.loginMessages(), 0);
            EXPECT_EQ(Keychain::shared().value(KXKeychainItem::RegisterData).toMap().value("uid").toInt(),
                      10086);
        } else {
            EXPECT_TRUE(pages->agreements.isEmpty());
            EXPECT_EQ(home.loginMessages(), 1);
            EXPECT_FALSE(Keychain::shared().value(KXKeychainItem::RegisterData).isValid());
        }
    }
}

TEST_F(LoginFormsTest, AgreeingOnTheAgreementPageRegistersAtOnceWithTheFieldsAsTyped) {
    Keychain::shared().remove(KXKeychainItem::token);
    // Kind 4 opens the window with the registration form already in it, so the form is found
    // without any further step.
    auto* window = new KXLoginWindowController(4);
    window->show();
    QPointer<KXLoginWindowController> guard(window);
    auto* view = window->findChild<KXLoginRegisterView*>();
    ASSERT_NE(view, nullptr);
    // A password the register button would refuse: this road has no checks.
    view->phoneTF()->setText("13900139000");
    view->verificationCodeLabel()->setText("2468");
    view->pwdTF()->setText("abc");

    // Ticked by hand first, so that the refusal below has something to undo.
    view->checkBtn()->setChecked(true);
    // The answer arrives once as the text "0" and below as the number 1, so the form must accept
    // either type. A refusal unticks the box and sends nothing.
    view->agreementCheck({{"isAgree", "0"}});
    EXPECT_FALSE(view->checkBtn()->isChecked());
    testing_support::requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("register").isEmpty());

    // Agreeing ticks the box and registers in the same call, without pressing the button. That is
    // why the three-character password "abc" is sent although the button would demand at least
    // six.
    view->agreementCheck({{"isAgree", 1}});
    EXPECT_TRUE(view->checkBtn()->isChecked());
    settle("register");
    const StandinRequest sent = *standin->lastRequest("register");
    EXPECT_EQ(sent.form.value("phone"), "13900139000");
    EXPECT_EQ(sent.form.value("code"), "2468");
    EXPECT_EQ(sent.form.value("password"), "abc");
    ASSERT_EQ(home.loginMessages(), 1);
    EXPECT_EQ(Keychain::shared().string(KXKeychainItem::token), StandinSignIn::kFirstToken);
    ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the login window is ordered out";
}

TEST_F(LoginFormsTest, BackToLoginReturnsToTheAccountViewOrToAFreshCode) {
    int backs = 0;
    // The fixture's address serves only as the key under which the observer is removed again. The
    // lambda refers to the local `backs`, so it must be removed before the test returns.
    KXNotificationCenter::defaultCenter().addObserver("KXLoginViewbackWechat", static_cast<const void*>(this),
                                                      [&](const KXNotification&) { ++backs; });
    KXLoginPhoneMailView account(0, &host);
    // Opens the registration form as a child of the account view, so going back from it only has
    // to uncover that view.
    account.registerC();
    auto* reg = account.findChild<KXLoginRegisterView*>();
    ASSERT_NE(reg, nullptr);
    reg->loginBtnClick();
    // No notification is expected on this road, as the account view is still there underneath.
    EXPECT_EQ(backs, 0);

    // This form has no account view below it, so going back posts the notification instead,
    // raising the count from 0 to 1.
    auto* overLogin = new KXLoginRegisterView(4, &host);
    overLogin->loginBtnClick();
    EXPECT_EQ(backs, 1);
    KXNotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// ---- phone binding

TEST_F(LoginFormsTest, BindingChecksAndBranchesOnTheOffer) {
    int updates = 0;
    KXNotificationCenter::defaultCenter().addObserver(KXBlindPhoneView::bindUpdateNotification,
                                                      static_cast<const void*>(this),
                                                      [&](const KXNotification&) { ++updates; });
    {
        // Two checks in order, phone then code. The second press still fails with the phone filled
        // in, and neither press sends a request.
        auto* view = new KXBlindPhoneView(&host);
        view->registerBtnClick();
        EXPECT_EQ(lastHudMessage(), "手机号不能为空");
        view->phoneTF()->setText("13700137000");
        view->registerBtnClick();
        EXPECT_EQ(lastHudMessage(), "验证码不能为空");
        EXPECT_TRUE(standin->requests("modifyInfo").isEmpty());
        // Neither attempt got as far as a request, so the view is still there and is deleted by
        // hand before the rounds below.
        delete view;
    }
    // The second phone number carries spaces on purpose: it must be sent and stored exactly as
    // typed, without trimming or cleaning.
    const struct {
        bool offer;
        QString phone;
    } cases[] = {{.offer = false, .phone = "13700137000"}, {.offer = true, .phone = " 137 0013 7001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offer);
        standin->clearRequests();
        updates = 0;
        pages->agreements.clear();
        // Both flags are set before the view is created, since it shows either the offer's picture
        // or the title from the start. The second flag is reset so that a true value at the end
        // comes from this round.
        user.setIsShowReceiveMember(c.offer);
        user.setIsReceiveTheMember(false);
        // A successful binding deletes the view, so only a guarded pointer can be checked
        // afterwards.
        QPointer<KXBlindPhoneView> view = new KXBlindPhoneView(&host);
        EXPECT_EQ(view->activityImgV()->isHidden(), !c.offer);
        EXPECT_EQ(view->blindTitleLabel()->isHidden(), c.offer);
        view->phoneTF()->setText(c.phone);
        view->verificationCodeLabel()->setText("1357");  // no code was asked for here: sent as typed
        view->registerBtnClick();
        settle("modifyInfo");
        ASSERT_TRUE(waitUntil([&] { return view.isNull(); })) << "the bind view is gone";
        const StandinRequest sent = *standin->lastRequest("modifyInfo");
        EXPECT_EQ(sent.form.value("telephone"), c.phone);
        EXPECT_EQ(sent.form.value("code"), "1357");
        EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::telephone), c.phone);
        // The two roads exclude each other. Without an offer, the update notification is posted
        // once and no page opens. With one, the agreement page is opened with the number 0, the
        // notification is held back and the membership is marked as being received.
        EXPECT_EQ(updates, c.offer ? 0 : 1);
        EXPECT_EQ(pages->agreements, c.offer ? QList<int>{0} : QList<int>{});
        EXPECT_EQ(user.isReceiveTheMember(), c.offer);
    }

    // A refused binding keeps the view and stores nothing.
    UserDefaults::standard().remove(KXDefaultsKey::telephone);
    standin->scriptAnswer("modifyInfo", StandinReply::error(40020, "验证码错误"));
    QPointer<KXBlindPhoneView> view = new KXBlindPhoneView(&host);
    view->phoneTF()->setText("13700137002");
    view->verificationCodeLabel()->setText("0000");
    view->registerBtnClick();
    settle("modifyInfo", 1);
    EXPECT_FALSE(view.isNull());
    EXPECT_FALSE(UserDefaults::standard().contains(KXDefaultsKey::telephone));
    // The observer's lambda refers to the local `updates`, so it has to be removed before that
    // variable goes out of scope.
    KXNotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

}  // namespace
