// The road of one font against the stand-in service, under the test HOME and
// a test fontconfig setup: activation, download, unpacking, recording and
// what fontconfig then offers.

#include "ServiceCore/FontsCore/KXFontsCore.h"

#include "Home/HomeData/KXFilterData.h"
#include "JsDesign/KXJsDesignTask.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXFontBatchDownload.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"
#include "support/UserFonts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>

using namespace testing_support;

namespace {

// Catalogue fonts used here: 102 and 103 ordinary (is_install 1 and 0 in the
// standard catalogue: 103 is a font that may not be installed), 601 a member font.
constexpr int kOrdinary = 102;
constexpr int kMember = 601;

KXFontsCore& core() {
    return KXFontsCore::sharedKXFontsCore();
}

// Reads the file again at each call, so it can be polled while the design entries are still being
// written. A file that does not exist yet counts as no entries.
QVariantList designEntries() {
    QFile file(KXJsDesignTask::jsonFilePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return Json::parse(file.readAll()).toMap().value("fonts").toList();
}

// The ids go through Json::toText so that the tests can compare them with plain strings.
QStringList designIds() {
    QStringList ids;
    for (const QVariant& e : designEntries()) ids << Json::toText(e.toMap().value("id"));
    return ids;
}

class FontRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        forgetUserFonts();
        useTestFontconfig();
        ASSERT_TRUE(standin.isRunning());
        QVariantList rows = standardCatalogueFonts();
        for (QVariant& row : rows) {
            QVariantMap m = row.toMap();
            // Font 102 gets the address of 102.zip, the same name under which serveFont registers
            // its archive. The two have to agree or the download finds nothing.
            m["download_url"] = standin->downloadUrl(QStringLiteral("%1.zip").arg(m.value("fontid").toInt()));
            row = m;
        }
        // The catalogue has to be written before a test asks catalogueFont for a model.
        ASSERT_TRUE(writeCatalogue(KXPaths::catalogueFile(), rows));
        KXCatalogueContext::setCurrent(context);
        signIn(false);
    }
    // The context belongs to this one test, so the global pointer is cleared before the next
    // fixture sets its own.
    void TearDown() override { KXCatalogueContext::setCurrent(nullptr); }

    // The sign-in state lives in the keychain, the user configuration and the catalogue context.
    // All three are set together, since a change to only one would leave them contradicting each
    // other. SetUp signs in a non-member; a test calls this again to become a member.
    void signIn(bool member) {
        KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
        const quint32 type = member ? KXUserCenterConfig::Member : KXUserCenterConfig::NoMembership;
        // Signed in means a stored login token.
        Keychain::shared().setValue(KXKeychainItem::token, "tok-road");
        user.setIslogin(true);
        user.setUserType(type);
        user.setEvipInfo({});  // no enterprise fonts unless a test gives some
        // The fonts used in these tests count as activated on the web for members and non-members
        // alike, so membership is the only difference between the two.
        const QStringList active{"102", "103", "601"};
        user.setWebActiveFontList(active);
        context->setUser("u1", type, member);
        context->setWebFontLists(active, {});
    }

    // Serves the fixture font as the archive of a font id, under the name the service suggests.
    void serveFont(int fontid, const QString& fixtureFont, const QString& entryName) {
        // The archive is kept outside the program's own download folder, so a file found there was
        // really fetched.
        const QString zip = testHome() + QStringLiteral("/served/%1.zip").arg(fontid);
        ASSERT_TRUE(writeFontZip(zip, fixtureFont, entryName));
        StandinDownload dl;
        dl.filePath = zip;
        dl.suggestedName = QStringLiteral("%1.zip").arg(fontid);
        // Adding a download under a name already in use replaces the earlier answer, which lets a
        // test repair an archive that failed before.
        standin->addDownload(QStringLiteral("%1.zip").arg(fontid), dl);
    }

    KXFontBaseModelPtr catalogueFont(int fontid) {
        // The lookup answers entries that can hold several fonts, so the one with exactly this id
        // is searched for.
        const KXFontEntryList entries = KXFilterData().fontDataWithFontID(QString::number(fontid));
        for (const KXFontEntry& e : entries)
            for (const KXFontBaseModelPtr& f : e.fonts)
                if (f->fontid == fontid) return f;
        ADD_FAILURE() << "no catalogue font " << fontid;
        // An empty model instead of a null pointer lets the caller go on to its own checks after
        // the failure is reported.
        return std::make_shared<KXFontBaseModel>();
    }

