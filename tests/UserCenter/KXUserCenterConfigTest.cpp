#include "Platform/Clock/Clock.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXSignedInSite.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "UserCenter/KXUserCenterScheduler.h"
#include "UserCenter/KXUserCenterServices.h"
#include "standin/StandinDocuments.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace {

namespace Key = KXDefaultsKey;
namespace Notice = KXUserCenterNotification;

QString path(KXEndpoint endpoint) {
    return QString::fromLatin1(KXHTTPBUSINESS::endpointInfo(endpoint).path);
}

// Records what the user record asks of its neighbours.
class FakeServices : public KXUserCenterServices {
  public:
    QVariantMap vipInfoByViptype(const QString& vipType) override {
        ruleLookups.append(vipType);
        return {{"rule", "rule of " + vipType}, {"content", "c"}};
    }
    void loadAllMemberFonts() override { ++loads; }
    void unLoadAllMemberFonts() override { ++unloads; }
    void removeJsDesignJsonfile() override { ++designFileRemovals; }
    void setUPINITData() override { ++catalogueChecks; }
    QStringList memoryMemberFontsList() override { return memberFonts; }
    QList<KXUserCatalogueFont> searchDataByword(const QString& word) override {
        QMutexLocker lock(&mutex);
        searchedWords.append(word);
        return catalogue;
    }
    void loadOtherFontWithPath(const QString& fontid) override {
        QMutexLocker lock(&mutex);
        registered.append(fontid);
    }

    QStringList memberFonts;
    QList<KXUserCatalogueFont> catalogue;
    QMutex mutex;  // the enterprise fonts are registered from a background thread
    QStringList searchedWords, registered;

    QStringList ruleLookups;
    int loads = 0, unloads = 0, designFileRemovals = 0, catalogueChecks = 0;
};

// Holds timers and delays until the test fires them.
class FakeScheduler : public KXUserCenterScheduler {
  public:
    struct Timer {
        Task task;
        double start = 0, interval = 0;
        bool repeats = false;
    };
    void execTask(Task task, double start, double interval, bool repeats, const QString& id) override {
        timers[id] = {std::move(task), start, interval, repeats};
    }
    void cancelTask(const QString& id) override { timers.remove(id); }
    void afterOnMain(int ms, Task task) override { delayed.append({ms, std::move(task)}); }

    bool fire(const QString& id) {
        if (!timers.contains(id)) return false;
        const Timer t = timers.value(id);
        if (!t.repeats) timers.remove(id);
        t.task();
        return true;
    }
    QList<int> runDelayed() {
        QList<int> delays;
        while (!delayed.isEmpty()) {
            auto [ms, task] = delayed.takeFirst();
            delays.append(ms);
            task();
        }
        return delays;
    }

    QMap<QString, Timer> timers;
    QList<std::pair<int, Task>> delayed;
};

// Counts the notifications of some names and keeps the last payload of each.
struct NoticeLog {
    explicit NoticeLog(const QStringList& names) {
        for (const QString& name : names)
            KXNotificationCenter::defaultCenter().addObserver(name, this, [this](const KXNotification& n) {
                ++count[n.name];
                last[n.name] = n.userInfo;
            });
    }
    ~NoticeLog() { KXNotificationCenter::defaultCenter().removeObserver(this); }
    QMap<QString, int> count;
    QMap<QString, QVariantMap> last;
};

QVariantMap fullPayload() {
    return {{"uid", 4711},
            {"token", "tok-4711"},
            {"vip_type", "member"},
            {"secondary_vip_type", ""},
            {"nick_name", ""},
            {"uname", ""},
            {"email", "ann@example.com"},
            {"phone", "13800000000"},
            {"vip_url", "https://vip"},
            {"shop_url", "https://shop"},
            {"my_collect", "https://collect"},
            {"heartbeat_url", "https://beat"},
            {"telephone", "13800000000"},
            {"user_expire", "2026-05-01"},
            {"trial_type", "3"},
            {"is_agreement", 1},
            {"has_password", 1},
            {"my_order", "https://order"}};
}

class UserCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A keychain of this process only: test programs run side by side on one Secret Service.
        AppConfig::setOverride("keychain_service", qEnvironmentVariable("VELVO_KEYCHAIN_SERVICE"));
        KXUserCenterServices::setCurrent(services);
        KXUserCenterScheduler::setCurrent(scheduler);
        Clock::setCurrent(&clock);
        Random::setCurrent(&random);
        ASSERT_TRUE(standin.isRunning());
    }
    void TearDown() override {
        // The record is the process's: the next test starts signed out, as the program does.
        user().removeUserInfo();
        KXUserCenterServices::setCurrent(nullptr);
        KXUserCenterScheduler::setCurrent(nullptr);
        Clock::setCurrent(nullptr);
        Random::setCurrent(nullptr);
    }

    // Answers every login with this payload of the user's, the way the service does for the stored token.
    void answerLogins(const QVariantMap& payload) {
        standin->setDefaultAnswer(path(KXEndpoint::login), StandinServer::envelope(payload));
    }
    int loginRequests() { return standin.server().requests(path(KXEndpoint::login)).size(); }

    // Every answer the stand-in gave before this call has reached the program:
    // a request sent now through the program's own transport came back answered.
    static void answersGivenSoFarArrived() {
        auto answered = std::make_shared<bool>(false);
        KXHTTPBUSINESS().getFontDetailInfoByFontid(
            101, [answered](const QVariantMap&) { *answered = true; },
            [answered](const KXHTTPError&) { *answered = true; });
        ASSERT_TRUE(waitUntil([answered] { return *answered; }));
    }

    // The nightly refresh is scheduled once per date for the whole process (a
    // sign-out keeps the dates): the first night after every date an earlier test scheduled.
    static QDate firstUnscheduledNight() {
        QDate night(2026, 3, 11);
        for (const QString& date : user().freshLoginInfoKeys())
            night = std::max(night, QDate::fromString(date, "yyyy-MM-dd").addDays(1));
        return night;
    }

    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
    QList<quint32> randomBounds;
    FakeRandom random{[this](quint32 bound) {
        randomBounds.append(bound);
        return bound - 1;
    }};
    ScopedStandin standin;
};

}  // namespace

TEST_F(UserCenterTest, PayloadTextsGiveTheirUserTypes) {
    const struct {
        QVariant text;
        quint32 type;
    } cases[] = {{QVariant(), 2},
                 {"", 2},
                 {"member", 4},
                 {"member_trial", 8},
                 {"evip", 16},
                 {"advip_master", 32},
                 {"advip_sub", 64},
                 {"group_member_master", 128},
                 {"group_member_sub", 256}};
    for (const auto& c : cases) {
        user().initUserType(QString("member"));
        user().initUserType(c.text);
        EXPECT_EQ(user().userType(), c.type) << c.text.toString().toStdString();
    }
    user().initUserType(QString("platinum"));  // unknown: the type stays
    EXPECT_EQ(user().userType(), 256u);

    EXPECT_EQ(services->ruleLookups.last(), "group_member_sub");
    EXPECT_EQ(user().vipinfo().value("rule"), "rule of group_member_sub");
    user().initUserType(QString("advip_master"));
    user().initSecondaryType(QString("evip"));
    EXPECT_FALSE(user().isMembership());  // enterprise and advertising accounts are no memberships
    user().initSecondaryType(QString("group_member_sub"));
    EXPECT_TRUE(user().isMembership());
}

TEST_F(UserCenterTest, LoginPayloadFillsTheRecordDefaultsAndKeychain) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(Key::vqk_auth, "stale");  // the payload lacks it: removed
    user().setIsAutologin(true);
    user().setCloudFontsA({QVariant("old")});

    user().setUpUserconfigWithInfo(QVariant("not a dictionary"));
    EXPECT_EQ(user().userType(), 1u);

    user().setUpUserconfigWithInfo(fullPayload());
    EXPECT_EQ(user().userType(), 4u);
    EXPECT_EQ(user().secondary_vip_type(), 2u);
    EXPECT_TRUE(user().isMembership());
    EXPECT_TRUE(user().islogin());
    EXPECT_TRUE(user().isLoggedInFlag());
    EXPECT_EQ(user().uid(), "4711");
    EXPECT_EQ(user().userName(), "ann@example.com");
    EXPECT_EQ(user().trial_type(), 3);
    EXPECT_TRUE(user().is_agreement());
    EXPECT_TRUE(user().cloudFontsA().isEmpty());
    EXPECT_EQ(user().userinfo().value("email"), "ann@example.com");

    EXPECT_EQ(Keychain::shared().string(KXKeychainItem::token), "tok-4711");
    EXPECT_EQ(defaults.string(Key::uid), "4711");
    EXPECT_EQ(defaults.string(Key::vip_type), "member");
    EXPECT_EQ(defaults.string(Key::my_shop_url), "https://shop");
    EXPECT_EQ(defaults.string(Key::my_heartbeat_url), "https://beat");
    EXPECT_EQ(defaults.string(Key::my_collect), "https://collect");
    EXPECT_EQ(defaults.string(Key::user_expire), "2026-05-01");
    EXPECT_TRUE(defaults.contains(Key::member_company));
    EXPECT_EQ(defaults.string(Key::member_company), "");
    EXPECT_FALSE(defaults.contains(Key::vqk_auth));
    EXPECT_FALSE(defaults.all().contains("token"));

    // What a restart with automatic sign-in finds: the payload without its token.
    const auto archived = KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey("userInfo");
    ASSERT_TRUE(archived.has_value());
    EXPECT_EQ(archived->value("uid").toInt(), 4711);
    EXPECT_FALSE(archived->contains("token"));

    // A second later, and 1.5 s after that, the member fonts of a member are registered.
    EXPECT_EQ(scheduler->runDelayed(), (QList<int>{1000, 1500}));
    EXPECT_EQ(services->loads, 1);

    // A refresh answer without a token keeps the stored one.
    QVariantMap refreshed = fullPayload();
    refreshed.remove("token");
    refreshed["vip_type"] = "evip";
    user().setUpUserconfigWithInfo(refreshed);
    EXPECT_EQ(Keychain::shared().string(KXKeychainItem::token), "tok-4711");
    EXPECT_EQ(user().userType(), 16u);
    EXPECT_TRUE(waitUntil([&] { return !standin->requests(path(KXEndpoint::eVipInfoV2)).isEmpty(); }));
}

