// The road of a row click in the My fonts and member lists, against the real
// font core, the stand-in over HTTP and a test fontconfig: where each click
// goes, the busy state and its end by path, progress shares, the two lists'
// differences, and the whole road into a temporary font folder.

#include "Home/HomeData/KXMarketingMarks.h"
#include "Home/MemberFonts/KXMemberFontsRoad.h"

#include "MemberFontsLeftovers.h"
#include "Platform/Clock/Clock.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/ShownToast.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace testing_support;

namespace {

// The page side of the road: what it was asked to do.
class Owner : public KXMemberFontsRoadOwner {
  public:
    // The record keeps changing, so its progress is copied at the moment of the call. The progress
    // test reads the whole course from this list; the record itself would show just the latest
    // value.
    void reloadRecord(const KXFontBaseModelPtr& r) override {
        reloads << r->fontid;
        progress << r->progress;
    }
    // Rows count as present unless a test puts their id into gone, so with an empty list the page
    // holds every record it is asked about.
    bool holdsRecord(const KXFontBaseModelPtr& r) const override { return !gone.contains(r->fontid); }
    void openLogin(int loginType) override { logins << loginType; }
    QWidget* toastView() const override { return view; }
    void selectRecord(const KXFontBaseModelPtr& r) override { selected << r->fontid; }
    void fontUnpacked(const KXFontBaseModelPtr& r) override { unpacked << r->fontid; }
    void activationEnded(const KXFontBaseModelPtr& r) override { ended << r->fontid; }
    void transferFailed(const KXFontBaseModelPtr& r) override { failed << r->fontid; }

