/*
 * Runs whole change-font tasks with the system around them replaced by fakes. A task starts from a
 * font path, picks the frontmost application from the window owners, waits until the font is
 * available, runs a script and ends with a notification for that path. The fixture installs fakes
 * for lookup, script runner and reporter, counts the ends, and offers runTask, which returns only
 * after waiting for the end and the pool. Tests then read what the fakes recorded. Owners, timing,
 * clock and overrides are shared by the process, so each test hands them back.
 */
#include "FakeFontLookup.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/ScriptRunner/ScriptRunner.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXChangeFontReporter.h"
#include "ServiceCore/FontsCore/KXChangeFontTask.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXSketchPlugin.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class FakeScriptRunner : public ScriptRunner {
  public:
    FakeScriptRunner() { ScriptRunner::setShared(this); }
    ~FakeScriptRunner() override { ScriptRunner::setShared(nullptr); }
    // Records the script and returns the prepared result. The answer is copied before the hook
    // runs, so a hook that changes result affects the next run, not this one. The hook is called
    // unlocked so that it may use ran().
    ScriptResult run(const QString& script) override {
        std::function<void()> hook;
        ScriptResult answer;
        {
            QMutexLocker lock(&mutex);
            scripts << script;
            hook = onRun;
            answer = result;
        }
        if (hook) hook();
        return answer;
    }
    ScriptResult setFont(const AppFontRequest& request) override {
        {
            QMutexLocker lock(&mutex);
            fontRequests << request;
        }
        // Goes through run so that a direct font request is also recorded as a script and gets the
        // same hook and answer. The lock above has to be released first, because run takes it
        // again.
        return run(QStringLiteral("setFont %1").arg(request.family));
    }
    QStringList ran() {
        QMutexLocker lock(&mutex);
        return scripts;
    }
    QMutex mutex;
    QStringList scripts;
    QList<AppFontRequest> fontRequests;
    // Scripts succeed with no error text unless a test says otherwise.
    ScriptResult result{true, "", "", 0};
    std::function<void()> onRun;
};

// Keeps the reports as the service would receive them (main thread only).
class FakeReporter : public KXChangeFontReporter {
  public:
    FakeReporter() { KXChangeFontReporter::setShared(this); }
    ~FakeReporter() override { KXChangeFontReporter::setShared(nullptr); }
    struct Duration {
        QString total, clientName;
        QVariantMap extendInfo;
        int type;
    };
    struct Error {
        QString errorInfo, module, errorTag;
    };
    void postChangeFontTime(const QString& total, const QString& clientName, const QVariantMap& extendInfo,
                            int type) override {
        durations.append({total, clientName, extendInfo, type});
    }
    void upLoadActivationError(const QString& errorInfo) override {
        auto& global = KXGlobalDataBase::sharedKXGlobalDataBase();
        // Module and tag are global state, not arguments, so they are read now, while they still
        // hold what was set for this error.
        errors.append({errorInfo, global.currentModule(), global.error_tag()});
    }
    QList<Duration> durations;
    QList<Error> errors;
};

// Counts "endcellloading" per path.
class EndCellCounter {
  public:
    EndCellCounter() {
        // The callback holds this object, so the destructor must unregister it. Counting is locked
        // because an end may be posted off the main thread while the test polls count.
        KXNotificationCenter::defaultCenter().addObserver(
            KXEndCellLoadingNotification, this, [this](const KXNotification& n) {
                QMutexLocker lock(&m_mutex);
                ++m_counts[n.userInfo.value("ttfPath").toString()];
            });
    }
    ~EndCellCounter() { KXNotificationCenter::defaultCenter().removeObserver(this); }
    int count(const QString& path) {
        QMutexLocker lock(&m_mutex);
        // A path without any end yet gives 0.
        return m_counts.value(path);
    }

  private:
    QMutex m_mutex;
    QHash<QString, int> m_counts;
};

// The fourth value is the PostScript name. The fake lookup's available set is keyed by it, so it
// has to equal the name inserted there for the font to count as usable.
const KXFontFileNames kHei{"VelvoHei", "", "Bold", "VelvoHei-Bold", "VelvoHei Bold"};