TEST_F(UserCenterTest, SignOutClearsAllButWhatItKeeps) {
    UserDefaults& defaults = UserDefaults::standard();
    user().setIsAutologin(true);
    user().setUpUserconfigWithInfo(fullPayload());
    user().setCoupon_num(2);
    user().setGroupsInfo({QVariant("folder")});
    user().setWebFontLists({"5"}, {"5", "6"});
    defaults.setValue(Key::my_orderClick, "");
    defaults.setValue(Key::DisplayIsActivedFont, "1");
    for (const QString& key : {Key::collect_version, Key::member_num, Key::head, Key::the, Key::UIID})
        defaults.setValue(key, "kept");
    scheduler->runDelayed();

    user().removeUserInfo();

    EXPECT_FALSE(user().islogin());
    EXPECT_FALSE(user().isLoggedInFlag());
    EXPECT_EQ(user().userType(), 1u);
    EXPECT_EQ(user().secondary_vip_type(), 1u);
    EXPECT_FALSE(user().isMembership());
    EXPECT_TRUE(user().uid().isEmpty() && user().userName().isEmpty());
    EXPECT_EQ(user().coupon_num(), 0);
    EXPECT_EQ(user().trial_type(), 0);
    EXPECT_FALSE(user().is_agreement());
    EXPECT_TRUE(user().groupsInfo().isEmpty());
    EXPECT_TRUE(user().webActiveFontList().isEmpty() && user().webFamilyFontList().isEmpty());
    EXPECT_TRUE(user().userinfo().isEmpty());  // the archive went too
    EXPECT_FALSE(Keychain::shared().value(KXKeychainItem::token).isValid());

    for (const QString& key :
         {Key::uid, Key::vip_url, Key::my_shop_url, Key::my_orderClick, Key::telephone, Key::has_password,
          Key::trial_type, Key::my_order, Key::member_company, Key::DisplayIsActivedFont})
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    // The membership end leaves these as empty texts.
    EXPECT_EQ(defaults.value(Key::user_expire), QVariant(QString()));
    EXPECT_EQ(defaults.value(Key::vip_type), QVariant(QString()));
    EXPECT_EQ(defaults.string(Key::my_collect), "https://collect");
    for (const QString& key : {Key::collect_version, Key::member_num, Key::head, Key::the, Key::UIID})
        EXPECT_EQ(defaults.string(key), "kept") << key.toStdString();

    EXPECT_EQ(services->designFileRemovals, 1);
    EXPECT_EQ(services->unloads, 0);
    EXPECT_EQ(scheduler->runDelayed(), QList<int>{2000});  // member fonts unregistered two seconds later
    EXPECT_EQ(services->unloads, 1);
}

