/*
 * Checks font registration from two sides: what this process can look up at once through
 * FontServices, and what another program sees, by running fc-match on the test configuration. A
 * test copies in fixture fonts, registers them, waits for the change notification, asks fc-match,
 * then takes the fonts back and waits again. The fixture counts those notifications, so the number
 * given to waitForRescan is a running total within one test: 1 after the first change, 2 after the
 * second.
 */
#include "Platform/FontServices/FontServices.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "support/LaterMarkers.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace testing_support;

namespace {

// What fc-match, run with the test configuration, answers for a PostScript name.
QString fcMatchPostScriptName(const QString& psName) {
    // Each call starts a new program, so the answer comes from the files and configuration on disk
    // and not from what this process remembers. fc-match prints its best substitute when no font
    // has the name, which is why callers compare the answer with the name instead of looking for
    // empty output.
    QProcess fcMatch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", qEnvironmentVariable("FONTCONFIG_FILE"));
    fcMatch.setProcessEnvironment(env);
    fcMatch.start("fc-match", {"-f", "%{postscriptname}", ":postscriptname=" + psName});
    // Reached when the program could not start or has not ended after 30 seconds; a comparison
    // that expects a font name then fails with this text in its output.
    if (!fcMatch.waitForFinished(30000)) return "<fc-match did not finish>";
    return QString::fromUtf8(fcMatch.readAllStandardOutput());
}

// Whether the process's current configuration (the toolkit's) lists a PostScript name.
bool toolkitConfigurationHas(const QString& psName) {
    const QByteArray name = psName.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
    // The null configuration means the process's current one. Listing, unlike matching, never
    // offers a substitute, so an empty set means the name is absent.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    // The set, the object set and the pattern belong to the caller, so each is destroyed here,
    // after the answer has been taken from the set.
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// gtest makes a new object of this class for each test, so the count starts at 0 and the totals
// one test expects do not depend on another test.
class FontServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useTestFontconfig();
        KXNotificationCenter::defaultCenter().addObserver(kCTFontManagerRegisteredFontsChangedNotification,
                                                          this, [this](const KXNotification&) { ++changes; });
    }
    // The observer holds a plain pointer to the fixture, which is no QObject whose end could
    // remove it. Left in place, it would write to a deleted object at the next notification.
    void TearDown() override { KXNotificationCenter::defaultCenter().removeObserver(this); }

    // Waits for the rescan that a change started, then for the pool's work to end:
    // a second rescan the change asked for has run and told of itself by then.
    void waitForRescan(int expected) {
        // Waiting for "at least" ends the wait even when a notification too many has come; the
        // exact comparison after the pool is idle then reports it. A failed ASSERT leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return changes >= expected; }, 20000));
        poolWorkDone();
        EXPECT_EQ(changes, expected);
    }

    FontServices& services = FontServices::shared();
    // Notifications since SetUp, not reset between the steps of a test.
    int changes = 0;
};

