// The user's main road in the real program.

#include "EndToEndTest.h"

#include "Platform/Zip/ZipArchive.h"

namespace {

using namespace end_to_end;

class MainRoadTest : public EndToEndTest {};

TEST_F(MainRoadTest, ANewUserWalksTheMainRoad) {
    // The serif fonts the demo makes, each of whose archives comes slowly the
    // first time (DejaVu Serif, activated on the way, aside).
    QMap<int, QString> serifs = fontsTagged("3");
    const QMap<int, QString> others = fontsTagged("3", false);
    ASSERT_EQ(serifs.take(4), "DejaVu Serif Book");
    ASSERT_FALSE(serifs.isEmpty());
    QStringList arguments{"--confirm-qr-after", "3"};
    for (const int id : serifs.keys()) arguments << "--slow-first-archive" << QString::number(id);
    StandinProcess standin;
    ASSERT_TRUE(standin.start(port, demo, arguments));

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
    //    The tag "宋体" lists serif fonts only.
    ASSERT_TRUE(click(*app, "宋体", "push button"));
    QString slowName;
    int slowId = 0;
    EXPECT_TRUE(waitUntil([&] {
        for (auto it = serifs.cbegin(); it != serifs.cend() && slowName.isEmpty(); ++it)
            if (textNode(*app, it.value())) std::tie(slowId, slowName) = std::pair{it.key(), it.value()};
        return !slowName.isEmpty();
    })) << "the tag's fonts";
    for (const QString& other : others)
        EXPECT_FALSE(textNode(*app, other).has_value()) << other.toStdString() << " under 宋体";
    shot("tag");
    input.clickCentre(bus->extents(*textNode(*app, slowName)));  // its title
    EXPECT_TRUE(bus->waitFor(*app, "字体介绍", "label")) << "the detail page";
    EXPECT_TRUE(bus->waitFor(*app, slowName, "label")) << "of that font";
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
    // (The tag's list under the search page has a row of that name too.)
    const auto found =
        lastShowing(*app, [&](const Atspi::Node& n) { return isText(n, "DejaVu Serif Book"); });
    ASSERT_TRUE(found) << "the font found by its name";
    shotDayAndNight(*app, "search");

    // 4. Activate the ordinary font from its row: fontconfig, in another
    //    process, then finds it by its PostScript name in the user's font folder,
    //    in the file the archive names after its family and style.
    const QString installed = KXPaths::userFontsDir() + "/DejaVu Serif-Book.ttf";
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
    ASSERT_TRUE(waitUntil([&] { return textNode(*app, slowName).has_value(); }));
    shot("second-start");
    EXPECT_FALSE(serviceActive().contains(4));
    EXPECT_EQ(fcMatch("DejaVuSerif"), "DejaVuSerif|" + installed) << "the file kept";

    // 6. Kill the program in the middle of a download (this archive comes slowly
    //    the first time), then start again: nothing half-written, and the font,
    //    activated on the service, shows on and arrives with the start's fetch of
    //    the account's activated fonts.
    const QByteArray original = readAll(installed);  // as the first activation placed it
    ASSERT_FALSE(original.isEmpty());
    const auto slowSwitch = switchBeside(*app, bus->extents(*textNode(*app, slowName)));
    ASSERT_TRUE(slowSwitch);
    const QPoint slowToggle = *slowSwitch;
    input.click(slowToggle);
    EXPECT_TRUE(waitUntil([&] { return isSwitchedOn(slowToggle); }, 5000)) << "the row took the click";
    EXPECT_TRUE(bus->waitFor(*app, "下载中", {}, 5000)) << "the row shows its font arriving";
    EXPECT_TRUE(waitUntil([&] { return serviceActive().contains(slowId); })) << "the service was told";
    shot("downloading");
    again.process.kill();
    ASSERT_TRUE(again.waitForExit());
    const QVariant paths = PropertyList::read(KXPaths::fontsDownloadDir() + "/fontsPlist.plist");
    EXPECT_EQ(paths.typeId(), QMetaType::QVariantMap) << "fontsPlist.plist readable";
    EXPECT_FALSE(paths.toMap().contains(slowName)) << "killed before the download ended";
    EXPECT_EQ(QDir(KXPaths::userFontsDir()).entryList(QDir::Files), QStringList{"DejaVu Serif-Book.ttf"});
    EXPECT_EQ(readAll(installed), original) << "no partial font in the user folder";

    RunningVelvo third(serviceUrl(), programEnvironment());
    third.start();
    ASSERT_TRUE(third.waitForFirstWindow());
    app = bus->application(third.process.processId());
    ASSERT_TRUE(app);
    ASSERT_TRUE(click(*app, "宋体", "push button"));
    ASSERT_TRUE(waitUntil([&] { return textNode(*app, slowName).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return switchShowsOn(*app, slowName); })) << "the font shows on";
    EXPECT_TRUE(waitUntil(
        [&] {
            return PropertyList::read(KXPaths::fontsDownloadDir() + "/fontsPlist.plist")
                .toMap()
                .contains(slowName);
        },
        30000))
        << "recorded as installed";
    EXPECT_TRUE(waitUntil([&] { return designToolIds().contains(slowId); }));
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

    // The faces the stand-in served, each whole in its archive.
    QSet<QByteArray> originals;
    for (const QFileInfo& f : QDir(demo + "/served/archives").entryInfoList({"*.zip"}, QDir::Files)) {
        ZipArchive zip;
        const QString face = testHome() + "/served-face";
        ASSERT_TRUE(zip.open(f.filePath()) && zip.extractTo(0, face)) << f.filePath().toStdString();
        originals << readAll(face);
    }
    for (const QFileInfo& f : placed())
        EXPECT_TRUE(originals.contains(readAll(f.filePath()))) << "whole font " << f.filePath().toStdString();
    EXPECT_TRUE(QDir(KXPaths::userFontsDir()).entryList({"*.velvo-part"}, QDir::Files).isEmpty());
}

// A font switched on from its row while its archive fails (HTTP 500): the
// service keeps it activated, so the switch stays on, and after a restart the
// program reads the account's list of activated fonts and shows it on again.
TEST_F(MainRoadTest, AFontSwitchedOnWhoseArchiveFailsIsStillOnAfterARestart) {
    QMap<int, QString> catalogue = fontsTagged("3");
    catalogue.insert(fontsTagged("3", false));
    QStringList arguments;
    for (const int id : catalogue.keys()) arguments << "--failing-archive" << QString::number(id);
    StandinProcess standin;
    ASSERT_TRUE(standin.start(port, demo, arguments));
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    auto app = startSignedIn(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();

    // The first row showing a catalogue font by its name, with its switch off.
    int fontid = 0;
    QString name;
    std::optional<QPoint> toggle;
    ASSERT_TRUE(waitUntil([&] {
        for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
            const auto title = textNode(*app, it.value());
            if (!title || !bus->isShowing(*title)) continue;
            const auto node = switchNodeBeside(*app, bus->extents(*title));
            if (!node || bus->name(*node) != "激活字体") continue;
            std::tie(fontid, name) = std::pair{it.key(), it.value()};
            toggle = bus->extents(*node).center();
            return true;
        }
        return false;
    })) << bus->dump(*app).toStdString();
    shot("before-the-switch");

    input.click(*toggle);
    // The archive fails: the user is told the font is not on this machine.
    EXPECT_TRUE(bus->waitFor(*app, "网络不好，请稍后再试", {}, 5000)) << "the failed download told";
    EXPECT_TRUE(waitUntil([&] { return serviceActive().contains(fontid); })) << "the service was told";
    shot("switched-on");
    // The archive is refused; the switch stays on and the font is not installed.
    EXPECT_TRUE(waitUntil([&] { return isSwitchedOn(*toggle); }, 5000));
    EXPECT_TRUE(QDir(KXPaths::userFontsDir()).entryList(QDir::Files).isEmpty());

    quitFromTheMenu();
    ASSERT_TRUE(velvo.waitForExit()) << "the menu's quit";

    // Started again on the same home and service: the same font's switch is on.
    RunningVelvo again(serviceUrl(), programEnvironment());
    again.start();
    ASSERT_TRUE(again.waitForFirstWindow());
    app = bus->application(again.process.processId());
    ASSERT_TRUE(app);
    EXPECT_TRUE(waitUntil([&] { return switchShowsOn(*app, name); }, 20000)) << name.toStdString();
    shot("after-the-restart");
    EXPECT_FALSE(bus->find(*app, [&](const Atspi::Node& n) { return bus->name(n) == "字体已激活"; }))
        << "said once, at the switch";
    EXPECT_TRUE(QDir(KXPaths::userFontsDir()).entryList(QDir::Files).isEmpty());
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
    EXPECT_TRUE(webPageDrawn(bus->extents(*close), [&] {
        return velvo.process.state() == QProcess::NotRunning;
    })) << "the page drawn";
    EXPECT_TRUE(showsStandinPage("vqk/login")) << "the service's page of the purchase";
    // As root, the web engine ends the program at its own start unless its
    // sandbox is off, and asks that once, before it draws any page: the page
    // drawn shows that it started, and no such end can come after.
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
