// The program updates itself: installed in a private prefix, it checks for
// updates from its preferences, takes the newer version the service offers
// (signed with the key its build trusts), and comes back as that version.

#include "EndToEndTest.h"

#include <signal.h>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace end_to_end;

class UpdateJourneyTest : public EndToEndTest {
  protected:
    void TearDown() override {
        // A program the update started is no child of the test: it goes by its id.
        if (!prefix.isEmpty())
            while (const qint64 left = processUnder(prefix)) ::kill(pid_t(left), SIGKILL);
    }

    // A version folder as the install rules make it: the program and the demo resources.
    void layOutVersion(const QString& folder, const QString& program) {
        QDir().mkpath(folder + "/bin");
        QDir().mkpath(folder + "/share");
        ASSERT_TRUE(QFile::copy(program, folder + "/bin/velvo"));
        int rc = 0;
        runTool("cp", {"-r", demo + "/resources", folder + "/share/velvo"}, &rc);
        ASSERT_EQ(rc, 0);
    }

    // A prefix with this build's installed program for the tests as version installedVersion.
    void install(const QString& root, const QString& installedVersion) {
        const QString programs = root + "/lib/velvo";
        QDir().mkpath(programs);
        layOutVersion(programs + "/" + installedVersion, VELVO_INSTALLED_FOR_TESTS);
        QDir().mkpath(root + "/bin");
        ASSERT_TRUE(QFile::link(installedVersion, programs + "/current"));
        ASSERT_TRUE(QFile::link("../lib/velvo/current/bin/velvo", root + "/bin/velvo"));
    }

    // The executable a process runs ("" when the process is gone).
    static QString runningFrom(qint64 pid) {
        return QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget();
    }

    // Whether a process runs the script at path (its interpreter names it).
    static bool runsScript(const QString& path) {
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile cmdline("/proc/" + entry + "/cmdline");
            if (entry.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly) &&
                cmdline.readAll().split('\0').contains(path.toUtf8()))
                return true;
        }
        return false;
    }

    // A process that runs a program under folder (0: none).
    static qint64 processUnder(const QString& folder) {
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && runningFrom(pid).startsWith(folder + "/")) return pid;
        }
        return 0;
    }

    // Preferences from the navigation's entry (named after its title); the
    // program's version as they show it.
    std::optional<QString> openPreferences(const Atspi::Node& app) {
        const auto entry = bus->find(app, [&](const Atspi::Node& n) {
            return bus->roleName(n) == "filler" && bus->name(n) == "偏好设置";
        });
        if (!entry) return std::nullopt;
        input.clickCentre(bus->extents(*entry));
        if (!bus->waitFor(app, "检查更新", {}, 10000)) return std::nullopt;
        const auto version =
            bus->find(app, [&](const Atspi::Node& n) { return bus->name(n).startsWith("当前版本"); });
        if (!version) return std::nullopt;
        return bus->name(*version).simplified();
    }

    // Back from the preferences by their back button.
    bool closePreferences(const Atspi::Node& app) {
        const auto title = bus->find(app, [&](const Atspi::Node& n) {
            return bus->roleName(n) == "label" && bus->name(n) == "偏好设置";
        });
        if (!title) return false;
        const auto back = lastShowing(app, "返回", "push button");
        if (!back) return false;
        input.clickCentre(bus->extents(*back));
        return waitUntil([&] { return !bus->find(app, [&](const Atspi::Node& n) { return n == *title; }); });
    }

    // Switches the list's theme from its button; true once the list shows it.
    bool switchTheme(const Atspi::Node& app, bool night) {
        if (!click(app, night ? "切换夜间模式" : "切换日间模式", "push button")) return false;
        return waitUntil([&] {
            const int lightness = x.grab().pixelColor(rowRect(0).topLeft() + QPoint(5, 5)).lightness();
            return night ? lightness < 80 : lightness > 200;
        });
    }

    QString prefix;  // where the program is installed, canonical
};