    // Activates as a row's activate button does: web activation, then the download.
    QVariantMap activate(const KXFontBaseModelPtr& font) {
        QVariantMap answer;
        // Both blocks count, so a refusal ends the wait as well; the answer then stays empty.
        std::atomic<int> calls = 0;
        core().listCellActiveFontsWithFontModel(
            font, false,
            [&](const QVariantMap& a) {
                answer = a;
                ++calls;
            },
            [&](const QVariantMap&) { ++calls; });
        // The download starts without waiting for the activation's answer. Only that answer is
        // awaited below, so the font may not be installed when this returns and callers have to
        // wait for that themselves.
        core().downloadFontModel(font);
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
        return answer;
    }

    QVariantList localRows(int fontid) {
        return KXLocalFontsAnalyzer().localFontsDetailInfoWithFontIDs(QString::number(fontid));
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
};

TEST_F(FontRoadTest, AnOrdinaryFontIsActivatedDownloadedInstalledAndOffered) {
    serveFont(kOrdinary, "en-zh.ttf", "VelvoTestSong.ttf");
    const KXFontBaseModelPtr font = catalogueFont(kOrdinary);
    // is_install decides where the file goes: 1 leads to the user's font folder, 0 to the store,
    // as with font 103 in the batch test.
    ASSERT_EQ(font->is_install, 1);

    const QVariantMap answer = activate(font);
    EXPECT_EQ(answer.value("errcode").toInt(), 0);
    // The answer carries the very model that was passed in, not a copy, so changes to its path are
    // seen by the caller.
    EXPECT_EQ(answer.value("currentmodel").value<KXFontBaseModelPtr>(), font);
    const auto sent = standin->lastRequest("fontActivate");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->form.value("add_fonts"), "102");
    EXPECT_TRUE(sent->signatureValid);

    const QString installed = KXPaths::userFontsDir() + "/VelvoTestSong.ttf";
    ASSERT_TRUE(
        waitUntil([&] { return FontServices::shared().isFontAvailable("VelvoTestSong-Regular"); }, 10000));
    EXPECT_EQ(FontServices::shared().fontWithPostScriptName("VelvoTestSong-Regular")->path, installed);
    EXPECT_TRUE(QFileInfo(installed).isFile());
    EXPECT_EQ(standin->downloadCount("102.zip"), 1);

    // The records follow the move into the font folder.
    ASSERT_TRUE(waitUntil([&] { return font->ttfPath == installed; }));
    // Three records have to name the final place: the plist, which is keyed by the font's name,
    // the row in the local-fonts database and the model itself.
    EXPECT_EQ(KXFontPathsFile::fontsPlist().value(font->fontname), installed);
    ASSERT_EQ(localRows(kOrdinary).size(), 1);
    EXPECT_EQ(localRows(kOrdinary).first().toMap().value("ttfPath"), installed);
    EXPECT_EQ(font->ttfPath, installed);
    // The design entry is added after a delay of its own, so it gets its own wait.
    ASSERT_TRUE(waitUntil([] { return designIds().contains("102"); }, 6000));
    const QVariantMap entry = designEntries().first().toMap();
    // The design file writes the home folder as ~, unlike the other records, which hold the full
    // path.
    EXPECT_EQ(entry.value("path"), "~/.local/share/fonts/VelvoTestSong.ttf");

    // An application started afterwards finds it too.
    QProcess fcList;
    // A separate process has no share in this program's fontconfig state, so it finds the font
    // only through what is on disk.
    fcList.start("fc-list", {":postscriptname=VelvoTestSong-Regular", "file"});
    ASSERT_TRUE(fcList.waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(fcList.readAllStandardOutput()).contains(installed));

    // Activating it again downloads nothing: it is on the machine.
    activate(font);
    // The order matters: pool work could still send a request, so the pool is drained first and
    // the requests after it.
    poolWorkDone();
    requestsSentSoFarAnswered();  // a download asked for would have reached the service
    EXPECT_EQ(standin->downloadCount("102.zip"), 1);
}