// Sets up a task that succeeds by default: Word in front, one known font file, and that font
// already available. Each test gets a new fixture, so script lists and end counts start empty and
// the first run of a path returns 1.
class ChangeFontTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The timing is static and outlives the fixture, so TearDown puts the default-constructed
        // value back.
        KXChangeFontTask::setTiming({1, 10, 1});
        setFront({"Microsoft Word"});
        lookup.files.insert("/fonts/hei.ttf", kHei);
        lookup.available.insert("VelvoHei-Bold");
    }
    void TearDown() override {
        Workspace::shared().setWindowOwnerSource(nullptr);
        KXChangeFontTask::setTiming({});
        // The menu language a test's failure switched is the process's: the next test starts without it.
        UserDefaults::standard().remove(KXDefaultsKey::sketch);
    }
    void setFront(const QStringList& owners) {
        // Captured by value, since the source is called long after this function and its argument
        // are gone.
        Workspace::shared().setWindowOwnerSource([owners] { return owners; });
    }
    // Starts a task and waits for its end, then for the pool's work it ran on
    // (a second end would be posted by then); returns how many ends path has had so far.
    int runTask(const QString& path) {
        // Ends add up over a test, so the wait looks for a rise above the earlier count. If none
        // comes before the timeout, the old count is returned and the caller's comparison fails.
        const int before = ends.count(path);
        KXFontsCore::sharedKXFontsCore().activeFontsBypath(path, nullptr, nullptr);
        waitUntil([&] { return ends.count(path) > before; }, 5000);
        testing_support::poolWorkDone();
        return ends.count(path);
    }

    // Constructing the members installs the fakes, which happens before SetUp and before any task
    // can start.
    FakeFontLookup lookup;
    FakeScriptRunner runner;
    FakeReporter reports;
    EndCellCounter ends;
};

