// What every end-to-end test shares: the real program under a private X
// server, driven through its own widgets (the accessibility bus and real X
// input), against the stand-in service running as its own process with a demo
// catalogue of real fonts. A screenshot of the screen is kept at every step.
#pragma once

#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "support/Atspi.h"
#include "support/ReservedPort.h"
#include "support/RunningProgram.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <optional>

namespace end_to_end {

using testing_support::Atspi;
using testing_support::RunningVelvo;
using testing_support::testHome;
using testing_support::XInput;
using testing_support::Xvfb;

inline QString buildDir() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("..");
}

inline QString runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(testing_support::scaledMs(60000));
    if (exitCode) *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError()).trimmed();
}

// The stand-in service as its own process, serving the demo catalogue.
class StandinProcess {
  public:
    ~StandinProcess() { stop(); }
    bool start(int port, const QString& demo, const QStringList& extra) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(buildDir() + "/tests/standin/velvo-standin",
                        QStringList{"--port", QString::number(port), "--demo", demo} + extra);
        QByteArray out;
        waitUntil([&] {
            out += m_process.readAll();
            return out.contains("listening") || m_process.state() == QProcess::NotRunning;
        });
        if (!out.contains("listening")) qWarning("the stand-in did not start: %s", out.constData());
        m_output = out;
        return out.contains("listening");
    }
    // Everything the stand-in printed so far.
    QByteArray readOutput() {
        m_output += m_process.readAll();
        return m_output;
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
    }

  private:
    QProcess m_process;
    QByteArray m_output;
};