TEST_F(FontRoadTest, AMemberFontGoesToTheStoreAndIsRegisteredForTheSession) {
    // SetUp signed in a non-member, for whom a member font would not be fetched.
    signIn(true);
    serveFont(kMember, "zh-en.ttf", "VelvoTestHei.ttf");
    const KXFontBaseModelPtr font = catalogueFont(kMember);
    ASSERT_TRUE(font->marketing.contains("vip"));

    EXPECT_EQ(activate(font).value("errcode").toInt(), 0);
    // The store path follows from the font id alone, so it can be computed before the file exists.
    const QString storeFile = KXMemberFontsCore().memberFontpathWithFontid(kMember);
    ASSERT_TRUE(
        waitUntil([&] { return FontServices::shared().isFontAvailable("VelvoTestHei-Regular"); }, 10000));
    EXPECT_TRUE(QFileInfo(storeFile).isFile());
    EXPECT_TRUE(font->isMemberFont);
    // The model points to the file in the store, while fontconfig is given a link in the session
    // folder.
    EXPECT_EQ(font->ttfPath, storeFile);
    // Registered for the session: a link in the session folder, nothing in the user's font folder.
    EXPECT_TRUE(FontServices::shared()
                    .fontWithPostScriptName("VelvoTestHei-Regular")
                    ->path.startsWith(KXPaths::sessionFontsDir()));
    EXPECT_TRUE(QDir(KXPaths::userFontsDir()).isEmpty());
    // A member font is recorded by id in the list beside the store. The plist of installed fonts
    // stays empty, because nothing was installed for good.
    EXPECT_EQ(PropertyList::read(KXMemberFontsCore().memberBasePath() + "memoryLro.plist").toStringList(),
              QStringList{"601"});
    EXPECT_TRUE(KXFontPathsFile::fontsPlist().dictionary().isEmpty());
    ASSERT_EQ(localRows(kMember).size(), 1);
    // The database holds the pseudo path, which KXFontNameReader resolves through the member font
    // loader, not the real place of the file.
    EXPECT_EQ(localRows(kMember).first().toMap().value("ttfPath"), "KXMemberFont:601");
    ASSERT_TRUE(waitUntil([] { return designIds().contains("601"); }, 6000));
}

TEST_F(FontRoadTest, DeactivationRemovesTheDesignEntryTellsTheServiceAndKeepsTheFile) {
    serveFont(kOrdinary, "en-zh.ttf", "VelvoTestSong.ttf");
    const KXFontBaseModelPtr font = catalogueFont(kOrdinary);
    activate(font);
    ASSERT_TRUE(waitUntil([] { return designIds().contains("102"); }, 8000));
    // An addition still waiting for its delay could put 102 back after the removal and upset the
    // check below.
    timersStartedBeforeFired(
        KXJsDesignTask::kAddDelayMs);  // every delayed addition of the activation has run

    // Even a refusal by the service leaves the entry removed.
    standin->scriptAnswer("fontActivate", StandinReply::error(5, "busy"));
    QVariantMap failure;
    bool failed = false, succeeded = false;
    core().listCellUnActiveFontsWithFontModel(
        font, [&](const QVariantMap&) { succeeded = true; },
        [&](const QVariantMap& a) {
            failed = true;
            failure = a;
        });
    // Checked without a wait: the entry is gone when the call returns, before the service has
    // answered.
    EXPECT_FALSE(designIds().contains("102"));
    ASSERT_TRUE(waitUntil([&] { return failed || succeeded; }));
    EXPECT_TRUE(failed);
    EXPECT_EQ(failure.value("errcode").toInt(), 5);
    // A deactivation uses the same request as an activation and differs in the field: the id
    // stands in un_add_fonts, and add_fonts is absent.
    EXPECT_EQ(standin->lastRequest("fontActivate")->form.value("un_add_fonts"), "102");
    EXPECT_FALSE(standin->lastRequest("fontActivate")->form.contains("add_fonts"));

    poolWorkDone();  // a removal of the file would have run
    EXPECT_TRUE(QFileInfo(KXPaths::userFontsDir() + "/VelvoTestSong.ttf").isFile());
    EXPECT_TRUE(FontServices::shared().isFontAvailable("VelvoTestSong-Regular"));
    // The local row stays too, so the font still counts as being on the machine.
    EXPECT_EQ(localRows(kOrdinary).size(), 1);
}