TEST_F(UserCenterTest, EnterpriseAccountRegistersItsMarketedCachedFonts) {
    // Answers wait at the gate until the test opens it.
    QSemaphore gate;
    // The first answer (the account that signs out) names other fonts than the
    // next: what each one set going can be told apart.
    std::atomic<int> answers{0};
    standin->setDefaultAnswer(path(KXEndpoint::eVipInfoV2), [&gate, &answers](const StandinRequest&) {
        if (gate.tryAcquire(1, 15000)) gate.release();
        if (answers++ == 0) return StandinServer::envelope(QVariantMap{{"font_ids", "5"}});
        return StandinServer::envelope(QVariantMap{{"font_ids", "5,6"}, {"unfont_ids", "7"}});
    });
    services->memberFonts = {"5", "7", "9"};
    services->catalogue = {
        {5, "商用"}, {6, "商用"}, {7, " "}, {9, ""}};  // 6 is not cached; 7 and 9 not marketed

    // An enterprise user who signs out before the answer comes: its fonts are not registered.
    QVariantMap enterprise = fullPayload();
    enterprise["vip_type"] = "evip";
    user().setUpUserconfigWithInfo(enterprise);
    ASSERT_TRUE(waitUntil([&] { return !standin->requests(path(KXEndpoint::eVipInfoV2)).isEmpty(); }));
    user().removeUserInfo();
    gate.release();
    // The signed-out account's answer has reached the program before the next account asks.
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    answersGivenSoFarArrived();

    user().initUserType(QString("evip"));
    EXPECT_TRUE(waitUntil([&] {
        QMutexLocker lock(&services->mutex);
        return services->searchedWords.contains("5,6,7") && !services->registered.isEmpty();
    }));
    // Whatever the earlier answer set going on the pool was queued before this; it has ended.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(testing_support::scaledMs(10000)));
    QMutexLocker lock(&services->mutex);
    EXPECT_EQ(services->searchedWords, QStringList{"5,6,7"});
    EXPECT_EQ(services->registered, QStringList{"5"});
    EXPECT_EQ(user().evipMemberFonts(), QStringList{"5"});
}

TEST_F(UserCenterTest, EndingAMembershipKeepsAnOwnTypeWhenOnlyTheSecondaryWasMember) {
    user().initUserType(QString("evip"));
    user().initSecondaryType(QString("member"));
    user().logOutMember();
    EXPECT_EQ(user().userType(), 16u);
    EXPECT_EQ(user().secondary_vip_type(), 2u);
    user().logOutMember();
    EXPECT_EQ(user().userType(), 2u);
}

TEST_F(UserCenterTest, MembershipDaysOnAFakeClock) {
    user().setEndMember(false);  // set by an earlier run's last case
    const QDate today(2026, 3, 10);
    const struct {
        QVariant expire;  // invalid: not stored
        QTime now;
        quint32 type;
        int days;
        bool lastDay, remindDay;
    } cases[] = {
        {today.toString("yyyy-MM-dd"), QTime(12, 0), 4, 1, true, true},
        {today.toString("yyyy-MM-dd"), QTime(23, 58, 30), 4, 1, true, true},
        {today.toString("yyyy-MM-dd"), QTime(23, 59, 30), 4, 0, true, true},  // the last minute
        {today.toString("yyyy-MM-dd"), QTime(12, 0), 2, 1, false, false},     // not a member
        {today.toString("yyyy-MM-dd"), QTime(12, 0), 1, 1, false, false},     // nobody signed in
        {today.addDays(1).toString("yyyy-MM-dd"), QTime(0, 0), 8, 2, false, true},
        {today.addDays(4).toString("yyyy-MM-dd"), QTime(9, 0), 4, 5, false, true},
        {today.addDays(5).toString("yyyy-MM-dd"), QTime(0, 0, 1), 4, 6, false, false},
        {today.addDays(-3).toString("yyyy-MM-dd"), QTime(9, 0), 4, -2, true, true},
        {QVariant(), QTime(12, 0), 4, -1, false, false},
        {"", QTime(12, 0), 4, -1, false, false},
        {"31.12.2026", QTime(12, 0), 4, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expire.toString().toStdString() + " " + c.now.toString().toStdString());
        clock.set(QDateTime(today, c.now));
        UserDefaults::standard().setValue(Key::user_expire, c.expire);
        user().setUserType(c.type);
        user().setSecondary_vip_type(1);
        EXPECT_EQ(user().membershipRemainingDay(), c.days);
        EXPECT_EQ(user().isMemberLastDay(), c.lastDay);
        EXPECT_EQ(user().isMemberRemindDay(), c.remindDay);
    }

    // An enterprise account whose secondary membership ends now.
    EXPECT_FALSE(user().isEndMember());
    UserDefaults::standard().setValue(Key::user_expire, today.addDays(-1).toString("yyyy-MM-dd"));
    clock.set(QDateTime(today, QTime(0, 0)));
    user().setUserType(16);
    user().setSecondary_vip_type(4);
    EXPECT_TRUE(user().isMemberLastDay());
    EXPECT_TRUE(user().isEndMember());
}