// The test's own HOME and XDG tree, laid out as the test process's, and
// keychain items of its own, while it lives: the programs a test starts
// inherit them and the test's checks of their files read the same, so each
// test begins from a first start, not signed in or holding the fonts a
// program of an earlier test left. The process's come back at its end.
class OwnHome {
  public:
    OwnHome() : m_dir(testHome() + "/test-XXXXXX") {
        const QDir processHome(testHome());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString was = qEnvironmentVariable(name);
            const QString mine = QDir::cleanPath(m_dir.path() + "/" + processHome.relativeFilePath(was));
            QDir().mkpath(mine);
            keep(name, QFile::encodeName(mine));
        }
        QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        static int tests = 0;
        keep("VELVO_KEYCHAIN_SERVICE", qgetenv("VELVO_KEYCHAIN_SERVICE") + "-" + QByteArray::number(++tests));
    }
    ~OwnHome() {
        for (const auto& [name, value] : m_saved) qputenv(name, value);
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

  private:
    void keep(const char* name, const QByteArray& value) {
        m_saved.append({name, qgetenv(name)});
        qputenv(name, value);
    }

    QTemporaryDir m_dir;
    QList<std::pair<const char*, QByteArray>> m_saved;
};

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home.emplace();
        ASSERT_TRUE(QFileInfo(RunningVelvo::executable()).isExecutable());
        ASSERT_FALSE(x.display.isEmpty()) << "needs Xvfb";
        ASSERT_TRUE(input.available()) << "needs xdotool";
        bus = Atspi::connect();
        ASSERT_TRUE(bus) << "needs the accessibility bus (scripts/test-session)";

        // Only the interface font and the user's own folders: a catalogue font
        // is found by fontconfig only once the program has installed it.
        fontconfigFile = testing_support::useTestFontconfig(testing_support::interfaceFontDirs());
        // One folder of pictures per test, named after it.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        shots = QDir(VELVO_SCREENSHOT_DIR)
                    .filePath(QString("EndToEnd/%1.%2").arg(test->test_suite_name(), test->name()));
        QDir(shots).removeRecursively();
        QDir().mkpath(shots);
        port = reservedPort.port();
        webEnginePort = reservedWebEnginePort.port();
        ASSERT_GT(port, 0);
        ASSERT_GT(webEnginePort, 0);
        makeDemo();
    }

    void makeDemo() {
        demo = testHome() + "/demo";
        const QString fonts = demo + "/fonts";
        QDir().mkpath(fonts);
        for (const QString& name :
             {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"})
            QFile::copy("/usr/share/fonts/truetype/dejavu/" + name, fonts + "/" + name);
        int rc = 0;
        const QString out =
            runTool(buildDir() + "/tools/velvo-catalogue-gen",
                    {"--out", demo + "/fonts.sqlite", "--fonts", fonts, "--count", "60", "--base",
                     QString("http://127.0.0.1:%1/files").arg(port), "--manifest", demo + "/archives.json"},
                    &rc);
        ASSERT_EQ(rc, 0) << out.toStdString();
        const QString resources = QDir(VELVO_FIXTURES_DIR).absoluteFilePath("../../resources");
        runTool("cp", {"-r", resources, demo + "/resources"}, &rc);
        ASSERT_EQ(rc, 0);
        QFile::remove(demo + "/resources/fonts.sqlite");
        ASSERT_TRUE(QFile::copy(demo + "/fonts.sqlite", demo + "/resources/fonts.sqlite"));
    }

    QProcessEnvironment programEnvironment() const {
        QProcessEnvironment env;
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", x.display);
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("VELVO_RESOURCES_DIR", demo + "/resources");
        // The web engine lists the documents it shows on a port of its own.
        env.insert("QTWEBENGINE_REMOTE_DEBUGGING", QString("127.0.0.1:%1").arg(webEnginePort));
        return env;
    }

    // The web engine's pages of the program: each page's address and the title of its document.
    QList<std::pair<QString, QString>> webPages() const {
        const QString list =
            runTool("curl", {"-s", QString("http://127.0.0.1:%1/json/list").arg(webEnginePort)});
        QList<std::pair<QString, QString>> pages;
        for (const QJsonValue& target : QJsonDocument::fromJson(list.toUtf8()).array())
            if (target["type"].toString() == "page")
                pages << std::pair{target["url"].toString(), target["title"].toString()};
        return pages;
    }
    // A page of the web engine shows the stand-in's page of that name ("web/<name>"
    // at its address, under its own title), not an error page or another page.
    bool showsStandinPage(const QString& name, int timeoutMs = 20000) const {
        const QString address = QString("http://127.0.0.1:%1/web/%2").arg(port).arg(name);
        return waitUntil(
            [&] {
                for (const auto& [url, title] : webPages())
                    if ((url == address || url.startsWith(address + "?")) && title == name) return true;
                return false;
            },
            timeoutMs);
    }

    QString serviceUrl() const { return QString("http://127.0.0.1:%1/api/").arg(port); }

    // Keeps a picture of the screen as this step's artefact.
    void shot(const QString& name) {
        const QImage screen = x.grab();
        EXPECT_FALSE(screen.isNull()) << "screen of " << name.toStdString();
        screen.save(
            QDir(shots).filePath(QString("%1-%2.png").arg(++shotNumber, 2, 10, QChar('0')).arg(name)));
    }

    // Clicks the middle of the showing object with this name (and role) with the real pointer.
    bool click(const Atspi::Node& app, const QString& name, const QString& role = {}, int timeoutMs = 20000) {
        const auto node = bus->waitFor(app, name, role, timeoutMs);
        if (!node) return false;
        const QRect where = bus->extents(*node);
        if (where.isEmpty()) return false;
        input.clickCentre(where);
        return true;
    }

    // Pixels of preview ink in the preview band of a row of the list: the list
    // shows the day look (white), so the previews are drawn in dark text.
    int previewInk(int row) {
        const QImage screen = x.grab();
        const QRect band = rowRect(row).adjusted(10, 30, -20, -30);
        int n = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int xx = band.left(); xx <= band.right(); ++xx) {
                const QColor c = screen.pixelColor(xx, y);
                const int grey = c.red();
                if (c.green() == grey && c.blue() == grey && qAbs(grey - 0x22) <= 3) ++n;
            }
        return n;
    }

    // The program's stored token, read from the Secret Service by another program.
    static QString keychainToken() {
        const QString stored =
            runTool("secret-tool",
                    {"lookup", "server", qEnvironmentVariable("VELVO_KEYCHAIN_SERVICE"), "user", "token"});
        // Kept as JSON text, Base64-encoded.
        return QJsonDocument::fromJson("[" + QByteArray::fromBase64(stored.toLatin1()) + "]")
            .array()
            .at(0)
            .toString();
    }

    // What fontconfig picks for a PostScript name, as "<name>|<file>", asked by another process.
    static QString fcMatch(const QString& postscriptName) {
        return runTool("fc-match", {"-f", "%{postscriptname}|%{file}", ":postscriptname=" + postscriptName});
    }

    // The font ids on the service's list of the demo account's activated fonts.
    QList<int> serviceActive() const {
        const QString body =
            runTool("curl", {"-s", serviceUrl() + "getUseFonts?token=standin-login-token-10086"});
        QList<int> ids;
        const QJsonArray list =
            QJsonDocument::fromJson(body.toUtf8())["quorvel_data"]["active_info"].toArray();
        for (const QJsonValue& entry : list) ids << entry["fontid"].toInt();
        return ids;
    }

    // The demo catalogue's fonts by id, those with the tag (or without it).
    QMap<int, QString> fontsTagged(const QString& tag, bool with = true) const {
        QMap<int, QString> fonts;
        SqliteDatabase db;
        if (!db.open(demo + "/fonts.sqlite", SqliteDatabase::Mode::ReadOnly)) return fonts;
        SqliteStatement rows = db.prepare("SELECT fontid, fontname, tags FROM fp_fonts");
        while (rows.step() == SqliteStatement::Step::Row)
            if (rows.textValue(2).contains("," + tag + ",") == with)
                fonts.insert(rows.intValue(0), rows.textValue(1));
        return fonts;
    }

    static QString designToolPath() { return KXPaths::kxDataDir() + "/activation/activation.json"; }
    // The font ids the design-tool file lists.
    static QList<int> designToolIds() {
        QList<int> ids;
        for (const QJsonValue& entry : QJsonDocument::fromJson(readAll(designToolPath()))["fonts"].toArray())
            ids << entry["id"].toInt();
        return ids;
    }

    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A row's activation switch shows on: its knob's track turns yellow.
    bool isSwitchedOn(const QPoint& where) const {
        const QImage screen = x.grab();
        for (int dx = -8; dx <= 8; ++dx) {
            const QColor c = screen.pixelColor(where + QPoint(dx, 0));
            if (c.red() > 220 && c.green() > 180 && c.blue() < 120) return true;
        }
        return false;
    }

    // The activation switch on the line of a row's title (named after its tooltip).
    std::optional<Atspi::Node> switchNodeBeside(const Atspi::Node& root, const QRect& title) {
        return bus->find(root, [&](const Atspi::Node& n) {
            const QString name = bus->name(n);
            const QRect r = bus->extents(n);
            return (name == "激活字体" || name == "取消激活") &&
                   qAbs(r.center().y() - title.center().y()) <= 8 && r.right() <= title.left() + 2;
        });
    }
    std::optional<QPoint> switchBeside(const Atspi::Node& root, const QRect& title) {
        const auto node = switchNodeBeside(root, title);
        if (!node) return std::nullopt;
        return bus->extents(*node).center();
    }

    // The switch of the row titled so says it is on, by its name and its colour.
    bool switchShowsOn(const Atspi::Node& root, const QString& title) {
        const auto titleNode = textNode(root, title);
        const auto node = titleNode ? switchNodeBeside(root, bus->extents(*titleNode)) : std::nullopt;
        return node && bus->name(*node) == "取消激活" && isSwitchedOn(bus->extents(*node).center());
    }

    // A text (a label's or a text field's) under root.
    bool isText(const Atspi::Node& n, const QString& wanted) const {
        return bus->name(n) == wanted || (bus->roleName(n) == "text" && bus->text(n) == wanted);
    }
    std::optional<Atspi::Node> textNode(const Atspi::Node& root, const QString& wanted) {
        return bus->find(root, [&](const Atspi::Node& n) { return isText(n, wanted); });
    }

    // Clicks the avatar at its upper left: the member badge over its lower
    // right (it covers the centre) opens the member card instead.
    bool clickAvatar(const Atspi::Node& app) {
        const auto avatar = bus->waitFor(app, "头像");
        if (!avatar) return false;
        input.click(bus->extents(*avatar).topLeft() + QPoint(8, 8));
        return true;
    }

    // Starts the program, passes the first window and signs in with the QR code
    // (the stand-in confirms at once); the program's accessible application.
    std::optional<Atspi::Node> startSignedIn(RunningVelvo& velvo) {
        velvo.start();
        if (!velvo.waitForFirstWindow()) return std::nullopt;
        auto app = bus->application(velvo.process.processId());
        if (!app || !click(*app, "我知道了", "push button") || !clickAvatar(*app)) return std::nullopt;
        if (!waitUntil([&] { return keychainToken() == "standin-login-token-10086"; }, 30000))
            return std::nullopt;
        if (!waitUntil([&] {
                return !bus->find(*app, [&](const Atspi::Node& n) { return bus->name(n) == "账号密码登录"; });
            }))
            return std::nullopt;
        return app;
    }

    // Quits from the menu: the window focused, then Ctrl+Q.
    void quitFromTheMenu() {
        const QString window =
            input.run({"search", "--onlyvisible", "--name", "^Velvo$"}).section('\n', 0, 0);
        input.run({"windowfocus", "--sync", window});
        input.key("ctrl+q");
    }

    // The purchase window's page, under its close button, drawn by the web
    // engine: light, no longer the red the window shows until then (or gave up
    // when stop() holds).
    bool webPageDrawn(const QRect& close, const std::function<bool()>& stop = {}) {
        const QPoint inPage = close.center() + QPoint(-100, 200);
        return waitUntil(
            [&] {
                const QColor c = x.grab().pixelColor(inPage);
                return (c != QColor(Qt::red) && c.red() > 200 && c.green() > 200) || (stop && stop());
            },
            30000);
    }

    // The rows of the catalogue list, on the screen (the list starts under the tag row).
    QRect rowRect(int row) const { return QRect(win.x() + 61, win.y() + 85 + row * 110, 282, 110); }

    // Pictures of a page by day and by night: the list's look switch turns the
    // program's theme over and back.
    void shotDayAndNight(const Atspi::Node& app, const QString& name) {
        shot(name + "-day");
        if (!click(app, "切换夜间模式", "push button", 2000)) return;
        EXPECT_TRUE(bus->waitFor(app, "切换日间模式", "push button", 5000))
            << "night look for " << name.toStdString();
        testing_support::spin(400);
        shot(name + "-night");
        EXPECT_TRUE(click(app, "切换日间模式", "push button", 2000));
        EXPECT_TRUE(bus->waitFor(app, "切换夜间模式", "push button", 5000)) << "day look again";
    }

    // The last showing object in the tree that matches: the one of the newest
    // page or dialog where one under it matches too.
    std::optional<Atspi::Node> lastShowing(const Atspi::Node& app,
                                           const std::function<bool(const Atspi::Node&)>& match,
                                           int timeoutMs = 5000) {
        std::optional<Atspi::Node> last;
        waitUntil(
            [&] {
                bus->find(app, [&](const Atspi::Node& n) {
                    if (match(n) && bus->isShowing(n) && !bus->extents(n).isEmpty()) last = n;
                    return false;
                });
                return last.has_value();
            },
            timeoutMs);
        return last;
    }
    std::optional<Atspi::Node> lastShowing(const Atspi::Node& app, const QString& name,
                                           const QString& role = {}, int timeoutMs = 5000) {
        return lastShowing(
            app,
            [&](const Atspi::Node& n) {
                return bus->name(n) == name && (role.isEmpty() || bus->roleName(n) == role);
            },
            timeoutMs);
    }
    // Clicks the showing object with this name (and role) nearest to a point:
    // the button of the dialog at hand where a page under it has one of the same name.
    bool clickNear(const Atspi::Node& app, const QString& name, const QString& role, const QPoint& near) {
        std::optional<Atspi::Node> best;
        int bestDistance = 0;
        bus->find(app, [&](const Atspi::Node& n) {
            if (bus->name(n) != name || (!role.isEmpty() && bus->roleName(n) != role)) return false;
            if (!bus->isShowing(n)) return false;
            const QRect r = bus->extents(n);
            const int distance = (r.center() - near).manhattanLength();
            if (!r.isEmpty() && (!best || distance < bestDistance)) {
                best = n;
                bestDistance = distance;
            }
            return false;
        });
        if (best) input.clickCentre(bus->extents(*best));
        return best.has_value();
    }

    // Signs in with name and password from the login window (opened from the avatar).
    // The sign-in window opens with a web view: on a busy machine it takes a
    // while, so the waits are those of the other steps.
    bool signInWithPassword(const Atspi::Node& app, const QString& name, const QString& password) {
        if (!click(app, "头像") || !click(app, "账号密码登录", "push button")) return false;
        for (const auto& [field, text] :
             {std::pair{QString("手机号/邮箱"), name}, std::pair{QString("密码"), password}}) {
            const auto node = bus->waitFor(app, field, "text");
            if (!node) return false;
            input.clickCentre(bus->extents(*node));
            input.key("ctrl+a");
            input.type(text);
        }
        // The agreement starts unticked in every new login window; the password
        // view lies over the QR code view, which keeps a box of its own.
        const auto agree = lastShowing(app, "同意用户协议和隐私政策", "check box", 20000);
        if (!agree) return false;
        input.clickCentre(bus->extents(*agree));
        return waitUntil([&] { return bus->isChecked(*agree); }, 10000) && click(app, "登录", "push button");
    }

    std::optional<OwnHome> home;
    Xvfb x{"1280x900x24"};
    QRect win;
    XInput input{x.display};
    std::optional<Atspi> bus;
    QString fontconfigFile, shots, demo;
    // Ports the stand-in and the web engine are told before they listen.
    testing_support::ReservedPort reservedPort, reservedWebEnginePort;
    int port = 0;
    int webEnginePort = 0;
    int shotNumber = 0;
};

}  // namespace end_to_end
