// The account's road in the real program: a password sign-in, the user's own
// tags in My fonts, a tagged local font synced to the cloud, and a second
// account that sees nothing of the first.

#include "EndToEndTest.h"

#include "Platform/Zip/ZipArchive.h"

#include <QJsonObject>
#include <cstdlib>

namespace {

using namespace end_to_end;

class AccountJourneyTest : public EndToEndTest {
  protected:
    // The stand-in's record of an account (its tags, follows and uploads).
    QJsonObject account(const QString& file = "accounts/10086/account.json") const {
        return QJsonDocument::fromJson(readAll(demo + "/" + file)).object();
    }
    // The font ids of the account's tag of that name; nullopt when it has no such tag.
    std::optional<QList<int>> tagFonts(const QString& name,
                                       const QString& file = "accounts/10086/account.json") const {
        for (const QJsonValue& tag : account(file)["tags"].toArray()) {
            if (tag["name"].toString() != name) continue;
            QList<int> ids;
            for (const QJsonValue& id : tag["fonts"].toArray()) ids << id.toInt();
            return ids;
        }
        return std::nullopt;
    }
    // What the service knows of a font this computer reported (its font_id and
    // font_md5), by its PostScript name.
    QJsonObject reported(const QString& psName) const {
        for (const QJsonValue& font : QJsonDocument::fromJson(readAll(demo + "/local-fonts.json")).object())
            if (font["font_ps_name"].toString() == psName) return font.toObject();
        return {};
    }
    // The text field of a dialog that asks for a tag's name (the widest showing).
    std::optional<Atspi::Node> nameField(const Atspi::Node& app) {
        return lastShowing(app, [&](const Atspi::Node& n) {
            return bus->roleName(n) == "text" && bus->extents(n).width() >= 250;
        });
    }
    // Ticks the tag of that name in the row's tag pop-up and confirms it.
    bool tickInPopup(const Atspi::Node& app, const QString& tag) {
        const auto box = bus->waitFor(app, tag, "check box", 5000);
        if (!box) return false;
        if (!bus->isChecked(*box)) input.clickCentre(bus->extents(*box));
        return waitUntil([&] { return bus->isChecked(*box); }, 3000) &&
               clickNear(app, "确定", "push button", bus->extents(*box).center());
    }
    // Moves the pointer over a row (found by its title, the pointer that far
    // below it) and clicks the row button it shows.
    bool clickRowButton(const Atspi::Node& app, const QString& row, const QString& button, int below = 0) {
        const auto title = lastShowing(
            app,
            [&](const Atspi::Node& n) {
                return bus->name(n) == row || (bus->roleName(n) == "text" && bus->text(n) == row);
            },
            10000);
        if (!title) return false;
        const QPoint over = bus->extents(*title).center() + QPoint(0, below);
        input.run({"mousemove", "--sync", QString::number(over.x()), QString::number(over.y())});
        // The hovered row's own button: another row's may still be showing
        // while the hover moves over.
        const auto own = lastShowing(
            app,
            [&](const Atspi::Node& n) {
                return bus->name(n) == button && bus->roleName(n) == "push button" &&
                       std::abs(bus->extents(n).center().y() - over.y()) < 60;
            },
            5000);
        return own && clickNear(app, button, "push button", over);
    }
};

TEST_F(AccountJourneyTest, PasswordSignInTagsCloudAndASecondAccount) {
    // A font of the user's own on this computer, not in the catalogue.
    const QString localName = "DejaVu Sans Mono Bold", localPsName = "DejaVuSansMono-Bold";
    const QString localFile = KXPaths::userFontsDir() + "/DejaVuSansMono-Bold.ttf";
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", localFile));
    // Password sign-ins only: the login window shows a QR code while the test types, and a code
    // the stand-in confirmed meanwhile (at the first poll, 3 s on) would sign the first account in.
    StandinProcess standin;
    const QString requestLog = testHome() + "/standin-requests.log";
    ASSERT_TRUE(standin.start(port, demo, {"--confirm-qr-after", "1000000", "--request-log", requestLog}));
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    velvo.start();
    ASSERT_TRUE(velvo.waitForFirstWindow()) << velvo.process.readAllStandardError().toStdString();
    auto app = bus->application(velvo.process.processId());
    ASSERT_TRUE(app);
    ASSERT_TRUE(click(*app, "我知道了", "push button"));

    // 1. Password sign-in; the avatar, its member badge, a row's switch, the
    //    filter's tag buttons and a back button are found by their names.
    ASSERT_TRUE(signInWithPassword(*app, "demo", "demo1234")) << bus->dump(*app).toStdString();
    EXPECT_TRUE(waitUntil([&] { return keychainToken() == "standin-login-token-10086"; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return bus->dump(*app, 5).contains("label '演示账号'"); }))
        << "the demo account's name beside the avatar";
    EXPECT_TRUE(bus->waitFor(*app, "查看VIP特权", {}, 5000)) << "the member badge over the avatar";
    EXPECT_TRUE(bus->waitFor(*app, "激活字体")) << "a row's switch says what it does";
    ASSERT_TRUE(click(*app, "筛选", "push button"));
    ASSERT_TRUE(click(*app, "宋体", "check box")) << "the filter's tag button";
    ASSERT_TRUE(click(*app, "确认", "push button"));
    // The tag "宋体" lists the catalogue's serif fonts.
    const QMap<int, QString> serifs = fontsTagged("3");
    std::optional<Atspi::Node> serif;
    EXPECT_TRUE(waitUntil([&] {
        for (const QString& name : serifs)
            if ((serif = textNode(*app, name))) return true;
        return false;
    })) << "the filter's tag applied";
    ASSERT_TRUE(serif);
    input.clickCentre(bus->extents(*serif));  // its detail page
    ASSERT_TRUE(bus->waitFor(*app, "字体介绍", "label"));
    ASSERT_TRUE(click(*app, "返回", "push button")) << "its back button";
    shotDayAndNight(*app, "signed-in");

    // 2. My fonts: a new tag; a local font and a catalogue font put in it.
    const QString tag = "旅行";
    ASSERT_TRUE(click(*app, "我的字库"));
    ASSERT_TRUE(click(*app, "创建标签"));
    ASSERT_TRUE(bus->waitFor(*app, "取消", "push button", 5000)) << "the name dialog";
    const auto field = nameField(*app);
    ASSERT_TRUE(field) << bus->dump(*app).toStdString();
    ASSERT_TRUE(bus->setText(*field, tag));
    ASSERT_TRUE(clickNear(*app, "确定", "push button", bus->extents(*field).center()));
    EXPECT_TRUE(waitUntil([&] { return tagFonts(tag).has_value(); })) << "the service keeps the new tag";
    ASSERT_TRUE(bus->waitFor(*app, tag)) << "its chip";

    ASSERT_TRUE(waitUntil([&] { return reported(localPsName)["font_id"].toInt() > 0; }))
        << "the local font reported";
    const int localId = reported(localPsName)["font_id"].toInt();
    ASSERT_TRUE(clickRowButton(*app, localName, "设置标签"));
    ASSERT_TRUE(tickInPopup(*app, tag));
    EXPECT_TRUE(waitUntil([&] { return tagFonts(tag).value_or(QList<int>()).contains(localId); }));

    // The catalogue row's favourite button opens the same pop-up (its click
    // must not fall through to the row, which would switch the font on).
    const QString catalogueName = "DejaVu Sans Mono Book";
    ASSERT_TRUE(click(*app, "全部字体"));
    // (The catalogue row shows its buttons with the pointer over its preview.)
    ASSERT_TRUE(clickRowButton(*app, catalogueName, "收藏", 40));
    ASSERT_TRUE(tickInPopup(*app, tag)) << bus->dump(*app).toStdString();
    EXPECT_TRUE(waitUntil([&] { return tagFonts(tag).value_or(QList<int>()).size() == 2; }))
        << readAll(demo + "/accounts/10086/account.json").toStdString();
    EXPECT_FALSE(serviceActive().contains(3)) << "the favourite button switched no font on";

    // Both under the tag's chip, and the tag ticked in the catalogue row's pop-up.
    ASSERT_TRUE(click(*app, "我的字库"));
    ASSERT_TRUE(click(*app, tag));
    // A tag's local font goes by the name this computer reported.
    EXPECT_TRUE(lastShowing(*app, reported(localPsName)["font_name"].toString(), "label"))
        << "the local font under the chip";
    EXPECT_TRUE(lastShowing(*app, catalogueName, "graphic")) << "the catalogue font under the chip";
    shotDayAndNight(*app, "my-fonts-tag");
    ASSERT_TRUE(clickRowButton(*app, catalogueName, "设置标签"));
    const auto ticked = bus->waitFor(*app, tag, "check box", 5000);
    ASSERT_TRUE(ticked);
    EXPECT_TRUE(bus->isChecked(*ticked)) << "the tag in the row's pop-up";
    shot("row-popup");
    ASSERT_TRUE(clickNear(*app, "取消", "push button", bus->extents(*ticked).center()));

    // Through the tag panel: the new tag renamed, the canned one deleted.
    const QString renamed = "出行";
    ASSERT_TRUE(click(*app, "标签管理", "push button"));
    ASSERT_TRUE(click(*app, "重命名 " + tag, "push button")) << bus->dump(*app).toStdString();
    ASSERT_TRUE(bus->waitFor(*app, "标签重命名", {}, 5000));
    const auto renameField = nameField(*app);
    ASSERT_TRUE(renameField) << bus->dump(*app).toStdString();
    ASSERT_TRUE(bus->setText(*renameField, renamed));
    shot("rename");
    ASSERT_TRUE(clickNear(*app, "确定", "push button", bus->extents(*renameField).center()));
    EXPECT_TRUE(waitUntil([&] { return tagFonts(renamed).value_or(QList<int>()).size() == 2; }))
        << "renamed with its fonts";
    EXPECT_TRUE(bus->waitFor(*app, "重命名 " + renamed, "push button", 5000)) << "the panel's box renamed";
    ASSERT_TRUE(click(*app, "删除 海报", "push button"));
    const auto deleting = bus->waitFor(*app, "将会同时清空【海报】中已加入的字体", {}, 5000);
    ASSERT_TRUE(deleting) << bus->dump(*app).toStdString();
    ASSERT_TRUE(clickNear(*app, "确定", "push button", bus->extents(*deleting).center()));
    EXPECT_TRUE(waitUntil([&] { return !tagFonts("海报").has_value(); })) << "deleted at the service";
    shot("tag-panel");
    ASSERT_TRUE(click(*app, "确定", "push button")) << "the panel closed";
    EXPECT_TRUE(bus->waitFor(*app, renamed)) << "the renamed chip";

    // 3. The tagged local font synced to the cloud: the object storage holds
    //    its archive, the service lists it as uploaded, the cloud tab shows it.
    ASSERT_TRUE(click(*app, "同步字体至云端", "push button"));
    const auto asking = bus->waitFor(*app, "是否同步本地字体至云端？", {}, 10000);
    ASSERT_TRUE(asking) << bus->dump(*app).toStdString();
    ASSERT_TRUE(clickNear(*app, "确定", "push button", bus->extents(*asking).center()));
    EXPECT_TRUE(waitUntil([&] { return account()["uploaded"].toArray().contains(localId); }, 30000))
        << readAll(demo + "/accounts/10086/account.json").toStdString();
    // The program names the archive after the font's digest.
    const QString archive = QString("%1/storage/velvo-user-files/user-fonts/10086/%2.zip")
                                .arg(demo, reported(localPsName)["font_md5"].toString());
    ASSERT_TRUE(QFileInfo::exists(archive)) << runTool("find", {demo + "/storage"}).toStdString();
    ZipArchive zip;
    ASSERT_TRUE(zip.open(archive));
    ASSERT_EQ(zip.entries().size(), 1);
    EXPECT_EQ(zip.entries().first().name, QFileInfo(archive).completeBaseName() + ".ttf");
    const QString unpacked = testHome() + "/unpacked.ttf";
    ASSERT_TRUE(zip.extractTo(0, unpacked));
    EXPECT_EQ(readAll(unpacked), readAll(localFile)) << "the exact font in the archive";
    // The upload window's cloud tab lists it by the name the service knows.
    const auto cloudTab = bus->find(
        *app, [&](const Atspi::Node& n) { return bus->name(n).startsWith("云端字体") && bus->isShowing(n); });
    ASSERT_TRUE(cloudTab) << bus->dump(*app).toStdString();
    input.clickCentre(bus->extents(*cloudTab));
    EXPECT_TRUE(bus->waitFor(*app, reported(localPsName)["font_name"].toString(), "push button", 10000))
        << "the cloud tab lists it";
    shot("cloud-tab");
    ASSERT_TRUE(click(*app, "关闭", "push button"));

    // 9. Sign out; the second account sees nothing of the first, and the
    //    service is told nothing of it.
    const QJsonObject firstBefore = account();
    // A collection the first account follows, by the name the service gives it.
    const QString followed =
        QJsonDocument::fromJson(
            runTool("curl", {"-s", serviceUrl() + "getMyCollect?token=standin-login-token-10086"})
                .toUtf8())["quorvel_data"]["follow"][0]["collect_name"]
            .toString();
    ASSERT_FALSE(followed.isEmpty());
    ASSERT_TRUE(click(*app, "关注的合集"));
    EXPECT_TRUE(lastShowing(
        *app, [&](const Atspi::Node& n) { return bus->name(n) == followed; }, 10000))
        << "the first account's followed collection" << bus->dump(*app).toStdString();
    // The avatar's upper left opens the personal centre (the member badge lies over its lower right).
    const auto avatar = bus->waitFor(*app, "头像");
    ASSERT_TRUE(avatar);
    const QRect badge = bus->extents(*bus->waitFor(*app, "查看VIP特权"));
    EXPECT_TRUE(bus->extents(*avatar).intersects(badge));
    input.click(bus->extents(*avatar).topLeft() + QPoint(8, 8));
    ASSERT_TRUE(click(*app, "退出登录", "push button")) << bus->dump(*app).toStdString();
    const auto signingOut = bus->waitFor(*app, "确认要退出登录吗", {}, 5000);
    ASSERT_TRUE(signingOut) << bus->dump(*app).toStdString();
    ASSERT_TRUE(clickNear(*app, "确定", "push button", bus->extents(*signingOut).center()));
    ASSERT_TRUE(waitUntil([&] { return bus->dump(*app, 5).contains("label '登录/注册'"); }));
    ASSERT_TRUE(signInWithPassword(*app, "demo2", "demo5678")) << bus->dump(*app).toStdString();
    EXPECT_TRUE(waitUntil([&] { return keychainToken() == "standin-login-token-10087"; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return bus->dump(*app, 5).contains("label '青柠'"); }));
    ASSERT_TRUE(click(*app, "我的字库"));
    ASSERT_TRUE(bus->waitFor(*app, "喜欢的字体")) << "the second account's own tags";
    // No late tag of the first account can come after this. The stand-in's log
    // shows every first-account tag answer had left before the second sign-in
    // reached it, so each lay on the program's network thread no later than
    // the sign-in's answer; that thread posts answers to the main thread as it
    // reads them, and the second account's tags are asked for only once the
    // sign-in's answer is handled. The tags shown now came from a tag answer
    // (the program makes no list of its own), so the first account's were
    // handled before them.
    const QStringList log = QString::fromUtf8(readAll(requestLog)).split('\n', Qt::SkipEmptyParts);
    qsizetype secondSignIn = log.size();
    while (secondSignIn > 0 && !log[secondSignIn - 1].startsWith("received login ")) --secondSignIn;
    ASSERT_GT(secondSignIn, 0) << log.join('\n').toStdString();
    const QString firstTags = "getMyTag standin-login-token-10086";
    const QStringList before = log.mid(0, secondSignIn), after = log.mid(secondSignIn);
    ASSERT_GT(before.count("received " + firstTags), 0) << log.join('\n').toStdString();
    EXPECT_EQ(before.count("answered " + firstTags), before.count("received " + firstTags))
        << "a first-account tag answer still on its way at the second sign-in\n"
        << log.join('\n').toStdString();
    EXPECT_FALSE(after.join('\n').contains(firstTags))
        << "the first account's tags asked for after it signed out\n"
        << log.join('\n').toStdString();
    for (const QString& first : {renamed, QString("海报")})
        EXPECT_FALSE(
            bus->find(*app, [&](const Atspi::Node& n) { return bus->name(n) == first && bus->isShowing(n); }))
            << "the first account's tag " << first.toStdString();
    EXPECT_FALSE(bus->find(*app, [&](const Atspi::Node& n) {
        return bus->name(n) == catalogueName && bus->isShowing(n);
    })) << "the first account's tagged font";
    shotDayAndNight(*app, "second-account");
    ASSERT_TRUE(click(*app, "关注的合集"));
    EXPECT_TRUE(lastShowing(
        *app, [&](const Atspi::Node& n) { return bus->name(n).startsWith("你还没有关注任何合集"); }, 10000))
        << "the second account follows nothing yet";
    EXPECT_FALSE(lastShowing(
        *app, [&](const Atspi::Node& n) { return bus->name(n) == followed; }, 0))
        << "the first account's followed collection";
    shot("second-account-followed");
    ASSERT_TRUE(click(*app, "我的字库"));
    // Its sync finds neither the first account's tagged font nor its cloud.
    ASSERT_TRUE(click(*app, "同步字体至云端", "push button"));
    const auto nothing = bus->waitFor(*app, "没有需要同步的本地字体", {}, 10000);
    ASSERT_TRUE(nothing) << bus->dump(*app).toStdString();
    EXPECT_FALSE(lastShowing(*app, "查看记录", "push button", 0)) << "no cloud fonts to see";
    shot("second-account-sync");
    ASSERT_TRUE(clickNear(*app, "确定", "push button", bus->extents(*nothing).center()));
    // The service's side: nothing of the first account reached the second's record.
    const QJsonObject second = account("accounts/10087/account.json");
    for (const QJsonValue& t : second["tags"].toArray()) {
        EXPECT_NE(t["name"].toString(), renamed);
        EXPECT_TRUE(t["fonts"].toArray().isEmpty()) << t["name"].toString().toStdString();
    }
    for (const char* list : {"uploading", "uploaded", "follows"})
        EXPECT_TRUE(second[list].toArray().isEmpty()) << list;
    EXPECT_EQ(account()["tags"], firstBefore["tags"]) << "the first account's tags untouched";

    QFile::remove(localFile);
}

}  // namespace