TEST_F(ChangeFontTaskTest, EveryTaskEndsWithOneEndCellLoading) {
    const struct {
        const char* what;
        QStringList front;
        bool scriptOk;
        bool fontUsable;
        int scripts;
    } cases[] = {
        {"no supported application", {"konsole"}, true, true, 0},
        {"script runs", {"Microsoft Word"}, true, true, 1},
        {"script fails", {"Adobe Illustrator"}, false, true, 1},
        {"font never usable", {"Microsoft PowerPoint"}, true, false, 1},
        {"Sketch", {"Sketch"}, true, true, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has a path of its own, so its end count starts at 0 and exactly 1 is expected
        // whatever the earlier cases did.
        const QString path = QStringLiteral("/fonts/case%1.ttf").arg(n++);
        lookup.files.insert(path, kHei);
        setFront(c.front);
        runner.result.ok = c.scriptOk;
        runner.result.errorMessage = c.scriptOk ? QString() : QStringLiteral("no document");
        // The set is carried from case to case, so both branches are needed: a case after an
        // unusable font must put the name back.
        if (c.fontUsable)
            lookup.available.insert("VelvoHei-Bold");
        else
            lookup.available.clear();
        // The runner keeps the scripts of earlier cases; only the difference belongs to this one.
        // A failed script or an unusable font still counts as one run, while an unsupported
        // application gives none.
        const int before = runner.ran().size();
        EXPECT_EQ(runTask(path), 1) << c.what;
        EXPECT_EQ(runner.ran().size() - before, c.scripts) << c.what;
    }
}

TEST(ChangeFontTaskStyles, AStyleNameGivesItsWeightAndSlant) {
    // Longer names must win over the words inside them: "SemiBold" contains "Bold" but is 600, not
    // 700, and "ExtraLight" is 200, not 300. Oblique counts as italic, and a slant alone or an
    // empty style keeps weight 400.
    const struct {
        const char* style;
        int weight;
        bool italic;
    } cases[] = {
        {"Regular", 400, false},    {"Bold", 700, false},      {"Bold Italic", 700, true},
        {"SemiBold", 600, false},   {"Semi-Bold", 600, false}, {"ExtraBold", 800, false},
        {"Black", 900, false},      {"Heavy", 900, false},     {"Light Oblique", 300, true},
        {"ExtraLight", 200, false}, {"Thin", 100, false},      {"Medium", 500, false},
        {"Italic", 400, true},      {"", 400, false},
    };
    for (const auto& c : cases) {
        const auto [weight, italic] = KXChangeFontTask::weightAndSlant(c.style);
        EXPECT_EQ(weight, c.weight) << c.style;
        EXPECT_EQ(italic, c.italic) << c.style;
    }
}

TEST(ChangeFontTaskStyles, AnApplicationOfThisSystemGetsTheStoredFamilyAndItsStyle) {
    const AppFontRequest request = KXChangeFontTask::fontRequest(
        KXAppTypeLibreOfficeWriter, 4242,
        {{"fName", "黑体"}, {"FamilyName", "VelvoHei"}, {"sName", "Bold"}, {"pName", "VelvoHei-Bold"}});
    EXPECT_EQ(request.app, AppFontRequest::App::LibreOffice);
    EXPECT_EQ(request.pid, 4242);
    EXPECT_EQ(request.family, "VelvoHei")
        << "applications list the family the font stores, not our localised name";
    EXPECT_EQ(request.weight, 700);
    // Without a stored family the localised name is used, and an empty record still yields a
    // request for the right application.
    EXPECT_EQ(KXChangeFontTask::fontRequest(KXAppTypeInkscape, 1, {{"fName", "Only"}}).family, "Only");
    EXPECT_EQ(KXChangeFontTask::fontRequest(KXAppTypeInkscape, 1, {}).app, AppFontRequest::App::Inkscape);
}

TEST_F(ChangeFontTaskTest, TheWaitGivesUpAfterTwelveLookupsAndRunsTheScriptAnyway) {
    lookup.available.clear();
    EXPECT_EQ(runTask("/fonts/hei.ttf"), 1);
    // The font never becomes available, so this is the full length of the wait. The script runs
    // all the same, with the PostScript name.
    EXPECT_EQ(lookup.lookups(), 12);
    ASSERT_EQ(runner.ran().size(), 1);
    EXPECT_TRUE(runner.ran().first().contains("to \"VelvoHei-Bold\""));

    // A font that turns up ends the wait early.
    int calls = 0;
    lookup.onLookup = [&] {
        // The hook runs before the lookup forms its answer, so the third lookup itself already
        // finds the font and the difference below is 3, not 4.
        if (++calls == 3) lookup.available.insert("VelvoHei-Bold");
    };
    const int before = lookup.lookups();
    EXPECT_EQ(runTask("/fonts/hei.ttf"), 2);
    EXPECT_EQ(lookup.lookups() - before, 3);
}

TEST_F(ChangeFontTaskTest, TheTimingRecordIsSentAsAFontDurationOfTypeOne) {
    // Time moves only when a hook advances it, which makes the durations exact. The font is
    // available at the first lookup, so the lookup hook fires once.
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(5000));
    Clock::setCurrent(&clock);
    lookup.onLookup = [&] { clock.advanceMSecs(100); };  // reading and waiting take 100 ms
    runner.onRun = [&] { clock.advanceMSecs(250); };     // the script takes 250 ms

    auto& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    const QString path = "/fonts/hei.ttf";
    global.setActivationValue(path, "startTime", "1000");
    global.setActivationValue(path, "download", "300");
    ASSERT_EQ(runTask(path), 1);
    // The stored times are used up by the task; a leftover record would mix into the next
    // activation of the same path.
    EXPECT_FALSE(global.activationDataDic().contains(path));

    ASSERT_TRUE(waitUntil([&] { return !reports.durations.isEmpty(); }));
    ASSERT_EQ(reports.durations.size(), 1);
    const auto& d = reports.durations.first();
    EXPECT_EQ(d.type, 1);
    // The clock ends at 5000 + 100 + 250 = 5350, and 5350 minus the start time 1000 is 4350. The
    // download time is passed on as stored and not added.
    EXPECT_EQ(d.total, "4350");
    EXPECT_EQ(d.clientName, "Microsoft Word");
    EXPECT_EQ(d.extendInfo, (QVariantMap{{"download", "300"}, {"install", "100"}, {"change", "250"}}));
    EXPECT_TRUE(reports.errors.isEmpty());
    Clock::setCurrent(nullptr);
}