TEST_F(FontRoadTest, ASignedOutUserActivatesNothing) {
    // Signed in means a stored token as well as the flag, so both are taken away.
    Keychain::shared().remove(KXKeychainItem::token);
    KXUserCenterConfig::sharedKXUserCenterConfig().setIslogin(false);
    int failures = 0;
    // Starts with an entry in it, so finding it empty later proves that the block really passed an
    // empty map.
    QVariantMap failure{{"x", 1}};
    core().listCellActiveFontsWithFontModel(
        catalogueFont(kOrdinary), false, [](const QVariantMap&) { ADD_FAILURE(); },
        [&](const QVariantMap& a) {
            ++failures;
            failure = a;
        });
    poolWorkDone();
    requestsSentSoFarAnswered();  // an activation sent would have been answered, a second block run
    // Exactly one failure: none would leave the caller waiting, and two would run its block twice.
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_TRUE(standin->requests("fontActivate").isEmpty());
}

TEST_F(FontRoadTest, ADamagedArchiveEndsInUnpackFailureAndRecordsNothing) {
    const QString zip = testHome() + "/served/102.zip";
    ASSERT_TRUE(writeFontZip(zip, "en-zh.ttf", "VelvoTestSong.ttf"));
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(f.size() / 2);  // cut short, like an interrupted transfer that was kept
    f.close();
    // The archive is put where a finished transfer would leave it, so the test enters the road at
    // the unpacking step and needs no service.
    const QString downloaded = KXPaths::ensureDir(KXPaths::fontsDownloadDir()) + "/102.zip";
    ASSERT_TRUE(QFile::copy(zip, downloaded));

    int calls = 0;
    QVariantMap failure;
    core().installFontsByPath(
        downloaded, catalogueFont(kOrdinary), [&](const QVariantMap&) { ++calls; },
        [&](const QVariantMap& a) {
            ++calls;
            failure = a;
        });
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    poolWorkDone();  // a second block would have been posted
    EXPECT_EQ(calls, 1);
    // The info text says that unpacking failed; the cause is reported separately under message.
    EXPECT_EQ(failure.value("info"), "解压失败");
    EXPECT_FALSE(failure.value("message").toString().isEmpty());
    // The damaged archive is deleted, so a later attempt does not meet it again.
    EXPECT_FALSE(QFileInfo::exists(downloaded));
    // Nothing may point to a font that never arrived: no plist entry, no database row and no file
    // in the font folder.
    EXPECT_TRUE(KXFontPathsFile::fontsPlist().dictionary().isEmpty());
    EXPECT_TRUE(localRows(kOrdinary).isEmpty());
    EXPECT_TRUE(QDir(KXPaths::userFontsDir()).isEmpty());
}

TEST_F(FontRoadTest, AFailingDownloadIsReportedOnceAndTheUrlWorksAgainLater) {
    StandinDownload broken;
    broken.data = QByteArray(50000, 'x');
    // The connection breaks after 1000 of 50000 bytes, so the failure comes in the middle of the
    // body and not as an HTTP status.
    broken.resetAfterBytes = 1000;
    standin->addDownload("102.zip", broken);
    const QString url = standin->downloadUrl("102.zip");

    int failures = 0, successes = 0;
    core().downloadFontsWithFontPath(
        url, {}, [&](const QVariantMap&) { ++successes; }, [&](const QVariantMap&) { ++failures; });
    ASSERT_TRUE(waitUntil([&] { return failures + successes > 0; }));
    requestsSentSoFarAnswered();
    poolWorkDone();  // a second block, from the transfer or its unpacking, would have come
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    // The entry must be released on failure. While it stands, the address counts as being fetched
    // and a new download of it could not claim it.
    EXPECT_FALSE(KXGlobalDataBase::sharedKXGlobalDataBase().hasDownLoadTask(url));

    serveFont(kOrdinary, "en-zh.ttf", "VelvoTestSong.ttf");
    QString path;
    core().downloadFontsWithFontPath(
        url, {}, [&](const QVariantMap& a) { path = a.value("path").toString(); },
        [&](const QVariantMap&) { ++failures; });
    // One failure is already counted from the first part, so only a second one ends this wait
    // early.
    ASSERT_TRUE(waitUntil([&] { return !path.isEmpty() || failures > 1; }));
    // The path reported is the one the download folder derives from the address.
    EXPECT_EQ(path, KXDownloadFolder::fileForUrl(url));
    EXPECT_EQ(failures, 1);
}