TEST_F(UserCenterTest, WebFontDisplayFlagComesFromTheUserSettingsFile) {
    const QString key = "0123456789abcdef", iv = "fedcba9876543210";
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(Key::setup_url, StandinDocuments::settingsBaseUrl(standin.server()));
    QVariantMap payload = fullPayload();
    payload["uid"] = "77";  // one cipher block: its Base64 name ends in "==", sent percent-encoded

    // Without the service's key material the flag is left as it was.
    Keychain::shared().remove(KXKeychainItem::activate_secret_key);  // stored by an earlier run
    defaults.setValue(Key::DisplayIsActivedFont, "x");
    user().setUpUserconfigWithInfo(payload);
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // a settings document fetched would have been read
    EXPECT_EQ(defaults.string(Key::DisplayIsActivedFont), "x");

    Keychain::shared().setValue(KXKeychainItem::activate_secret_key, QVariantMap{{"key", key}, {"iv", iv}});
    const struct {
        std::optional<QByteArray> body;  // nothing: not published (404)
        QString flag;
    } cases[] = {{QByteArray(R"({"activate": "0"})"), "0"},
                 {QByteArray(R"({"activate": "1"})"), "1"},
                 {QByteArray(R"({"other": 1})"), "0"},
                 {QByteArray("not json"), "1"},
                 {std::nullopt, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.value_or("(none)").toStdString());
        const QString name =
            StandinDocuments::kSettingsFolder + '/' + StandinDocuments::userDocumentName("77", key, iv);
        if (c.body)
            StandinDocuments::publishUserSettings(standin.server(), "77", key, iv, *c.body);
        else
            standin->addDownload(name, StandinDownload{.httpStatus = 404});
        defaults.setValue(Key::DisplayIsActivedFont, "x");
        user().getSettingViewShowWebFontStateWithNet();
        EXPECT_TRUE(waitUntil([&] { return defaults.string(Key::DisplayIsActivedFont) != "x"; }));
        EXPECT_EQ(defaults.string(Key::DisplayIsActivedFont), c.flag);
        EXPECT_GE(standin->downloadCount(name), 1);
    }

    // An answer that arrives after sign-out changes nothing.
    StandinDocuments::publishUserSettings(standin.server(), "77", key, iv, R"({"activate": "0"})");
    user().getSettingViewShowWebFontStateWithNet();
    user().removeUserInfo();
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the answer has come and been read
    EXPECT_FALSE(defaults.contains(Key::DisplayIsActivedFont));
}

TEST_F(UserCenterTest, NightlyWindowSchedulesOncePerDateBetweenMidnightAndHalfPastOne) {
    NoticeLog log({Notice::UpdateNewWordAtMidnight});
    const QDate night = firstUnscheduledNight();
    const QStringList scheduledBefore = user().freshLoginInfoKeys();
    const struct {
        QDateTime now;
        bool schedules;
    } cases[] = {
        {QDateTime(night, QTime(1, 31)), false},
        {QDateTime(night, QTime(12, 0)), false},
        {QDateTime(night, QTime(0, 0)), true},
        {QDateTime(night, QTime(1, 30)), false},  // same date again
        {QDateTime(night.addDays(1), QTime(1, 30, 59)), true},
        {QDateTime(night.addDays(2), QTime(23, 59)), false},
    };
    // Not signed in: nothing at all.
    clock.set(QDateTime(night.addDays(-1), QTime(0, 10)));
    user().updateLoginInfo();
    EXPECT_TRUE(scheduler->timers.isEmpty());

    Keychain::shared().setValue(KXKeychainItem::token, "tok");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        scheduler->timers.clear();
        randomBounds.clear();
        clock.set(c.now);
        user().updateLoginInfo();
        EXPECT_EQ(scheduler->timers.contains(KXUserCenterTimer::freshLoginInfo), c.schedules);
        EXPECT_EQ(scheduler->timers.contains(KXUserCenterTimer::backGroundRefreshDB), c.schedules);
        if (!c.schedules) continue;
        // The random source is asked for at most four hours and at most one hour.
        EXPECT_EQ(randomBounds.mid(0, 2), (QList<quint32>{14400, 3600}));
        const auto refresh = scheduler->timers.value(KXUserCenterTimer::freshLoginInfo);
        const auto catalogue = scheduler->timers.value(KXUserCenterTimer::backGroundRefreshDB);
        EXPECT_EQ(refresh.start, 14399);
        EXPECT_EQ(catalogue.start, 3599);
        EXPECT_FALSE(refresh.repeats || catalogue.repeats);
    }
    const QStringList scheduled = {night.toString("yyyy-MM-dd"), night.addDays(1).toString("yyyy-MM-dd")};
    EXPECT_EQ(user().freshLoginInfoKeys(), scheduledBefore + scheduled);

    clock.set(QDateTime(night.addDays(3), QTime(0, 30)));
    user().updateLoginInfo();
    EXPECT_TRUE(scheduler->fire(KXUserCenterTimer::backGroundRefreshDB));
    EXPECT_EQ(services->catalogueChecks, 1);
    // Each scheduled night also asks for the offers, and posts when they are in.
    EXPECT_TRUE(waitUntil([&] { return log.count[Notice::UpdateNewWordAtMidnight] == 3; }));
}