    // Not owned. The fixture points it at its own widget, and a test that assigns a new Owner has
    // to set it again.
    QWidget* view = nullptr;
    // gone is set by the tests, the other lists are written by the callbacks. They hold font ids
    // and login types, not record pointers: a pointer kept here would keep alive the record that
    // AFetchThatOutlivesItsRecords lets die.
    QList<int> gone, reloads, logins, selected, unpacked, ended, failed;
    QList<double> progress;
};

// isMemberFont is worked out from the marks, so "m3,vip" gives a member font and the default empty
// text an ordinary one. No download address and no PostScript name are set: a test that wants a
// transfer or an activation by name adds them itself.
KXFontBaseModelPtr record(int fontid, const QString& name, int isInstall = 1, const QString& marketing = {}) {
    auto m = std::make_shared<KXFontBaseModel>();
    m->fontid = fontid;
    m->fontname = name;
    m->is_install = isInstall;
    m->marketing = marketing;
    m->isMemberFont = KXMarketingMarks::isMemberMarked(marketing);
    return m;
}

class MemberFontsRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        removeFontsOfEarlierTests();
        useTestFontconfig();
        ASSERT_TRUE(standin.isRunning());
        ASSERT_TRUE(writeCatalogue(KXPaths::catalogueFile(), standardCatalogueFonts()));
        KXCatalogueContext::setCurrent(context);
        clock = std::make_shared<FakeClock>(QDateTime::currentDateTime());
        Clock::setCurrent(clock);
        // With no last activation time the first click of a test is let through, even if an
        // earlier test clicked moments ago. The throttle test relies on it: its first step moves
        // the clock by 0 ms.
        global().setLastActivationTime(QString());
        signIn(true);
        owner.view = &view;
        view.resize(400, 300);
        view.show();
    }
    void TearDown() override {
        // The clock and the catalogue context are process-wide. Both are taken back here, or the
        // next test could work with this test's time and user.
        Clock::setCurrent(std::shared_ptr<Clock>());
        KXCatalogueContext::setCurrent(nullptr);
    }
    void signIn(bool in) {
        // The sign-in state lives in the keychain, in user() and in the catalogue context. All of
        // them change together, so that the road gets one answer wherever it asks.
        if (in)
            Keychain::shared().setValue(KXKeychainItem::token, "tok-road");
        else
            Keychain::shared().remove(KXKeychainItem::token);
        user().setIslogin(in);
        user().setUserType(in ? KXUserCenterConfig::Member : KXUserCenterConfig::NotLoggedIn);
        context->setUser(in ? "u1" : "", in ? KXUserCenterConfig::Member : 1, in);
    }
    // The next click is past the ten-second throttle.
    void later() { clock->advanceMSecs(10001); }
    // A fixture font as the archive of fontid; slow: padded and sent in about
    // a hundred steps, so the transfer reports its progress.
    QString serve(int fontid, const QString& fixtureFont, const QString& entry, bool slow = false) {
        const QString zip = testHome() + QStringLiteral("/served/%1.zip").arg(fontid);
        QDir().mkpath(QFileInfo(zip).path());
        QFile f(fixture("fonts/" + fixtureFont));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The entry name is the name the font file has after unpacking: VelvoTestSong.ttf is later
        // looked for under that name in the user font folder.
        QList<ZipEntrySpec> entries{{entry, f.readAll()}};
        if (slow) {
            QByteArray noise(100000, Qt::Uninitialized);  // stored as is
            // The fixed seed gives the same bytes in every run, so the archive keeps its size and
            // the transfer its pace.
            quint32 x = 88172645u;
            for (char& b : noise) b = char(x = x * 1664525u + 1013904223u >> 8);
            entries.append({"noise.bin", noise});
        }
        EXPECT_TRUE(writeZip(zip, entries));
        StandinDownload dl;
        dl.filePath = zip;
        dl.suggestedName = QStringLiteral("%1.zip").arg(fontid);
        // A hundredth of the size, twenty times a second, makes the transfer last about five
        // seconds whatever the size: 150000 bytes are sent at 1500 * 20 = 30000 a second.
        if (slow) dl.bytesPerSecond = int(QFileInfo(zip).size() / 100) * 20;
        standin->addDownload(dl.suggestedName, dl);
        return standin->downloadUrl(dl.suggestedName);
    }
    // Usage reports of a click (fontDown with an activation list).
    int reports() {
        int n = 0;
        // Each request with an activation list adds one. The count runs over the whole test, so a
        // caller compares it with a count taken before the click or adds up the clicks it expects.
        for (const StandinRequest& r : standin->requests("fontDown")) n += r.form.contains("activation");
        return n;
    }
    QStringList recents() {
        // There is no archive until something has been written, which counts as an empty list.
        // SkipEmptyParts does the same for a user without an entry; a plain split would give one
        // empty id. u1 is the user that signIn sets.
        const auto archive = KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey("recentFonts");
        // The ids newest first, in one text joined by ",".
        return archive ? archive->value("u1").toString().split(',', Qt::SkipEmptyParts) : QStringList();
    }
    // A real file standing for an installed font.
    QString installedFile(const QString& name) {
        const QString path = testHome() + "/installed/" + name + ".ttf";
        QDir().mkpath(QFileInfo(path).path());
        // QFile::copy does not overwrite, and its result is left aside: a second call with the
        // same name keeps the first file, which has the same content.
        QFile::copy(fixture("fonts/en-zh.ttf"), path);
        return path;
    }
    void putInStore(int fontid) {
        // The path comes from the member font core itself, so the file lies where the road will
        // look for it.
        const QString file = KXMemberFontsCore().memberFontpathWithFontid(fontid);
        QDir().mkpath(QFileInfo(file).path());
        // The copy fails if the file is already there, so a font can be put into the store once
        // until it is removed again.
        ASSERT_TRUE(QFile::copy(fixture("fonts/zh-en.ttf"), file));
    }

    // Declared first and therefore destroyed last: the service is still up while the other members
    // go.
    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    std::shared_ptr<FakeClock> clock;
    Owner owner;
    QWidget view;
};