TEST_F(FontRoadTest, AnArchiveAddressNamedLikeAFileOfTheProgramLeavesThatFileAlone) {
    // Three fonts installed before, and the local-fonts database.
    ASSERT_TRUE(KXFontPathsFile::fontsPlist().setValues(
        {{"Earlier A", "/fonts/a.ttf"}, {"Earlier B", "/fonts/b.ttf"}, {"Earlier C", "/fonts/c.ttf"}}));
    ASSERT_EQ(localRows(kOrdinary).size(), 0);  // opens the database
    // The database lies in the fonts download folder, so an archive stored there under the last
    // part of its address would overwrite it.
    const QString localFonts = KXPaths::fontsDownloadDir() + "/localfonts.sqlite";
    ASSERT_TRUE(QFileInfo(localFonts).isFile());

    // One ordinary font and one that may not be installed, so both the way to the font folder and
    // the way to the store are covered.
    const struct {
        int fontid;
        const char* address;  // the archive's address ends in this name
        const char* fixture;
        const char* entry;
    } cases[] = {
        {kOrdinary, "fontsPlist.plist", "en-zh.ttf", "VelvoTestSong.ttf"},
        {103, "localfonts.sqlite", "no-version.ttf", "VelvoTestNoVer.ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString zip = testHome() + "/served/" + c.address;
        ASSERT_TRUE(writeFontZip(zip, c.fixture, c.entry));
        StandinDownload dl;
        dl.filePath = zip;
        dl.suggestedName = c.address;
        standin->addDownload(c.address, dl);
        const KXFontBaseModelPtr font = catalogueFont(c.fontid);
        // Replaces the address from the catalogue in this model only; the catalogue file keeps the
        // usual one.
        font->download_url = standin->downloadUrl(c.address);
        activate(font);
        // The row is written when the font has been unpacked and recorded, so it marks the end of
        // the whole road.
        ASSERT_TRUE(waitUntil([&] { return localRows(c.fontid).size() == 1; }, 10000));
        EXPECT_EQ(standin->downloadCount(c.address), 1);
    }
    const QVariantMap installed = KXFontPathsFile::fontsPlist().dictionary();
    // The three earlier entries and font 102 make 4. Font 103 goes to the store and adds none, and
    // an overwritten plist would have lost the earlier ones.
    EXPECT_EQ(installed.size(), 4) << QStringList(installed.keys()).join(", ").toStdString();
    EXPECT_EQ(installed.value("Earlier B"), "/fonts/b.ttf");
    EXPECT_TRUE(QFileInfo(localFonts).isFile());
    EXPECT_EQ(localRows(kOrdinary).size(), 1);
    EXPECT_EQ(QDir(KXPaths::downloadsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "archives and unpacking folders are gone";
}

TEST_F(FontRoadTest, TheBatchSkipsInstalledAndForbiddenFontsAndGivesUpOnAFailingOne) {
    // 102 is on the machine already; 601 is a member font of a non-member;
    // 301 keeps failing; 103 comes after it and is fetched all the same.
    serveFont(kOrdinary, "en-zh.ttf", "VelvoTestSong.ttf");
    bool first = false;
    // Installs 102 from a local archive, so that the batch finds it on the machine without any
    // download being counted for it.
    core().installFontsByPath(
        [&] {
            const QString p = KXPaths::ensureDir(KXPaths::fontsDownloadDir()) + "/pre.zip";
            writeFontZip(p, "en-zh.ttf", "VelvoTestSong.ttf");
            return p;
        }(),
        catalogueFont(kOrdinary), [&](const QVariantMap&) { first = true; }, [&](const QVariantMap&) {});
    // The batch must not start earlier, or 102 would not yet count as installed and would be
    // fetched.
    ASSERT_TRUE(waitUntil([&] { return first; }));
    serveFont(kMember, "zh-en.ttf", "VelvoTestHei.ttf");
    serveFont(103, "no-version.ttf", "VelvoTestNoVer.ttf");
    StandinDownload refused;
    refused.httpStatus = 500;
    standin->addDownload("301.zip", refused);

    bool done = false;
    // The order of the fonts is part of the test: 103 stands behind the failing 301, so a batch
    // that stopped there would never reach it. The two values at the end go with the two retries
    // counted below.
    KXFontBatchDownload::start(
        {catalogueFont(kOrdinary), catalogueFont(kMember), catalogueFont(301), catalogueFont(103)},
        [&] { done = true; }, {50, 100});
    ASSERT_TRUE(waitUntil([&] { return done; }, 15000));
    // 102 and 601 were served and would have been delivered, so a count of 0 means that the batch
    // never asked for them.
    EXPECT_EQ(standin->downloadCount("102.zip"), 0);
    EXPECT_EQ(standin->downloadCount("601.zip"), 0);
    EXPECT_EQ(standin->downloadCount("301.zip"), 3);  // the first try and two retries
    EXPECT_EQ(standin->downloadCount("103.zip"), 1);
    // 103 may not be installed for good: it went to the store.
    EXPECT_EQ(localRows(103).first().toMap().value("ttfPath"), "KXMemberFont:103");
    // Fonts in the store are listed by kind: 103 is here because it may not be installed, while
    // member fonts such as 601 have a list of their own.
    EXPECT_EQ(KXMemberFontsCore().memoryOtherFontsList(), QStringList{"103"});
    EXPECT_EQ(KXFontPathsFile::tempFonts().dictionary(),
              (QVariantMap{{"103", KXDownloadFolder::fileForUrl(standin->downloadUrl("103.zip"))}}));
}

TEST_F(FontRoadTest, TheBatchByIdsFetchesMemberFontsTheEnterpriseMayUse) {
    // The user is still a non-member, for whom the batch above skipped 601. The enterprise list
    // alone makes the difference here.
    KXUserCenterConfig::sharedKXUserCenterConfig().setEvipInfo({{"evipFonts", QStringList{"601"}}});
    serveFont(kMember, "zh-en.ttf", "VelvoTestHei.ttf");
    bool done = false;
    core().downloadFontsWithFontIds(
        {"601"}, [&] { done = true; }, [] { ADD_FAILURE(); });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(standin->downloadCount("601.zip"), 1);
    // Although the right to it comes from the enterprise, the font is recorded among the member
    // fonts.
    EXPECT_EQ(KXMemberFontsCore().memoryMemberFontsList(), QStringList{"601"});
    EXPECT_TRUE(QFileInfo(KXMemberFontsCore().memberFontpathWithFontid(kMember)).isFile());
}

TEST_F(FontRoadTest, ConcurrentInstallationsLoseNoFontsPlistEntry) {
    // Six different fonts, so that no installation meets a font another one has already put in
    // place.
    const char* fixtures[] = {"en-zh.ttf",      "zh-en.ttf",
                              "no-version.ttf", "no-version-anywhere.ttf",
                              "zh-tw-only.ttf", "fullwidth-tab.ttf"};
    int ended = 0;
    for (int i = 0; i < 6; ++i) {
        auto font = std::make_shared<KXFontBaseModel>();
        // The models are made by hand and not taken from the catalogue, so each can have an id and
        // a name of its own.
        font->fontid = 9000 + i;
        // The plist is keyed by this name; equal names would share one entry and spoil the count
        // at the end.
        font->fontname = QStringLiteral("font %1").arg(i);
        // Only a font that may be installed gets a plist entry; with 0 it would go to the store.
        font->is_install = 1;
        const QString zip =
            KXPaths::ensureDir(KXPaths::fontsDownloadDir()) + QStringLiteral("/c%1.zip").arg(i);
        ASSERT_TRUE(writeFontZip(zip, fixtures[i], QStringLiteral("c%1.ttf").arg(i)));
        // Each installation is started without waiting for the one before, so their changes to the
        // plist can overlap.
        core().installFontsByPath(
            zip, font, [&](const QVariantMap&) { ++ended; },
            [&](const QVariantMap& a) {
                ADD_FAILURE() << a.value("message").toString().toStdString();
                // A failure counts as ended too, so the wait below ends at once and the test
                // reports the message instead of a timeout.
                ++ended;
            });
    }
    ASSERT_TRUE(waitUntil([&] { return ended == 6; }, 10000));
    // If two installations read the plist, added their own entry and wrote it back at the same
    // time, one entry would be lost and fewer than 6 remain.
    EXPECT_EQ(KXFontPathsFile::fontsPlist().dictionary().size(), 6);
}

}  // namespace