TEST_F(ChangeFontTaskTest, TheReportsReachTheService) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    KXChangeFontReporter::setShared(nullptr);  // the service's own reporter
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(5000));
    Clock::setCurrent(&clock);
    runner.onRun = [&] { clock.advanceMSecs(250); };
    runner.result = {false, "", "Microsoft Word got an error: no document", -1728};
    KXGlobalDataBase::sharedKXGlobalDataBase().setActivationValue("/fonts/hei.ttf", "startTime", "1000");

    ASSERT_EQ(runTask("/fonts/hei.ttf"), 1);
    // A failed script produces both requests, the duration as well as the error, and they may
    // arrive in either order, so the wait needs both.
    ASSERT_TRUE(waitUntil([&] {
        return !standin->requests("fontDuration").isEmpty() && !standin->requests("clientError").isEmpty();
    }));
    const QVariantMap duration = standin->requests("fontDuration").first().form;
    EXPECT_EQ(duration.value("type"), "1");
    // No lookup hook moves the clock here, so only the script's 250 ms are added: 5250 - 1000 =
    // 4250.
    EXPECT_EQ(duration.value("total"), "4250");
    EXPECT_EQ(duration.value("client_name"), "Microsoft Word");
    // The field carries JSON text. Parsing it first keeps the check independent of key order; the
    // download time, which was not stored, is sent as "0".
    EXPECT_EQ(Json::parse(duration.value("extend_info").toString().toUtf8()),
              (QVariantMap{{"download", "0"}, {"install", "0"}, {"change", "250"}}));
    const QVariantMap error = standin->requests("clientError").first().form;
    EXPECT_EQ(error.value("error_info"), "Microsoft Word got an error: no document");
    EXPECT_EQ(error.value("module"), "交互失败");
    EXPECT_EQ(error.value("error_tag"), "换字任务");
    Clock::setCurrent(nullptr);
}

TEST_F(ChangeFontTaskTest, NoApplicationDropsTheRecordWithoutAReport) {
    setFront({});
    auto& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setActivationValue("/fonts/hei.ttf", "startTime", "1000");
    // The task must still end once, even though no script runs, or whoever waits for the path
    // would wait forever.
    EXPECT_EQ(runTask("/fonts/hei.ttf"), 1);
    EXPECT_FALSE(global.activationDataDic().contains("/fonts/hei.ttf"));
    EXPECT_EQ(global.lastActivationTime(), "0");
    // runTask waited for the pool's work, which a report would have been posted from.
    EXPECT_TRUE(reports.durations.isEmpty());
    EXPECT_TRUE(reports.errors.isEmpty());
}

TEST_F(ChangeFontTaskTest, AMenuFailureSwitchesSketchsMenuLanguageAndIsReported) {
    setFront({"Sketch"});
    runner.result = {
        false, "",
        "System Events got an error: Can’t get menu bar item \"Plugins\" of menu bar 1 of process "
        "\"Sketch\".",
        -1728};
    auto& defaults = UserDefaults::standard();
    // The test relies on an absent setting: the first click then uses the English menu, and its
    // failure is what stores "zh".
    ASSERT_FALSE(defaults.contains(KXDefaultsKey::sketch));

    EXPECT_EQ(runTask("/fonts/hei.ttf"), 1);
    EXPECT_EQ(defaults.string(KXDefaultsKey::sketch), "zh");
    defaults.reload();  // saved at once
    EXPECT_EQ(defaults.string(KXDefaultsKey::sketch), "zh");

    ASSERT_TRUE(waitUntil([&] { return !reports.errors.isEmpty(); }));
    // The script's message has to arrive unchanged, including the typographic apostrophe in
    // "Can’t".
    EXPECT_EQ(reports.errors.first().errorInfo, runner.result.errorMessage);
    EXPECT_EQ(reports.errors.first().module, "交互失败");
    EXPECT_EQ(reports.errors.first().errorTag, "换字任务");

    // The next click goes through the Chinese menu, and its failure switches back.
    EXPECT_EQ(runTask("/fonts/hei.ttf"), 2);
    EXPECT_TRUE(runner.ran().last().contains("menu bar item \"插件\""));
    EXPECT_EQ(defaults.string(KXDefaultsKey::sketch), "en");
}

TEST_F(ChangeFontTaskTest, TheSystemRunnerFailsLikeAnyScriptWithoutTouchingSketch) {
    // The fake runner stays alive but is no longer asked. Word is in front, so the failure is
    // reported without storing a menu language.
    ScriptRunner::setShared(nullptr);  // this system's runner
    EXPECT_EQ(runTask("/fonts/hei.ttf"), 1);
    ASSERT_TRUE(waitUntil([&] { return !reports.errors.isEmpty(); }));
    EXPECT_TRUE(reports.errors.first().errorInfo.startsWith("unsupported"));
    EXPECT_FALSE(UserDefaults::standard().contains(KXDefaultsKey::sketch));
}