// The key the update journey trusts is in the programs built for the tests
// only, never in the program the build ships.
TEST(UpdateTestKey, OnlyTheProgramsBuiltForTheTestsHoldIt) {
    const QString key = VELVO_UPDATE_TEST_PUBLIC_KEY;
    ASSERT_EQ(QByteArray::fromBase64(key.toLatin1()).size(), 32);
    auto holds = [&](const QString& program) {
        QFile file(program);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        EXPECT_FALSE(bytes.isEmpty()) << program.toStdString();
        const QByteArray wide(reinterpret_cast<const char*>(key.utf16()), key.size() * 2);
        return bytes.contains(key.toLatin1()) || bytes.contains(wide);
    };
    EXPECT_FALSE(holds(RunningVelvo::executable()));
    EXPECT_TRUE(holds(VELVO_INSTALLED_FOR_TESTS));
    EXPECT_TRUE(holds(VELVO_OFFERED_FOR_TESTS));
}

TEST_F(UpdateJourneyTest, TheInstalledProgramUpdatesFromItsPreferencesAndComesBackAsTheNewVersion) {
    const QString installedVersion = VELVO_VERSION;
    const QString offeredVersion = VELVO_UPDATE_TEST_VERSION;
    QTemporaryDir place;
    prefix = QFileInfo(place.path()).canonicalFilePath() + "/prefix";
    install(prefix, installedVersion);
    const QString release = place.path() + "/release";
    layOutVersion(release, VELVO_OFFERED_FOR_TESTS);

    auto standin = std::make_unique<StandinProcess>();
    ASSERT_TRUE(standin->start(port, demo, {}));
    // The installed program finds its resources beside itself.
    QProcessEnvironment env = programEnvironment();
    env.remove("VELVO_RESOURCES_DIR");
    RunningVelvo velvo(serviceUrl(), env);
    velvo.program = prefix + "/bin/velvo";
    auto app = startSignedIn(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();
    const auto window = bus->waitFor(*app, "Velvo", "filler");
    ASSERT_TRUE(window);
    win = bus->extents(*window);
    EXPECT_TRUE(waitUntil([&] { return textNode(*app, "DejaVu Serif Book").has_value(); }))
        << "the demo catalogue from the installed resources";

    // Preferences show the installed version; the service offers nothing newer yet.
    const auto shown = openPreferences(*app);
    ASSERT_TRUE(shown) << bus->dump(*app).toStdString();
    EXPECT_EQ(*shown, "当前版本 V" + installedVersion);
    shot("preferences-day");
    ASSERT_TRUE(click(*app, "检查更新"));
    EXPECT_TRUE(bus->waitFor(*app, "当前已是最新版墨集软件")) << "nothing newer";
    shot("no-newer-version");
    ASSERT_TRUE(click(*app, "确定", "push button"));

    // At night the list turns dark; the preferences and the update window keep their light look.
    ASSERT_TRUE(closePreferences(*app)) << bus->dump(*app).toStdString();
    ASSERT_TRUE(switchTheme(*app, true)) << "the list at night";
    shot("catalogue-night");
    ASSERT_TRUE(openPreferences(*app));
    shot("preferences-night");

    // A release is published: the service now offers the newer version, signed.
    standin.reset();
    standin = std::make_unique<StandinProcess>();
    ASSERT_TRUE(standin->start(port, demo,
                               {"--update-tree", release, "--update-key", VELVO_UPDATE_TEST_KEY,
                                "--update-version", offeredVersion}));
    ASSERT_TRUE(click(*app, "检查更新"));
    const auto title = bus->waitFor(*app, "发现新版本");
    ASSERT_TRUE(title) << bus->dump(*app).toStdString();
    EXPECT_TRUE(bus->waitFor(*app, offeredVersion, "label", 5000)) << "the offered version";
    EXPECT_GT(x.grab().pixelColor(bus->extents(*title).topLeft() - QPoint(20, 20)).lightness(), 240)
        << "the update window light at night";
    shot("update-window");

    // It installs and starts again from the prefix, as the new version.
    ASSERT_TRUE(velvo.waitForExit(60000)) << "the old program gives way";
    EXPECT_EQ(velvo.process.exitCode(), 0);
    const QString newFolder = prefix + "/lib/velvo/" + offeredVersion;
    qint64 relaunched = 0;
    ASSERT_TRUE(waitUntil([&] { return (relaunched = processUnder(newFolder)) > 0; }, 20000))
        << "the new version running";
    EXPECT_EQ(QFileInfo(prefix + "/lib/velvo/current").symLinkTarget(), newFolder);
    EXPECT_FALSE(QFileInfo::exists(prefix + "/lib/velvo/" + installedVersion)) << "the old version removed";
    EXPECT_EQ(QFileInfo(prefix + "/bin/velvo").canonicalFilePath(), newFolder + "/bin/velvo");
    EXPECT_EQ(readAll(newFolder + "/bin/velvo"), readAll(VELVO_OFFERED_FOR_TESTS));
    EXPECT_EQ(runTool("find", {testHome(), "-name", "*" + offeredVersion + "*"}), QString())
        << "neither the package nor its unpacked tree left behind";

    app = bus->application(relaunched);
    ASSERT_TRUE(app) << "the new version on the accessibility bus";
    const auto updatedWindow = bus->waitFor(*app, "Velvo", "filler");
    ASSERT_TRUE(updatedWindow);
    win = bus->extents(*updatedWindow);
    EXPECT_TRUE(waitUntil([&] { return textNode(*app, "DejaVu Serif Book").has_value(); }))
        << "the catalogue again, from the new version's resources";
    EXPECT_TRUE(waitUntil([&] { return bus->dump(*app, 5).contains("label '墨白'"); })) << "still signed in";
    // Every start shows the list by day.
    shot("updated-program-day");
    ASSERT_TRUE(switchTheme(*app, true)) << "the list at night";
    shot("updated-program-night");
    const auto updated = openPreferences(*app);
    ASSERT_TRUE(updated) << bus->dump(*app).toStdString();
    EXPECT_EQ(*updated, "当前版本 V" + offeredVersion);
    shot("updated-preferences-night");

    quitFromTheMenu();
    EXPECT_TRUE(waitUntil([&] { return runningFrom(relaunched).isEmpty(); }, 15000)) << "the menu's quit";
}

// An offer the installed program does not install (signed with another key),
// with one address for archive and package and a version text that carries a
// type: the package is kept in the program's own folder under its own name,
// the user's file of the name an offer could give stays, and the next start
// hands the desktop's opener (a stand-in first on the path) that package and
// nothing else, without fetching it again.
TEST_F(UpdateJourneyTest, AnOfferThatFallsBackKeepsItsPackageApartAndTheNextStartOpensOnlyIt) {
    QTemporaryDir place;
    prefix = QFileInfo(place.path()).canonicalFilePath() + "/prefix";
    install(prefix, VELVO_VERSION);
    const QString release = place.path() + "/release";
    layOutVersion(release, VELVO_OFFERED_FOR_TESTS);
    const QString otherKey = place.path() + "/other.pem";
    int rc = 0;
    runTool("openssl", {"genpkey", "-algorithm", "ed25519", "-out", otherKey}, &rc);
    ASSERT_EQ(rc, 0);
    const QString version = "99.0.0.desktop";
    auto standin = std::make_unique<StandinProcess>();
    const QString requestLog = place.path() + "/requests.log";
    ASSERT_TRUE(standin->start(port, demo,
                               {"--update-tree", release, "--update-key", otherKey, "--update-version",
                                version, "--request-log", requestLog}));
    // The package's fetches as the stand-in received them.
    const auto fetches = [&] {
        return QString::fromUtf8(readAll(requestLog))
            .split('\n')
            .count("received files/update/velvo-" + version + ".zip -");
    };

    const QString usersFile = testHome() + "/Downloads/velvo-" + version + ".zip";
    QDir().mkpath(QFileInfo(usersFile).absolutePath());
    {
        QFile file(usersFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own");
    }
    // The desktop's opener: records what it is handed.
    const QString bin = place.path() + "/bin";
    const QString handed = place.path() + "/handed.txt";
    QDir().mkpath(bin);
    {
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QString("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(handed).toUtf8());
    }
    QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = programEnvironment();
    env.remove("VELVO_RESOURCES_DIR");
    env.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
    const QString kept = testHome() + "/.cache/velvo/KXFonts/velvo-update.zip";

    QString keptFile;
    {
        RunningVelvo velvo(serviceUrl(), env);
        velvo.program = prefix + "/bin/velvo";
        velvo.start();
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(kept).isFile(); }, 60000))
            << velvo.process.readAllStandardError().toStdString();
        // The offer to open the package ends the course that fetched and kept
        // it: an opening nobody asked for would have been started by then.
        const auto app = bus->application(velvo.process.processId());
        ASSERT_TRUE(app);
        ASSERT_TRUE(bus->waitFor(*app, "打开安装包", "push button")) << bus->dump(*app).toStdString();
        shot("package-kept");
        keptFile = runTool("stat", {"-c", "%i %Y", kept});
        velvo.process.terminate();
        ASSERT_TRUE(velvo.waitForExit());
        // An opening started is a child of the program (or, before its start
        // is done, a copy of the program): once none runs, what it wrote is there.
        EXPECT_TRUE(waitUntil([&] { return !processUnder(prefix) && !runsScript(bin + "/xdg-open"); }, 60000))
            << "what the program started did not end";
        EXPECT_FALSE(QFileInfo::exists(handed)) << "nothing opened before the user asks";
    }
    const int fetchedFirst = fetches();
    EXPECT_GE(fetchedFirst, 1) << readAll(requestLog).toStdString();
    {
        RunningVelvo velvo(serviceUrl(), env);
        velvo.program = prefix + "/bin/velvo";
        velvo.start();
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(handed).size() > 0; }, 60000));
        // The program decides between the kept package and a fetch in one
        // step, before it hands the package over; a fetch it sent before it
        // ended is in the stand-in's log once the stand-in has taken up every
        // connection made before a later one of the test's own and has ended,
        // which waits for those it took up. (A fetch decided but not yet sent
        // when the program ends goes unseen: nothing of a fetch in the
        // background shows.)
        velvo.process.terminate();
        ASSERT_TRUE(velvo.waitForExit());
        EXPECT_TRUE(waitUntil([&] { return !processUnder(prefix) && !runsScript(bin + "/xdg-open"); }, 60000))
            << "what the program started did not end";
        int probed = 0;
        runTool("curl", {"-sf", "-o", "/dev/null", QString("http://127.0.0.1:%1/heartbeat").arg(port)},
                &probed);
        EXPECT_EQ(probed, 0) << "the stand-in answers";
        standin->stop();
        EXPECT_EQ(readAll(handed).trimmed(), QUrl::fromLocalFile(kept).toEncoded());
        EXPECT_EQ(fetches(), fetchedFirst) << "not fetched again\n" << readAll(requestLog).toStdString();
        EXPECT_EQ(runTool("stat", {"-c", "%i %Y", kept}), keptFile) << "not fetched again";
    }
    EXPECT_EQ(readAll(usersFile), "the user's own");
    EXPECT_EQ(QFileInfo(prefix + "/lib/velvo/current").symLinkTarget(),
              prefix + "/lib/velvo/" + VELVO_VERSION)
        << "nothing installed";
}

}  // namespace