TEST_F(FontServicesTest, SessionRegistrationReachesOtherProgramsAndUnregistrationUndoesIt) {
    const QString font = copyFontFixtures({"zh-en.ttf"}) + "/zh-en.ttf";
    // The name must be unknown beforehand, or the match after registering would prove nothing.
    EXPECT_NE(fcMatchPostScriptName("VelvoTestHei-Regular"), "VelvoTestHei-Regular");

    FontServices::Error error;
    ASSERT_TRUE(services.registerFontsForURL(font, FontServices::Scope::Session, &error))
        << error.message.toStdString();
    // Usable in this process before the rescan has run.
    const auto face = services.fontWithPostScriptName("VelvoTestHei-Regular");
    ASSERT_TRUE(face.has_value());
    EXPECT_TRUE(face->path.startsWith(KXPaths::sessionFontsDir() + "/"));
    EXPECT_TRUE(QFileInfo::exists(FontServices::sessionConfigFile()));
    waitForRescan(1);
    EXPECT_EQ(fcMatchPostScriptName("VelvoTestHei-Regular"), "VelvoTestHei-Regular");
    EXPECT_TRUE(services.availablePostScriptNames().contains("VelvoTestHei-Regular"));

    // A refused call must not announce a change either: the count after the unregistration below
    // has to be exactly 2.
    EXPECT_FALSE(services.registerFontsForURL(font, FontServices::Scope::Session, &error));
    EXPECT_EQ(error.code, FontServices::AlreadyRegistered);

    ASSERT_TRUE(services.unregisterFontsForURL(font, FontServices::Scope::Session, &error));
    EXPECT_FALSE(services.isFontAvailable("VelvoTestHei-Regular")) << "gone before the rescan too";
    waitForRescan(2);
    EXPECT_NE(fcMatchPostScriptName("VelvoTestHei-Regular"), "VelvoTestHei-Regular");
    // Asked on both sides of the rescan: the font goes at once, and the rescan must not bring it
    // back.
    EXPECT_FALSE(services.isFontAvailable("VelvoTestHei-Regular"));
    EXPECT_TRUE(QFileInfo::exists(font)) << "unregistering must leave the file alone";

    EXPECT_FALSE(services.unregisterFontsForURL(font, FontServices::Scope::Session, &error));
    EXPECT_EQ(error.code, FontServices::NotRegistered);
}

TEST_F(FontServicesTest, BatchRegistrationRescansOnceAndReportsEachFailedFile) {
    // gone.ttf is left out of the copies, so the batch below also names a file that does not
    // exist.
    const QString dir =
        copyFontFixtures({"zh-en.ttf", "en-zh.ttf", "empty.ttf", "not-a-font.ttf", "truncated.ttf"});
    QList<FontServices::Error> errors;
    // One failure makes the whole call return false, yet the good files of the batch are
    // registered all the same, as the lookups further down show.
    EXPECT_FALSE(
        services.registerFontsForURLs({dir + "/zh-en.ttf", dir + "/empty.ttf", dir + "/en-zh.ttf",
                                       dir + "/not-a-font.ttf", dir + "/truncated.ttf", dir + "/gone.ttf"},
                                      FontServices::Scope::Session, &errors));
    // Asserted, as the next lines index up to 3. Errors keep the order of the files given and skip
    // the good ones: empty.ttf is second in the batch but errors[0], and gone.ttf is sixth but
    // errors[3].
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0].code, FontServices::UnrecognizedFormat);
    EXPECT_EQ(errors[0].path, dir + "/empty.ttf");
    EXPECT_EQ(errors[1].code, FontServices::UnrecognizedFormat);
    EXPECT_EQ(errors[2].code, FontServices::UnrecognizedFormat);
    EXPECT_EQ(errors[3].code, FontServices::FileNotFound);
    for (const auto& e : errors) EXPECT_FALSE(e.message.isEmpty());

    EXPECT_TRUE(services.isFontAvailable("VelvoTestHei-Regular"));
    EXPECT_TRUE(services.isFontAvailable("VelvoTestSong-Regular"));
    // Two files were registered, but the total is 1: a batch costs one rescan, not one for each
    // file.
    waitForRescan(1);
    EXPECT_EQ(fcMatchPostScriptName("VelvoTestSong-Regular"), "VelvoTestSong-Regular");

    errors.clear();
    EXPECT_TRUE(services.unregisterFontsForURLs({dir + "/zh-en.ttf", dir + "/en-zh.ttf"},
                                                FontServices::Scope::Session, &errors));
    waitForRescan(2);
    EXPECT_FALSE(services.isFontAvailable("VelvoTestSong-Regular"));
}