TEST_F(UserCenterTest, NightlyRefreshPostsWhatTheMainWindowRedraws) {
    NoticeLog log({Notice::UpdateWebFontListAtMidnight, Notice::UpdateMembershipRemainingDaysRemind,
                   Notice::UpdateNewWordAtMidnight, KXHomeNotification::name});
    user().setUpUserconfigWithInfo(fullPayload());
    clock.set(QDateTime(firstUnscheduledNight(), QTime(0, 5)));
    user().updateLoginInfo();
    EXPECT_TRUE(waitUntil([&] { return log.count[Notice::UpdateNewWordAtMidnight] == 1; }));

    // Same types: lists and marks are redrawn, the signed-in state is not replaced.
    answerLogins(fullPayload());
    ASSERT_TRUE(scheduler->fire(KXUserCenterTimer::freshLoginInfo));
    EXPECT_TRUE(waitUntil([&] { return log.count[Notice::UpdateMembershipRemainingDaysRemind] == 1; }));
    EXPECT_EQ(log.count[Notice::UpdateWebFontListAtMidnight], 1);
    EXPECT_EQ(log.last[Notice::UpdateMembershipRemainingDaysRemind].value("uid").toInt(), 4711);
    EXPECT_EQ(log.count[KXHomeNotification::name], 0);

    // A new type: the main window gets the payload as a login message.
    QVariantMap upgraded = fullPayload();
    upgraded["vip_type"] = "group_member_master";
    answerLogins(upgraded);
    user().updateLoginInfoWithNet();
    EXPECT_TRUE(waitUntil([&] { return log.count[KXHomeNotification::name] == 1; }));
    EXPECT_EQ(log.last[KXHomeNotification::name].value("loginMessage").toMap().value("vip_type"),
              "group_member_master");
    EXPECT_TRUE(user().notShowTempMemberAlert());
    EXPECT_EQ(user().userType(), 128u);

    // A transport failure still redraws, without a payload.
    standin->scriptAnswer(path(KXEndpoint::login), StandinReply::status(500));
    user().updateLoginInfoWithNet();
    EXPECT_TRUE(waitUntil([&] { return log.count[Notice::UpdateMembershipRemainingDaysRemind] == 3; }));
    EXPECT_EQ(log.count[Notice::UpdateWebFontListAtMidnight], 3);
    EXPECT_TRUE(log.last[Notice::UpdateMembershipRemainingDaysRemind].isEmpty());
    EXPECT_EQ(user().userType(), 128u);
}