// Each case gets a road of its own, but the store, the installed-fonts file and the owner carry
// over. A case that puts a font into the store therefore uses an id that no later case clicks.
TEST_F(MemberFontsRoadTest, AClickGoesWhereTheMachineAndTheUserSay) {
    struct Case {
        const char* what;
        KXMemberFontsRoadPolicy policy;
        bool signedIn = true;
        KXFontBaseModelPtr font;
        QString plistPath;  // written to the installed-fonts file first
        bool storeHolds = false;
        QString handedOver;  // the path given to the font core, "" none
        QList<int> logins;
        bool reported = true;
    };
    const QString file = installedFile("PlistHit");
    const auto ps = [] {
        // With no installed file, no store copy and no download address, the PostScript name is
        // what is left to activate by. The path handed over is then that name behind the prefix
        // KXPSName:.
        auto m = record(710, "NoUrl");
        m->ps_name = "VelvoTestSong-Regular";
        return m;
    }();
    const auto otherPc = [] {
        auto m = record(711, "Elsewhere");
        m->isOtherPcFont = true;
        return m;
    }();
    // It carries no member mark; is_install 0 is what sets it apart from an installed font, and
    // the case expects it to come from the member store all the same.
    const auto session = record(712, "SessionOnly", 0);
    const auto gone = record(713, "GoneRow");
    // From here on holdsRecord denies this row, so its click is still reported but hands nothing
    // to the font core.
    owner.gone << 713;
    const Case cases[] = {
        {.what = "signed out, member font: login of type 1",
         .policy = KXMemberFontsRoadPolicy::myFonts(),
         .signedIn = false,
         .font = record(601, "M", 1, "m3,vip"),
         .logins = {1},
         .reported = false},
        {.what = "signed out, ordinary font: plain login",
         .policy = KXMemberFontsRoadPolicy::myFonts(),
         .signedIn = false,
         .font = record(102, "O"),
         .logins = {0},
         .reported = false},
        {.what = "signed out on the member list: its login request",
         .policy = KXMemberFontsRoadPolicy::memberList(),
         .signedIn = false,
         .font = record(102, "O"),
         .logins = {1},
         .reported = false},
        {.what = "a font of another machine: toast only",
         .policy = KXMemberFontsRoadPolicy::myFonts(),
         .font = otherPc,
         .reported = false},
        {.what = "installed-fonts hit",
         .policy = KXMemberFontsRoadPolicy::myFonts(),
         .font = record(720, "PlistHit"),
         .plistPath = file,
         .handedOver = file},
        {.what = "member font in the store",
         .policy = KXMemberFontsRoadPolicy::myFonts(),
         .font = record(601, "StoreMember", 1, ",vip,"),
         .storeHolds = true,
         .handedOver = "KXMemberFont:601"},
        {.what = "session font in the store",
         .policy = KXMemberFontsRoadPolicy::myFonts(),
         .font = session,
         .storeHolds = true,
         .handedOver = "KXMemberFont:712"},
        {.what = "known only by PostScript name",
         .policy = KXMemberFontsRoadPolicy::myFonts(),
         .font = ps,
         .handedOver = "KXPSName:VelvoTestSong-Regular"},
        {.what = "no PostScript activation on the member list",
         .policy = KXMemberFontsRoadPolicy::memberList(),
         .font = record(714, "NoUrlMember", 1, "vip"),
         .handedOver = ""},
        {.what = "a row that is gone: report only",
         .policy = KXMemberFontsRoadPolicy::myFonts(),
         .font = gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this step the throttle of the My fonts list would swallow a case that follows a
        // handled click.
        later();
        signIn(c.signedIn);
        owner.logins.clear();
        // The installed-fonts file is keyed by the font's name, not by its id.
        if (!c.plistPath.isEmpty()) KXFontPathsFile::fontsPlist().setValue(c.font->fontname, c.plistPath);
        if (c.storeHolds) putInStore(c.font->fontid);
        const int before = reports();
        KXMemberFontsRoad road(c.policy, &owner);
        road.click(c.font);
        // Checked at once: a transfer of another case may end with a toast of its own later.
        if (c.font->isOtherPcFont && c.policy.otherPcAndThrottle)
            EXPECT_TRUE(waitUntil([] { return shownToast() == "此电脑未安装该字体"; }));
        // As vectors: QList compares two empty lists by handing memcmp a null pointer.
        EXPECT_EQ(std::vector<int>(owner.logins.cbegin(), owner.logins.cend()),
                  std::vector<int>(c.logins.cbegin(), c.logins.cend()));
        // This wait shows that the report came; the drain and the exact comparison after it show
        // that no second one did. For a case without a report the drain is the whole proof.
        if (c.reported) EXPECT_TRUE(waitUntil([&] { return reports() == before + 1; }));
        poolWorkDone();
        requestsSentSoFarAnswered();  // a report sent would have reached the service
        EXPECT_EQ(reports(), before + (c.reported ? 1 : 0));
        if (!c.handedOver.isEmpty()) {
            // ttfPath takes exactly the text handed to the font core, be it a real path or a
            // pseudo path such as KXMemberFont:601. The same text is the key in busyPaths and in
            // the activation records.
            EXPECT_EQ(c.font->ttfPath, c.handedOver);
            EXPECT_EQ(road.busyPaths(), QStringList{c.handedOver});
            // Handing over puts the record at 0.95. The step to 1.0 belongs to the end of the
            // activation, which also takes the path out of busyPaths.
            EXPECT_DOUBLE_EQ(c.font->progress, 0.95);
            EXPECT_EQ(c.font->cellType, 1u);
            EXPECT_TRUE(c.font->isLoading);
            EXPECT_TRUE(global().activationRecord(c.handedOver).contains("startTime"));
            // The font core ends the activation even with no application in front.
            ASSERT_TRUE(waitUntil([&] { return !c.font->isLoading; }));
            EXPECT_DOUBLE_EQ(c.font->progress, 1.0);
            EXPECT_TRUE(road.busyPaths().isEmpty());
        } else {
            EXPECT_TRUE(road.busyPaths().isEmpty());
        }
    }
    // The installed-fonts hit leaves the list as it was.
    EXPECT_EQ(KXFontPathsFile::fontsPlist().value("PlistHit"), file);
}

TEST_F(MemberFontsRoadTest, TheMyFontsThrottleLetsOneClickThroughInTenSeconds) {
    // The font core lifts the throttle when a change of font ends: the clicks
    // here fall while a slow download runs, before any change of font.
    KXMemberFontsRoad road(KXMemberFontsRoadPolicy::myFonts(), &owner);
    const auto font = record(102, "Throttled");
    font->download_url = serve(102, "en-zh.ttf", "VelvoTestSong.ttf", true);
    struct Step {
        qint64 afterMs;
        bool handled;
    };
    // Counted from the last handled click: 0 passes, 3000 and 3000 + 7000 = 10000 are refused,
    // 10001 passes, then 10000 is refused and 10001 passes. So exactly ten seconds is still too
    // early, and a refused click does not start the wait anew.
    const Step steps[] = {{0, true}, {3000, false}, {7000, false}, {1, true}, {10000, false}, {1, true}};
    int handled = 0;
    for (const Step& s : steps) {
        clock->advanceMSecs(s.afterMs);
        road.click(font);
        handled += s.handled;
        // The wait uses the running total, so it could already be true when a refused click is
        // about to report wrongly. The exact count after the loop catches that.
        ASSERT_TRUE(waitUntil([&] { return reports() == handled; })) << "after " << s.afterMs;
    }
    poolWorkDone();
    requestsSentSoFarAnswered();  // a report sent would have reached the service
    EXPECT_EQ(reports(), 3);
    // Three clicks were handled, yet the id stands here once: a further click on a font being
    // fetched starts no second transfer.
    EXPECT_EQ(road.transferringIds(), QList<int>{102});
    // The member list has no throttle.
    KXMemberFontsRoad member(KXMemberFontsRoadPolicy::memberList(), &owner);
    // The clock stands still between these two clicks and both are reported, so the count goes
    // from 3 to 3 + 2 = 5.
    member.click(font);
    member.click(font);
    EXPECT_TRUE(waitUntil([&] { return reports() == 5; }));
    // The slowed archive needs about five seconds to arrive, hence the wide limit.
    ASSERT_TRUE(waitUntil([&] { return !font->isLoading; }, 30000));
}

TEST_F(MemberFontsRoadTest, AStaleEntryIsDroppedAndTheFontFetchedAgain) {
    const QString url = serve(102, "en-zh.ttf", "VelvoTestSong.ttf");
    auto font = record(102, "Stale");
    font->download_url = url;
    // The entry names a file that does not exist, which is what makes it stale.
    KXFontPathsFile::fontsPlist().setValue("Stale", testHome() + "/nowhere/Stale.ttf");
    KXMemberFontsRoad road(KXMemberFontsRoadPolicy::myFonts(), &owner);
    road.click(font);
    // Checked without a wait: the click itself drops the entry and starts the transfer. The look
    // into the dictionary is needed because value() would be empty for a blanked key too.
    EXPECT_FALSE(KXFontPathsFile::fontsPlist().dictionary().contains("Stale")) << "removed, not blanked";
    EXPECT_TRUE(font->isLoading);
    EXPECT_TRUE(global().activationRecord("102.zip").contains("startTime"));
    // isLoading also goes false when a fetch fails, so progress 1.0 is needed to tell success from
    // failure.
    ASSERT_TRUE(waitUntil([&] { return font->progress == 1.0 && !font->isLoading; }));
    const QString installed = KXPaths::userFontsDir() + "/VelvoTestSong.ttf";
    EXPECT_EQ(font->ttfPath, installed);
    EXPECT_EQ(KXFontPathsFile::fontsPlist().value("Stale"), installed);
    EXPECT_EQ(owner.unpacked, QList<int>{102});
    EXPECT_EQ(owner.ended, QList<int>{102});
    // The download's timing record moved to the installed file.
    EXPECT_TRUE(global().activationRecord("102.zip").isEmpty());
    EXPECT_EQ(standin->downloadCount("102.zip"), 1);
}

TEST_F(MemberFontsRoadTest, AnEmptyAddressFailsAndEndsTheBusyState) {
    // With neither a download address nor a PostScript name there is nothing to activate, so the
    // click has to end in transferFailed.
    auto font = record(730, "NoUrlNoName");
    KXMemberFontsRoad road(KXMemberFontsRoadPolicy::myFonts(), &owner);
    road.click(font);
    ASSERT_TRUE(waitUntil([&] { return owner.failed == QList<int>{730}; }));
    EXPECT_FALSE(font->isLoading);
    EXPECT_LT(font->progress, 1.0);  // not shown as ready
    EXPECT_TRUE(road.transferringIds().isEmpty());
}

TEST_F(MemberFontsRoadTest, ProgressSharesOfDownloadAndUnpack) {
    // Unpack reports 0.5 then succeeds: 0.925 on the way.
    QString storedArchive;
    const QString url = serve(601, "zh-en.ttf", "VelvoTestHei.ttf", true);
    for (const auto& policy : {KXMemberFontsRoadPolicy::myFonts(), KXMemberFontsRoadPolicy::memberList()}) {
        SCOPED_TRACE(policy.name.toStdString());
        later();
        // The owner serves both passes. Without the clearing, the second pass would find the 0.925
        // of the first and not wait for its own.
        owner.progress.clear();
        auto font = record(601, "Shares", 1, "vip");
        font->download_url = url;
        KXMemberFontsRoad road(policy, &owner);
        // Stands in for the real unpacker and keeps its order of calls: progress, the file in its
        // place, then success with the path. The mark vip makes both lists ask for the store.
        road.setUnpacker([&](const QString& archive, bool store, int, auto progress, auto success, auto) {
            EXPECT_TRUE(store);
            storedArchive = archive;
            // Unpacking fills the stretch from 0.85 to 1.0, so half of it shows as 0.85 + 0.5 *
            // 0.15 = 0.925.
            progress(0.5);
            const QString placed = KXMemberFontsCore().memberFontpathWithFontid(601);
            QDir().mkpath(QFileInfo(placed).path());
            QFile::copy(fixture("fonts/zh-en.ttf"), placed);
            success(placed);
        });
        road.click(font);
        const auto unpackHalf = [&] {
            return std::any_of(owner.progress.begin(), owner.progress.end(),
                               [](double p) { return std::abs(p - 0.925) < 1e-9; });
        };
        ASSERT_TRUE(waitUntil(unpackHalf, 30000));
        ASSERT_TRUE(waitUntil([&] { return !font->isLoading; }));
        // success() was given the path of the placed file, but what goes on to the font core is
        // the pseudo path of the store.
        EXPECT_EQ(font->ttfPath, "KXMemberFont:601");
        QList<double> downloadShares;
        // Values from 0.85 upwards belong to unpacking and activation and are left out here.
        for (double p : owner.progress)
            if (p > 0 && p < 0.85) downloadShares << p;
        if (policy.downloadProgress) {
            // 0.85 x the fraction while the file arrives, rising.
            ASSERT_GT(downloadShares.size(), 3);
            // A list of one value is sorted as well; the size check before this keeps the test
            // from passing without real progress.
            EXPECT_TRUE(std::is_sorted(downloadShares.begin(), downloadShares.end()));
        } else {
            EXPECT_TRUE(downloadShares.isEmpty());
        }
        // If the file stayed in the store, the next pass would activate it at once and download
        // nothing.
        QFile::remove(KXMemberFontsCore().memberFontpathWithFontid(601));
    }
}

TEST_F(MemberFontsRoadTest, AnEndEndsExactlyTheRecordsOfItsPath) {
    const QString a = installedFile("EndA"), b = installedFile("EndB");
    KXFontPathsFile::fontsPlist().setValues({{"EndA", a}, {"EndB", b}});
    KXMemberFontsRoad road(KXMemberFontsRoadPolicy::myFonts(), &owner);
    auto fa = record(741, "EndA"), fb = record(742, "EndB");
    auto copy = record(742, "EndB");  // a second record of the same font, as after a reload
    road.click(fa);
    later();
    road.click(fb);
    later();
    road.click(copy);
    // Three clicks but two paths, since fb and copy share the one of EndB.
    ASSERT_EQ(road.busyPaths().size(), 2);
    // The font core's own ends have not been delivered yet: this one comes first.
    road.endActivityCell({{"ttfPath", b}});
    // The end is matched by path, not by record, so both records of EndB finish and
    // activationEnded comes once for each.
    EXPECT_FALSE(fb->isLoading);
    EXPECT_FALSE(copy->isLoading);
    EXPECT_DOUBLE_EQ(copy->progress, 1.0);
    EXPECT_TRUE(fa->isLoading);
    EXPECT_EQ(owner.ended, (QList<int>{742, 742}));
    // An end for a path that was not started, or with no path at all, must leave the running
    // activation of EndA alone.
    road.endActivityCell({{"ttfPath", "/never/started.ttf"}});
    road.endActivityCell({});
    EXPECT_TRUE(fa->isLoading);
    EXPECT_EQ(road.busyPaths(), QStringList{a});
    ASSERT_TRUE(waitUntil([&] { return !fa->isLoading; }));
    poolWorkDone();  // a second end would have been posted
    // 742 still stands here twice: the font core's own end for EndB adds nothing after the one
    // given by hand.
    EXPECT_EQ(owner.ended, (QList<int>{742, 742, 741}));
}

TEST_F(MemberFontsRoadTest, ASecondRecordOfAFontBeingFetchedJoinsTheDownload) {
    const QString url = serve(102, "en-zh.ttf", "VelvoTestSong.ttf", 20000);
    auto first = record(102, "Joined"), second = record(102, "Joined");
    first->download_url = second->download_url = url;
    // The member list has no throttle, so the second click counts although no time passes between
    // the two.
    KXMemberFontsRoad road(KXMemberFontsRoadPolicy::memberList(), &owner);
    road.click(first);
    road.click(second);
    EXPECT_EQ(road.transferringIds(), QList<int>{102});
    ASSERT_TRUE(waitUntil([&] { return !first->isLoading && !second->isLoading; }, 30000));
    EXPECT_DOUBLE_EQ(first->progress, 1.0);
    EXPECT_DOUBLE_EQ(second->progress, 1.0);
    // The second record started no download of its own, yet it gets the path and the full progress
    // from the one of the first.
    EXPECT_EQ(second->ttfPath, "KXMemberFont:102");
    EXPECT_EQ(standin->downloadCount("102.zip"), 1);
    EXPECT_EQ(owner.selected, (QList<int>{102, 102}));
}

TEST_F(MemberFontsRoadTest, TheTwoListsDifferWhereTheirPolicySays) {
    // One ordinary installed font with an existing file, one click on each list.
    const QString url = serve(102, "en-zh.ttf", "VelvoTestSong.ttf");
    struct Row {
        KXMemberFontsRoadPolicy policy;
        QString handedOver;
        bool recents;
        bool selects;
        bool localSection;
        QStringList storeList;
    };
    const QString file = installedFile("Differ");
    // The order of the rows matters: My fonts must leave the store list empty, and the member list
    // then puts 102 into it.
    const Row rows[] = {
        {KXMemberFontsRoadPolicy::myFonts(), file, true, false, false, {}},
        {KXMemberFontsRoadPolicy::memberList(), "KXMemberFont:102", false, true, false, {"102"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.policy.name.toStdString());
        later();
        KXFontPathsFile::fontsPlist().setValue("Differ", file);
        // A fresh owner empties all the logs of the previous row, but it also loses the view,
        // which is set again right after.
        owner = Owner();
        owner.view = &view;
        auto font = record(102, "Differ");
        font->download_url = url;
        // Recent fonts of other tests may already be in the archive, so growth is checked and not
        // a fixed number.
        const int recentBefore = recents().size();
        KXMemberFontsRoad road(r.policy, &owner);
        road.click(font);
        ASSERT_TRUE(waitUntil([&] { return font->progress == 1.0 && !font->isLoading; }, 20000));
        EXPECT_EQ(font->ttfPath, r.handedOver);
        if (r.recents) EXPECT_TRUE(waitUntil([&] { return recents().size() > recentBefore; }));
        poolWorkDone();  // a recent font written would be there
        EXPECT_EQ(recents().size() > recentBefore, r.recents);
        EXPECT_EQ(!owner.selected.isEmpty(), r.selects);
        // False for both rows: even the member list, which does fetch and unpack the font, does
        // not announce it through fontUnpacked.
        EXPECT_EQ(!owner.unpacked.isEmpty(), r.localSection);
        EXPECT_EQ(KXMemberFontsCore().memoryMemberFontsList(), r.storeList);
    }
    // The member list fetched the font into the store and dropped the installed entry.
    EXPECT_FALSE(KXFontPathsFile::fontsPlist().dictionary().contains("Differ"));
    EXPECT_TRUE(QFileInfo(KXMemberFontsCore().memberFontpathWithFontid(102)).isFile());
}

TEST_F(MemberFontsRoadTest, AFetchThatOutlivesItsRecordsInstallsTheFontAsItWas) {
    const QString url = serve(103, "en-zh.ttf", "VelvoTestSong.ttf", true);
    auto font = record(103, "Outlived");  // an ordinary font, installed for good
    font->download_url = url;
    KXMemberFontsRoad road(KXMemberFontsRoadPolicy::myFonts(), &owner);
    road.click(font);
    // The transfer has to be running before the record goes, or the test would not reach the case
    // it is about.
    ASSERT_TRUE(road.transferringIds().contains(103));
    // This is the last strong reference the test holds; the owner has noted nothing but ids.
    font.reset();  // the page was rebuilt: no row holds the record any more
    ASSERT_TRUE(waitUntil([&] { return !road.transferringIds().contains(103); }, 20000));
    // The transfer's id goes first and the entry in the installed-fonts file follows, so the two
    // are waited for one after the other.
    ASSERT_TRUE(waitUntil([] { return !KXFontPathsFile::fontsPlist().value("Outlived").isEmpty(); }, 10000));
    EXPECT_TRUE(KXFontPathsFile::fontsPlist().value("Outlived").startsWith(KXPaths::userFontsDir()));
    EXPECT_FALSE(KXMemberFontsCore().isMemberFontExistsAtPathWithFontid(103));
    const QVariantList rows = KXLocalFontsAnalyzer().localFontsDetailInfoWithFontIDs("103");
    ASSERT_EQ(rows.size(), 1);
    // The details read by id must not send the font to the member store either, as it was
    // installed for good.
    EXPECT_NE(rows.first().toMap().value("ttfPath"), "KXMemberFont:103");
    // The font folder as it was for the next test.
    QFile::remove(KXFontPathsFile::fontsPlist().value("Outlived"));
    KXFontPathsFile::fontsPlist().setValue("Outlived", QString());
}

TEST_F(MemberFontsRoadTest, AMemberFontIsNeverInstalledForGoodWhateverItsFlags) {
    const QString url = serve(601, "zh-en.ttf", "VelvoTestHei.ttf");
    // The record's flag was not set by anybody: the marks alone decide.
    auto font = record(601, "Marked", 1, " m3 , vip");
    // record() has set the flag from the marks, and it is turned off on purpose. The spaces around
    // the marks must not hide vip either.
    font->isMemberFont = false;
    font->download_url = url;
    KXMemberFontsRoad road(KXMemberFontsRoadPolicy::myFonts(), &owner);
    road.click(font);
    ASSERT_TRUE(waitUntil([&] { return font->progress == 1.0 && !font->isLoading; }, 20000));
    EXPECT_EQ(font->ttfPath, "KXMemberFont:601");
    // The folder must hold no file at all, so a font left behind by another test would fail this
    // check too.
    EXPECT_TRUE(QDir(KXPaths::userFontsDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(KXFontPathsFile::fontsPlist().value("Marked").isEmpty());
    // The font becomes usable under its PostScript name although nothing was placed in the user's
    // font folder.
    EXPECT_TRUE(
        waitUntil([] { return FontServices::shared().isFontAvailable("VelvoTestHei-Regular"); }, 10000));
    const QVariantList rows = KXLocalFontsAnalyzer().localFontsDetailInfoWithFontIDs("601");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toMap().value("ttfPath"), "KXMemberFont:601");

    struct Marks {
        const char* text;
        bool member;
    };
    // vip has to be a whole entry between commas: empty entries around it do not matter, while
    // vipx does not count.
    for (const Marks& m : {Marks{"vip", true}, Marks{"m3,vip", true}, Marks{",,vip,", true},
                           Marks{"vipx", false}, Marks{"m3", false}, Marks{"", false}})
        EXPECT_EQ(KXMarketingMarks::isMemberMarked(m.text), m.member) << m.text;
}

}  // namespace