TEST_F(FontServicesTest, UserScopeLinksTheFileIntoTheUserFontFolder) {
    const QString font = copyFontFixtures({"collection.ttc"}) + "/collection.ttc";
    ASSERT_TRUE(services.registerFontsForURL(font, FontServices::Scope::User));
    // Every font of a collection becomes usable.
    const auto a = services.fontWithPostScriptName("VelvoTestCollA-Regular");
    const auto b = services.fontWithPostScriptName("VelvoTestCollB-Regular");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->path.startsWith(KXPaths::userFontsDir() + "/"));
    // The index is the font's place in the collection file: 0 for the first, 1 for the second.
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
    waitForRescan(1);
    EXPECT_EQ(fcMatchPostScriptName("VelvoTestCollB-Regular"), "VelvoTestCollB-Regular");
    EXPECT_FALSE(services.isFontAvailable("velvotestcolla-regular")) << "PostScript names are exact";

    // A file already in the user's font folder is registered by being there.
    FontServices::Error error;
    EXPECT_FALSE(services.registerFontsForURL(a->path, FontServices::Scope::User, &error));
    EXPECT_EQ(error.code, FontServices::AlreadyRegistered);

    // Unregistering takes the path that was registered, not the one lookups return. The entry in
    // the user's folder goes, and the file it stood for stays.
    ASSERT_TRUE(services.unregisterFontsForURL(font, FontServices::Scope::User));
    EXPECT_FALSE(QFileInfo::exists(a->path));
    EXPECT_TRUE(QFileInfo::exists(font));
    waitForRescan(2);
    EXPECT_FALSE(services.isFontAvailable("VelvoTestCollA-Regular"));
}

TEST_F(FontServicesTest, TheUsersOwnFontsStayOutOfTheToolkitsConfigurationAndReachEveryoneElse) {
    // The machine's folder stays the toolkit's; the user's font folder and the session's do not.
    const QString machine = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    // Needs DejaVu Sans installed in this folder; without it the test stops here instead of
    // failing later with a misleading result.
    ASSERT_TRUE(QFileInfo::exists(machine + "/DejaVuSans.ttf"));
    const QString own = KXPaths::ensureDir(KXPaths::userFontsDir() + "/own");
    // Placed by a plain copy and not through the service, so it adds nothing to the count: the
    // session registration below is still change number 1.
    ASSERT_TRUE(QFile::copy(fixture("fonts/zh-en.ttf"), own + "/zh-en.ttf"));
    useTestFontconfig({machine});

    EXPECT_TRUE(toolkitConfigurationHas("DejaVuSans"));
    EXPECT_FALSE(toolkitConfigurationHas("VelvoTestHei-Regular"));
    const auto found = services.fontWithPostScriptName("VelvoTestHei-Regular");
    ASSERT_TRUE(found);
    // A font already lying in the user's folder is served from where it lies.
    EXPECT_EQ(found->path, own + "/zh-en.ttf");
    EXPECT_EQ(fcMatchPostScriptName("VelvoTestHei-Regular"), "VelvoTestHei-Regular");

    const QString session = copyFontFixtures({"en-zh.ttf"}) + "/en-zh.ttf";
    ASSERT_TRUE(services.registerFontsForURL(session, FontServices::Scope::Session));
    EXPECT_TRUE(services.isFontAvailable("VelvoTestSong-Regular"));
    waitForRescan(1);
    EXPECT_EQ(fcMatchPostScriptName("VelvoTestSong-Regular"), "VelvoTestSong-Regular");
    EXPECT_TRUE(services.isFontAvailable("VelvoTestSong-Regular"));
    EXPECT_TRUE(services.isFontAvailable("VelvoTestHei-Regular"));
    // Repeated after the rescan, which must not draw the user's or the session's fonts into the
    // toolkit's configuration, nor drop the machine's.
    EXPECT_FALSE(toolkitConfigurationHas("VelvoTestSong-Regular"));
    EXPECT_FALSE(toolkitConfigurationHas("VelvoTestHei-Regular"));
    EXPECT_TRUE(toolkitConfigurationHas("DejaVuSans"));

    ASSERT_TRUE(services.unregisterFontsForURL(session, FontServices::Scope::Session));
    waitForRescan(2);
    // Copied in by hand, so it must be removed by hand; no unregistration above covers it.
    QFile::remove(own + "/zh-en.ttf");
}

}  // namespace