TEST_F(UserCenterTest, SixPurchaseChecksTwentySecondsApartUnlessOneSeesTheNewType) {
    NoticeLog log({KXHomeNotification::name, Notice::UpdateWebFontListAtMidnight});
    user().setUpUserconfigWithInfo(fullPayload());
    answerLogins(fullPayload());

    user().updatePayMemberStateWithNet();
    const auto timer = scheduler->timers.value(KXUserCenterTimer::freshPayState);
    EXPECT_EQ(timer.start, 0);
    EXPECT_EQ(timer.interval, 20);
    EXPECT_TRUE(timer.repeats);
    for (int i = 0; i < 8; ++i) {
        scheduler->fire(KXUserCenterTimer::freshPayState);
        ASSERT_TRUE(waitUntil([&] { return loginRequests() == std::min(i + 1, 6); }));
    }
    testing_support::requestsSentSoFarAnswered();  // a further request would have reached the service
    EXPECT_EQ(loginRequests(), 6);
    EXPECT_FALSE(scheduler->timers.contains(KXUserCenterTimer::freshPayState));  // the series is over
    EXPECT_EQ(log.count[KXHomeNotification::name], 0);

    // The membership bought in the browser shows at the first check: the series stops there.
    standin->clearRequests();
    QVariantMap bought = fullPayload();
    bought["secondary_vip_type"] = "member";
    answerLogins(bought);
    user().updatePayMemberStateWithNet();
    scheduler->fire(KXUserCenterTimer::freshPayState);
    EXPECT_TRUE(waitUntil([&] { return log.count[KXHomeNotification::name] == 1; }));
    EXPECT_EQ(log.count[Notice::UpdateWebFontListAtMidnight], 1);
    EXPECT_EQ(user().payCount(), 0);
    for (int i = 0; i < 3; ++i) scheduler->fire(KXUserCenterTimer::freshPayState);
    testing_support::requestsSentSoFarAnswered();  // a request sent would have reached the service
    EXPECT_EQ(loginRequests(), 1);
}

// Signing out while a purchase check is under way: its answer is the signed-out
// account's and is not applied (it would sign that account back in), and no
// check follows.
TEST_F(UserCenterTest, ASignOutEndsThePurchaseChecksAndDropsTheAnswerUnderWay) {
    NoticeLog log({KXHomeNotification::name});
    user().setUpUserconfigWithInfo(fullPayload());
    QVariantMap bought = fullPayload();
    bought["secondary_vip_type"] = "member";
    // The answer waits until the user has signed out.
    QSemaphore signedOut;
    struct Release {
        QSemaphore& gate;
        ~Release() { gate.release(); }
    } release{signedOut};
    std::atomic<bool> answered{false};
    standin->setDefaultAnswer(path(KXEndpoint::login), [&](const StandinRequest&) {
        signedOut.acquire();
        answered = true;
        return StandinServer::envelope(bought);
    });

    user().updatePayMemberStateWithNet();
    scheduler->fire(KXUserCenterTimer::freshPayState);
    ASSERT_TRUE(waitUntil([&] { return loginRequests() == 1; }));
    user().removeUserInfo();
    signedOut.release();
    EXPECT_FALSE(scheduler->timers.contains(KXUserCenterTimer::freshPayState));
    // The answer under way has reached the program (and been dropped there).
    ASSERT_TRUE(waitUntil([&] { return answered.load(); }));
    answersGivenSoFarArrived();
    EXPECT_EQ(log.count[KXHomeNotification::name], 0);
    EXPECT_EQ(user().secondary_vip_type(), KXUserRecord::NotLoggedIn);
    EXPECT_TRUE(user().userinfo().isEmpty());
    EXPECT_TRUE(Keychain::shared().string(KXKeychainItem::token).isEmpty());
    EXPECT_EQ(loginRequests(), 1);
}

