// The user's main road in the real program: velvo under a private X server,
// driven through its own widgets (the accessibility bus and real X input),
// against the stand-in service running as its own process with a demo
// catalogue of real fonts. A screenshot of the screen is kept at every step.

#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "support/Atspi.h"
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
#include <QTcpServer>

namespace {

using testing_support::Atspi;
using testing_support::RunningVelvo;
using testing_support::testHome;
using testing_support::XInput;
using testing_support::Xvfb;

QString buildDir() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("..");
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(60000);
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
        return out.contains("listening");
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
    }

  private:
    QProcess m_process;
};

class MainRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(RunningVelvo::executable()).isExecutable());
        ASSERT_FALSE(x.display.isEmpty()) << "needs Xvfb";
        ASSERT_TRUE(input.available()) << "needs xdotool";
        bus = Atspi::connect();
        ASSERT_TRUE(bus) << "needs the accessibility bus (scripts/test-session)";

        // Only the interface font and the user's own folders: a catalogue font
        // is found by fontconfig only once the program has installed it.
        fontconfigFile = testing_support::useTestFontconfig(QFileInfo::exists("/usr/share/fonts/truetype/wqy")
                                                                ? QStringList{"/usr/share/fonts/truetype/wqy"}
                                                                : QStringList{});
        shots = QDir(VELVO_SCREENSHOT_DIR).filePath("EndToEnd");
        QDir(shots).removeRecursively();
        QDir().mkpath(shots);
        port = freePort();
        ASSERT_GT(port, 0);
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
        return env;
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

    // The font ids on the service's list of the account's activated fonts.
    QList<int> serviceActive() const {
        const QString body = runTool("curl", {"-s", serviceUrl() + "getUseFonts"});
        QList<int> ids;
        const QJsonArray list =
            QJsonDocument::fromJson(body.toUtf8())["quorvel_data"]["active_info"].toArray();
        for (const QJsonValue& entry : list) ids << entry["fontid"].toInt();
        return ids;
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
    std::optional<QPoint> switchBeside(const Atspi::Node& root, const QRect& title) {
        const auto node = bus->find(root, [&](const Atspi::Node& n) {
            const QString name = bus->name(n);
            const QRect r = bus->extents(n);
            return (name == "激活字体" || name == "取消激活") &&
                   qAbs(r.center().y() - title.center().y()) <= 8 && r.right() <= title.left() + 2;
        });
        if (!node) return std::nullopt;
        return bus->extents(*node).center();
    }

    // A showing text (a label's or a text field's) under root.
    std::optional<Atspi::Node> textNode(const Atspi::Node& root, const QString& wanted) {
        return bus->find(root, [&](const Atspi::Node& n) {
            return bus->name(n) == wanted || (bus->roleName(n) == "text" && bus->text(n) == wanted);
        });
    }

    // Starts the program, passes the first window and signs in with the QR code
    // (the stand-in confirms at once); the program's accessible application.
    std::optional<Atspi::Node> startSignedIn(RunningVelvo& velvo) {
        velvo.start();
        if (!velvo.waitForFirstWindow()) return std::nullopt;
        auto app = bus->application(velvo.process.processId());
        if (!app || !click(*app, "我知道了", "push button") || !click(*app, "头像")) return std::nullopt;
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

    // The rows of the catalogue list, on the screen (the list starts under the tag row).
    QRect rowRect(int row) const { return QRect(win.x() + 61, win.y() + 85 + row * 110, 282, 110); }

    Xvfb x{"1280x900x24"};
    QRect win;
    XInput input{x.display};
    std::optional<Atspi> bus;
    QString fontconfigFile, shots, demo;
    int port = 0;
    int shotNumber = 0;
};

TEST_F(MainRoadTest, ANewUserWalksTheMainRoad) {
    StandinProcess standin;
    ASSERT_TRUE(standin.start(port, demo, {"--confirm-qr-after", "3", "--slow-first-archive", "60"}));

    // 1. First start: the launch window, then the main window signed out, with
    //    the catalogue and previews drawn with each font.
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow()) << velvo.process.readAllStandardError().toStdString();
    shot("first-window");
    auto app = bus->application(velvo.process.processId());
    ASSERT_TRUE(app);
    ASSERT_TRUE(click(*app, "我知道了", "push button")) << bus->dump(*app).toStdString();
    const auto main = bus->waitFor(*app, "Velvo", "filler");
    ASSERT_TRUE(main);
    win = bus->extents(*main);
    EXPECT_TRUE(bus->dump(*app, 5).contains("label '登录/注册'")) << "signed out";
    // The recommended tab fills on its own at the first start.
    EXPECT_TRUE(waitUntil([&] { return previewInk(0) + previewInk(1) + previewInk(2) > 150; }))
        << "previews drawn in the first rows";
    EXPECT_TRUE(waitUntil([&] { return textNode(*app, "DejaVu Serif Book").has_value(); }))
        << "the catalogue's fonts by name";
    shot("signed-out-catalogue");

    // 2. Sign in with the QR code: the service confirms at its third poll.
    ASSERT_TRUE(click(*app, "头像"));
    ASSERT_TRUE(bus->waitFor(*app, "账号密码登录")) << "the login window";
    shot("login-qr-code");
    const QString token = "standin-login-token-10086";
    EXPECT_TRUE(waitUntil([&] { return keychainToken() == token; }, 30000))
        << "signed in, the token in the keychain";
    EXPECT_TRUE(waitUntil([&] {
        return !bus->find(*app, [&](const Atspi::Node& n) { return bus->name(n) == "账号密码登录"; });
    })) << "the login window closed";
    shot("signed-in");
    EXPECT_EQ(runTool("grep", {"-rl", token, testHome()}), QString()) << "the token nowhere on disk";

    // 3. Pick a tag, open its font's detail page, open the filter, search for a font by name.
    ASSERT_TRUE(click(*app, "宋体", "push button"));
    EXPECT_TRUE(waitUntil([&] { return textNode(*app, "流光黑体10 SemiBold").has_value(); }))
        << "the tag's fonts";
    shot("tag");
    input.clickCentre(bus->extents(*textNode(*app, "流光黑体10 SemiBold")));  // its title
    EXPECT_TRUE(bus->waitFor(*app, "字体介绍", "label")) << "the detail page";
    EXPECT_TRUE(bus->waitFor(*app, "流光黑体10 SemiBold", "label")) << "of that font";
    shot("detail");
    ASSERT_TRUE(click(*app, "返回", "push button"));  // its back button
    EXPECT_TRUE(waitUntil([&] {
        return !bus->find(*app, [&](const Atspi::Node& n) { return bus->name(n) == "字体介绍"; });
    })) << "the detail page closed";

    ASSERT_TRUE(click(*app, "筛选", "push button"));
    EXPECT_TRUE(bus->waitFor(*app, "字重", "label")) << "the filter with its weight group";
    shot("filter");
    ASSERT_TRUE(click(*app, "确认", "push button"));
    EXPECT_TRUE(waitUntil([&] {
        return !bus->find(*app, [&](const Atspi::Node& n) { return bus->name(n) == "字重"; });
    })) << "the filter closed";

    ASSERT_TRUE(click(*app, "搜索字体", "label"));
    ASSERT_TRUE(bus->waitFor(*app, "热门搜索", "label")) << "the search page";
    const auto field = bus->find(*app, [&](const Atspi::Node& n) {
        return bus->roleName(n) == "text" && bus->extents(n).top() < win.top() + 40;
    });
    ASSERT_TRUE(field);
    input.clickCentre(bus->extents(*field));
    input.type("DejaVu Serif");
    EXPECT_TRUE(waitUntil([&] { return bus->text(*field) == "DejaVu Serif"; }))
        << "typed into the search field";
    input.key("Return");
    EXPECT_TRUE(bus->waitFor(*app, "搜索到相关字体1款~", "label")) << "one font of that name";
    const auto found = textNode(*app, "DejaVu Serif Book");
    ASSERT_TRUE(found) << "the font found by its name";
    shot("search");

    // 4. Activate the ordinary font from its row: fontconfig, in another
    //    process, then finds it by its PostScript name in the user's font folder.
    const QString installed = KXPaths::userFontsDir() + "/DejaVuSerif.ttf";
    EXPECT_FALSE(fcMatch("DejaVuSerif").startsWith("DejaVuSerif|"));
    const auto serifSwitch = switchBeside(*app, bus->extents(*found));
    ASSERT_TRUE(serifSwitch) << "the row's switch by name";
    const QPoint toggle = *serifSwitch;
    input.click(toggle);
    EXPECT_TRUE(waitUntil([&] { return isSwitchedOn(toggle); })) << "the row's switch";
    shot("activating");
    EXPECT_TRUE(waitUntil([&] { return fcMatch("DejaVuSerif") == "DejaVuSerif|" + installed; }, 30000))
        << fcMatch("DejaVuSerif").toStdString();
    EXPECT_TRUE(waitUntil([&] { return serviceActive().contains(4); })) << "the service was told";
    EXPECT_TRUE(waitUntil([&] { return designToolIds().contains(4); }))
        << readAll(designToolPath()).toStdString();
    shot("activated");

    // Deactivate it: the service's list and the design-tool file let it go; the file stays.
    input.click(toggle);
    EXPECT_TRUE(waitUntil([&] { return !isSwitchedOn(toggle); })) << "the row's switch";
    EXPECT_TRUE(waitUntil([&] { return !serviceActive().contains(4); })) << "the service was told";
    EXPECT_TRUE(waitUntil([&] { return !designToolIds().contains(4); }))
        << readAll(designToolPath()).toStdString();
    EXPECT_TRUE(QFileInfo::exists(installed));
    shot("deactivated");

    // 5. Quit from the menu: the session's fonts and the design-tool file go.
    quitFromTheMenu();
    ASSERT_TRUE(velvo.waitForExit()) << "the menu's quit";
    EXPECT_EQ(velvo.process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(designToolPath()));
    EXPECT_TRUE(
        QDir(KXPaths::sessionFontsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // Start again: signed in at once, the font as it was left.
    RunningVelvo again(serviceUrl(), programEnvironment());
    again.start();
    ASSERT_TRUE(again.waitForFirstWindow());
    app = bus->application(again.process.processId());
    ASSERT_TRUE(app);
    EXPECT_TRUE(waitUntil([&] {
        const QString tree = bus->dump(*app, 5);
        return tree.contains("label '字友10086'") || tree.contains("label '墨白'");
    })) << "signed in with the stored token";
    ASSERT_TRUE(click(*app, "宋体", "push button"));
    ASSERT_TRUE(waitUntil([&] { return textNode(*app, "流光黑体10 SemiBold").has_value(); }));
    shot("second-start");
    EXPECT_FALSE(serviceActive().contains(4));
    EXPECT_EQ(fcMatch("DejaVuSerif"), "DejaVuSerif|" + installed) << "the file kept";

    // 6. Kill the program in the middle of a download (this archive comes slowly
    //    the first time), then start again: nothing half-written, and the font activates.
    const QString slowName = "流光黑体10 SemiBold";
    const QByteArray original = readAll("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    const auto slowSwitch = switchBeside(*app, bus->extents(*textNode(*app, slowName)));
    ASSERT_TRUE(slowSwitch);
    const QPoint slowToggle = *slowSwitch;
    input.click(slowToggle);
    EXPECT_TRUE(waitUntil([&] { return isSwitchedOn(slowToggle); }, 5000)) << "the row took the click";
    EXPECT_TRUE(bus->waitFor(*app, "下载中", {}, 5000)) << "the row shows its font arriving";
    shot("downloading");
    again.process.kill();
    ASSERT_TRUE(again.waitForExit());
    const QVariant paths = PropertyList::read(KXPaths::fontsDownloadDir() + "/fontsPlist.plist");
    EXPECT_EQ(paths.typeId(), QMetaType::QVariantMap) << "fontsPlist.plist readable";
    EXPECT_FALSE(paths.toMap().contains(slowName)) << "killed before the download ended";
    EXPECT_EQ(QDir(KXPaths::userFontsDir()).entryList(QDir::Files), QStringList{"DejaVuSerif.ttf"});
    EXPECT_EQ(readAll(installed), original) << "no partial font in the user folder";

    RunningVelvo third(serviceUrl(), programEnvironment());
    third.start();
    ASSERT_TRUE(third.waitForFirstWindow());
    app = bus->application(third.process.processId());
    ASSERT_TRUE(app);
    ASSERT_TRUE(click(*app, "宋体", "push button"));
    ASSERT_TRUE(waitUntil([&] { return textNode(*app, slowName).has_value(); }));
    const auto again60 = switchBeside(*app, bus->extents(*textNode(*app, slowName)));
    ASSERT_TRUE(again60);
    input.click(*again60);
    EXPECT_TRUE(waitUntil([&] { return serviceActive().contains(60); }, 30000));
    EXPECT_TRUE(waitUntil(
        [&] {
            return PropertyList::read(KXPaths::fontsDownloadDir() + "/fontsPlist.plist")
                .toMap()
                .contains(slowName);
        },
        30000))
        << "recorded as installed";
    EXPECT_TRUE(waitUntil([&] { return designToolIds().contains(60); }));
    EXPECT_EQ(readAll(installed), original);
    shot("activated-after-kill");

    // Three starts against the stand-in: its object-storage settings decrypt, and
    // no row reports an expected catalogue value as broken JSON.
    const QString logs = testHome() + "/.local/state/velvo";
    ASSERT_TRUE(QFileInfo::exists(logs));
    EXPECT_EQ(runTool("grep", {"-rh", "-e", "do not decrypt", "-e", "json解析失败", logs}), QString());
}

// Quitting while fonts arrive (ordinary and member fonts, each looked up,
// unpacked and recorded off the main thread): the program ends at once, and
// every font file it placed is whole.
TEST_F(MainRoadTest, QuittingWhileFontsArriveEndsTheProgramAtOnce) {
    StandinProcess standin;
    ASSERT_TRUE(standin.start(port, demo, {}));
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    const auto app = startSignedIn(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();

    // Every activation switch of the rows showing, one after another.
    QList<QPoint> toggles;
    ASSERT_TRUE(waitUntil([&] {
        toggles.clear();
        bus->find(*app, [&](const Atspi::Node& n) {
            if (bus->name(n) == "激活字体" && !bus->extents(n).isEmpty()) toggles << bus->extents(n).center();
            return false;
        });
        return toggles.size() >= 2;
    })) << bus->dump(*app).toStdString();
    for (const QPoint& toggle : toggles) input.click(toggle);
    const QString member = KXPaths::memberFontsDir();
    auto placed = [&] {
        return QDir(KXPaths::userFontsDir()).entryInfoList(QDir::Files) +
               QDir(member).entryInfoList({"*.ttf"}, QDir::Files);
    };
    ASSERT_TRUE(waitUntil([&] { return !placed().isEmpty(); }, 30000)) << "the fonts arriving";
    shot("fonts-arriving");

    quitFromTheMenu();
    ASSERT_TRUE(velvo.waitForExit(5000)) << "the program still runs 5 s after Ctrl+Q";
    EXPECT_EQ(velvo.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velvo.process.exitCode(), 0);

    QSet<QByteArray> originals;
    for (const QFileInfo& f : QDir(demo + "/fonts").entryInfoList(QDir::Files))
        originals << readAll(f.filePath());
    for (const QFileInfo& f : placed())
        EXPECT_TRUE(originals.contains(readAll(f.filePath()))) << "whole font " << f.filePath().toStdString();
    EXPECT_TRUE(QDir(KXPaths::userFontsDir()).entryList({"*.velvo-part"}, QDir::Files).isEmpty());
}

// Run as root (as in CI and containers), the web engine starts without its
// sandbox instead of ending the program: the purchase window opens its page,
// and the program stays until it is quit.
TEST_F(MainRoadTest, AsRootThePurchaseWindowOpensAndTheProgramStays) {
    if (geteuid() != 0) GTEST_SKIP() << "runs as root only";
    StandinProcess standin;
    ASSERT_TRUE(standin.start(port, demo, {}));
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    const auto app = startSignedIn(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();

    // The personal centre's team management offers the team membership; joining opens the purchase window.
    // The avatar's upper left: the member badge over its lower right opens the member card.
    const auto avatar = bus->waitFor(*app, "头像");
    ASSERT_TRUE(avatar);
    input.click(bus->extents(*avatar).topLeft() + QPoint(8, 8));
    ASSERT_TRUE(click(*app, "团队管理")) << bus->dump(*app).toStdString();
    ASSERT_TRUE(click(*app, "立即加入", "push button")) << bus->dump(*app).toStdString();
    // The purchase window's page shows red until the engine draws it.
    const auto close = bus->waitFor(*app, "✕", "push button");
    ASSERT_TRUE(close) << bus->dump(*app).toStdString();
    const QPoint inPage = bus->extents(*close).center() + QPoint(-100, 200);
    EXPECT_TRUE(waitUntil(
        [&] {
            const QColor c = x.grab().pixelColor(inPage);
            return (c != QColor(Qt::red) && c.red() > 200 && c.green() > 200) ||
                   velvo.process.state() == QProcess::NotRunning;
        },
        30000))
        << "the page drawn";
    testing_support::spin(3000);
    ASSERT_EQ(velvo.process.state(), QProcess::Running) << velvo.process.readAllStandardError().toStdString();
    shot("purchase-window-as-root");
    QByteArray log;
    QDirIterator files(testHome() + "/.local/state/velvo", QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) log += readAll(files.next());
    EXPECT_EQ(log.count("without the web engine's sandbox"), 1) << "said once in the log";

    quitFromTheMenu();
    ASSERT_TRUE(velvo.waitForExit(5000));
    EXPECT_EQ(velvo.process.exitCode(), 0);
}

}  // namespace