TEST_F(ChangeFontTaskTest, SketchGetsAFreshPluginForEveryFont) {
    // Points the plugin folder into the test home, so the bundle written by the task can be
    // inspected there.
    const QString plugins = testing_support::testHome() + "/sketch-plugins";
    AppConfig::setOverride("sketch_plugin_dir", plugins);
    setFront({"Sketch"});
    // The name has both kinds of quotes. The plugin script puts it in a single-quoted literal, so
    // only the apostrophe may gain a backslash.
    lookup.files.insert("/fonts/quote.ttf", {"Quote", "", "Regular", "Velvo'Quote\"Sans", "Quote"});
    lookup.available.insert("Velvo'Quote\"Sans");

    ASSERT_EQ(runTask("/fonts/quote.ttf"), 1);
    const QString contents = plugins + "/QuillonetFont.sketchplugin/Contents/Sketch";
    QFile manifestFile(contents + "/manifest.json");
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QVariantMap manifest = Json::parse(manifestFile.readAll()).toMap();
    const QVariantMap command = manifest.value("commands").toList().value(0).toMap();
    EXPECT_EQ(command.value("script"), "script.cocoascript");
    EXPECT_EQ(command.value("name"), "QuillonetFont");
    EXPECT_EQ(command.value("handlers").toMap().value("run"), "onRun");
    EXPECT_EQ(command.value("identifier"), "com.bohemiancoding.sketch.runscriptidentifier");
    // The menu refers to the command by its identifier, so this entry must equal the command's
    // identifier above or the menu item would lead nowhere.
    EXPECT_EQ(manifest.value("menu").toMap(),
              (QVariantMap{{"items", QVariantList{"com.bohemiancoding.sketch.runscriptidentifier"}},
                           {"title", "QuillonetFont"}}));
    EXPECT_EQ(manifest.value("identifier"), "cn.Vorel.sketch.quillonet");
    EXPECT_EQ(manifest.value("version"), "1.2");
    EXPECT_EQ(manifest.value("author"), "Vorel");
    EXPECT_EQ(manifest.value("name"), "KXSetFont");
    EXPECT_TRUE(manifest.value("authorEmail").toString().contains('@'));

    QFile script(contents + "/script.cocoascript");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QByteArray text = script.readAll();
    EXPECT_TRUE(
        text.contains("[NSFont fontWithName:@'Velvo\\'Quote\"Sans' size:layer.font().pointSize()];\r\n"));
    // Equal counts mean that every LF belongs to a CRLF pair.
    EXPECT_EQ(text.count("\r\n"), text.count('\n'));
    EXPECT_TRUE(runner.ran().last().contains("menu bar item \"Plugins\""));

    // The second font replaces the whole bundle.
    QFile stale(contents + "/stale.txt");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_EQ(runTask("/fonts/hei.ttf"), 1);
    EXPECT_FALSE(QFile::exists(contents + "/stale.txt"));
    QFile second(contents + "/script.cocoascript");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QByteArray secondText = second.readAll();
    EXPECT_TRUE(secondText.contains("@'VelvoHei-Bold'"));
    // The first font's name must not linger in the new script.
    EXPECT_FALSE(secondText.contains("Quote"));
    AppConfig::setOverride("sketch_plugin_dir", QVariant());
}

TEST_F(ChangeFontTaskTest, InDesignAndPhotoshopNameTheApplicationFound) {
    setFront({"Adobe InDesign 2021"});
    ASSERT_EQ(runTask("/fonts/hei.ttf"), 1);
    // The owner name includes the year, so the script has to address the application under the
    // name found on screen, not a fixed one.
    EXPECT_TRUE(runner.ran().last().contains("tell application \"Adobe InDesign 2021\""));
    // InDesign gets family and style joined by a tab instead of the PostScript name.
    EXPECT_TRUE(runner.ran().last().contains("font \"VelvoHei\tBold\""));
    setFront({"Adobe Photoshop 2023"});
    // The second end for the same path in this fixture, hence 2.
    ASSERT_EQ(runTask("/fonts/hei.ttf"), 2);
    EXPECT_TRUE(runner.ran().last().startsWith("tell application \"Adobe Photoshop 2023\" to activate"));
}

}  // namespace