TEST_F(UserCenterTest, OffersAndCouponsDecideTheCornerMark) {
    standin->setDefaultAnswer(
        path(KXEndpoint::userTrialActivity),
        StandinServer::envelope(QVariantList{QVariantMap{{"name", "font_new_coupon"}, {"day", "3"}},
                                             QVariantMap{{"name", "trial"}}}));
    standin->setDefaultAnswer(path(KXEndpoint::userExtend),
                              StandinServer::envelope(QVariantMap{{"coupon_num", 2}}));

    // Signed out: only the offers are asked for, and the block runs once.
    QList<QVariantMap> results;
    user().updateNewWordInfo([&](const QVariantMap& r) { results.append(r); });
    EXPECT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results.first().value("type"), 2u);
    EXPECT_EQ(standin->requests(path(KXEndpoint::userExtend)).size(), 0);
    EXPECT_EQ(user().userTrialActivityInfo().keys(), (QStringList{"font_new_coupon", "trial"}));

    // Signed in: both answers are in before the block runs; coupons win.
    Keychain::shared().setValue(KXKeychainItem::token, "tok");
    user().updateNewWordInfo([&](const QVariantMap& r) { results.append(r); });
    EXPECT_TRUE(waitUntil([&] { return results.size() == 2; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // a third call would have come
    EXPECT_EQ(results.size(), 2);
    EXPECT_EQ(results.last(), (QVariantMap{{"type", 3u}, {"coupon_num", qint64(2)}}));
    EXPECT_EQ(user().subMarkViewType(), 3u);

    // Failed requests leave offers and coupons as they were and still end in one call of the block.
    standin->scriptAnswer(path(KXEndpoint::userTrialActivity), StandinReply::reset());
    standin->scriptAnswer(path(KXEndpoint::userExtend), StandinReply::error(5, "busy"));
    user().setCoupon_num(0);
    user().updateNewWordInfo([&](const QVariantMap& r) { results.append(r); });
    EXPECT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results.last().value("type"), 2u);
}

// The scheduled re-logins are logins with the stored token: the service needs
// both keys, present and empty, to read them as such.
TEST_F(UserCenterTest, ScheduledReloginsSendAnEmptyNameAndPassword) {
    user().setUpUserconfigWithInfo(fullPayload());
    answerLogins(fullPayload());
    const struct {
        const char* what;
        std::function<void()> start;
    } cases[] = {
        {"nightly refresh", [] { user().updateLoginInfoWithNet(); }},
        {"purchase check",
         [this] {
             user().updatePayMemberStateWithNet();
             scheduler->fire(KXUserCenterTimer::freshPayState);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin->clearRequests();
        c.start();
        ASSERT_TRUE(waitUntil([&] { return loginRequests() == 1; }));
        const StandinRequest r = *standin->lastRequest(path(KXEndpoint::login));
        for (const char* key : {"name", "password"}) {
            EXPECT_TRUE(r.form.contains(key)) << key;
            EXPECT_EQ(r.form.value(key), QVariant(QString())) << key;
        }
        EXPECT_EQ(r.form.value("token").toString(), "tok-4711");
    }
}

// The transport reads an answer without "errcode" as a success; so does the user record.
TEST_F(UserCenterTest, AnAnswerWithoutErrcodeIsASuccess) {
    NoticeLog log({KXHomeNotification::name, Notice::UpdateMembershipRemainingDaysRemind});
    user().setUpUserconfigWithInfo(fullPayload());
    const struct {
        const char* what;
        QVariant errcode;  // invalid: the answer has none
        bool applied;
    } cases[] = {
        {"absent", QVariant(), true},
        {"number 0", 0, true},
        {"text 0", "0", true},
        {"5", 5, false},
    };
    const QStringList types = {"member", "group_member_master"};
    int applied = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every answer names the other type, so an applied one shows as a change.
        QVariantMap payload = fullPayload();
        payload["vip_type"] = types.at((applied + 1) % 2);
        QVariantMap answer{{"quorvel_data", payload}, {"message", "success"}};
        QVariantMap extend{{"quorvel_data", QVariantMap{{"coupon_num", 4}}}, {"message", "success"}};
        if (c.errcode.isValid()) {
            answer.insert("errcode", c.errcode);
            extend.insert("errcode", c.errcode);
        }
        standin->setDefaultAnswer(path(KXEndpoint::login), answer);
        standin->setDefaultAnswer(path(KXEndpoint::userExtend), extend);
        user().setCoupon_num(0);
        standin->clearRequests();

        user().updateLoginInfoWithNet();
        bool extended = false;
        user().updateNewWordInfo([&](const QVariantMap&) { extended = true; });
        ASSERT_TRUE(waitUntil([&] { return extended && loginRequests() == 1; }));
        if (c.applied) {
            ++applied;
            ASSERT_TRUE(
                waitUntil([&] { return log.count[Notice::UpdateMembershipRemainingDaysRemind] == applied; }));
        } else {
            testing_support::requestsSentSoFarAnswered();
            testing_support::poolWorkDone();  // the answer has come and been handled
        }
        EXPECT_EQ(log.count[Notice::UpdateMembershipRemainingDaysRemind], applied);
        EXPECT_EQ(log.count[KXHomeNotification::name], applied);
        EXPECT_EQ(user().userType(), applied % 2 ? 128u : 4u);
        EXPECT_EQ(user().coupon_num(), c.applied ? 4 : 0);
    }
}

TEST(KXSignedInSite, ThePageTypeJoinsTheQueryOfTheStoredAddress) {
    const struct {
        QVariant stored;
        QString address;
    } cases[] = {
        {"https://www.velvo.app/vqk?t=1", "https://www.velvo.app/vqk?t=1&type=11"},
        {"https://www.velvo.app/vqk", "https://www.velvo.app/vqk?type=11"},
        {"", ""},
        {QVariant(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            UserDefaults::standard().setValue(KXDefaultsKey::vqk_login_url, c.stored);
        else
            UserDefaults::standard().remove(KXDefaultsKey::vqk_login_url);
        EXPECT_EQ(KXSignedInSite::address(11), c.address);
    }
}
