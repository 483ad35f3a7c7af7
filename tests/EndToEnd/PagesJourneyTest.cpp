// The pages beyond the main road in the real program: member fonts, followed
// collections, recognition and the personal centre, each against the stand-in
// running its demo account, with a picture of each step in the day and the
// night look.

#include "EndToEndTest.h"

#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"

#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPainter>
#include <QThread>
#include <QTranslator>

namespace {

using namespace end_to_end;

class PagesJourneyTest : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(standin.start(port, demo, {}));
        // The desktop's opener of addresses, as the program finds it on its PATH: it notes what it is given.
        const QString bin = testHome() + "/desktop-bin";
        QDir().mkpath(bin);
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QString("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(openedFile()).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
    }

    QString openedFile() const { return testHome() + "/opened-addresses.txt"; }
    // The addresses handed to the desktop so far.
    QStringList opened() const {
        return QString::fromUtf8(readAll(openedFile())).split('\n', Qt::SkipEmptyParts);
    }

    QProcessEnvironment programEnvironment() const {
        QProcessEnvironment env = EndToEndTest::programEnvironment();
        env.insert("PATH", testHome() + "/desktop-bin:" + qEnvironmentVariable("PATH"));
        return env;
    }

    // The HTTP status the stand-in answers an address with.
    static QString statusOf(const QString& address) {
        return runTool("curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}", address});
    }

    // Starts the program signed in, its main window's place known.
    std::optional<Atspi::Node> start(RunningVelvo& velvo) {
        auto app = startSignedIn(velvo);
        if (!app) return app;
        const auto main = bus->waitFor(*app, "Velvo", "filler");
        if (main) win = bus->extents(*main);
        return app;
    }

    // Opens a page from its navigation entry (the entry holds its title as a hidden label).
    bool openEntry(const Atspi::Node& app, const QString& title) {
        std::optional<Atspi::Node> holder;
        waitUntil([&] {
            holder = bus->find(app, [&](const Atspi::Node& n) {
                if (bus->roleName(n) != "filler" || bus->extents(n).isEmpty()) return false;
                for (const Atspi::Node& child : bus->children(n))
                    if (bus->name(child) == title && bus->roleName(child) == "label") return true;
                return false;
            });
            return holder.has_value();
        });
        if (!holder) return false;
        input.clickCentre(bus->extents(*holder));
        return true;
    }

    // The page on top of the main window's column (pages lie over each other).
    std::optional<Atspi::Node> topPage(const Atspi::Node& app) {
        const auto main = bus->waitFor(app, "Velvo", "filler");
        if (!main) return std::nullopt;
        const QList<Atspi::Node> content = bus->children(*main);
        if (content.isEmpty()) return std::nullopt;
        const QList<Atspi::Node> pages = bus->children(content.first());
        for (auto it = pages.crbegin(); it != pages.crend(); ++it)
            if (bus->isShowing(*it) && !bus->extents(*it).isEmpty()) return *it;
        return std::nullopt;
    }

    // Opens the personal centre from the avatar.
    bool openPersonalCentre(const Atspi::Node& app) {
        return clickAvatar(app) && bus->waitFor(app, "退出登录", "push button").has_value();
    }

    // The mean brightness (0-255) of a part of the screen.
    int brightness(const QRect& area) const {
        const QImage screen = x.grab();
        qint64 sum = 0, n = 0;
        for (int y = area.top(); y <= area.bottom(); y += 4)
            for (int xx = area.left(); xx <= area.right(); xx += 4, ++n) sum += qGray(screen.pixel(xx, y));
        return n ? int(sum / n) : 0;
    }

    // Pictures of the page on top in the day look, then in the night look
    // through its bottom bar's switch, then back to day.
    void shotDayAndNight(const Atspi::Node& app, const QString& name) {
        const auto page = topPage(app);
        ASSERT_TRUE(page);
        const QRect area = bus->extents(*page);
        EXPECT_GT(brightness(area), 150) << name.toStdString() << " in the day look";
        shot(name + "-day");
        ASSERT_TRUE(click(*page, "切换夜间模式", "push button")) << bus->dump(*page).toStdString();
        EXPECT_TRUE(waitUntil([&] { return brightness(area) < 100; })) << name.toStdString() << " at night";
        shot(name + "-night");
        ASSERT_TRUE(click(*page, "切换日间模式", "push button"));
        EXPECT_TRUE(waitUntil([&] { return brightness(area) > 150; }))
            << name.toStdString() << " back to day";
    }

    // The titles of the font rows under root, top to bottom.
    QStringList rowTitles(const Atspi::Node& root) {
        // A row: its title (a text), its preview (a picture) and the button over both.
        QMap<int, QString> rows;
        bus->find(root, [&](const Atspi::Node& n) {
            if (bus->roleName(n) != "filler") return false;
            const QList<Atspi::Node> parts = bus->children(n);
            const auto title = std::find_if(parts.begin(), parts.end(),
                                            [&](const Atspi::Node& p) { return bus->roleName(p) == "text"; });
            const bool hasButton = std::any_of(parts.begin(), parts.end(), [&](const Atspi::Node& p) {
                return bus->roleName(p) == "push button" && bus->name(p).isEmpty();
            });
            if (title != parts.end() && hasButton && bus->isShowing(*title))
                rows.insert(bus->extents(n).top(), bus->text(*title));
            return false;
        });
        return rows.values();
    }

    // The collections the stand-in's demo account follows.
    QList<int> accountFollows() const {
        QList<int> ids;
        for (const QJsonValue& id :
             QJsonDocument::fromJson(readAll(demo + "/accounts/10086/account.json"))["follows"].toArray())
            ids << id.toInt();
        return ids;
    }

    // Whether the object with this name shows under root now.
    bool shows(const Atspi::Node& root, const QString& name) {
        return bus->find(root, [&](const Atspi::Node& n) { return bus->name(n) == name; }).has_value();
    }

    // The font files fontconfig lists, asked by another process.
    static QStringList fcList() {
        return runTool("fc-list", {"--format", "%{file}\n"}).split('\n', Qt::SkipEmptyParts);
    }

    // The files registered for this session (links into the program's folders).
    static QStringList sessionFonts() {
        QStringList out;
        for (const QFileInfo& f : QDir(KXPaths::sessionFontsDir()).entryInfoList(QDir::Files | QDir::System))
            out << f.absoluteFilePath();
        return out;
    }

    StandinProcess standin;
};

// A member font switched on from the member page is registered for the session
// only: another process's fontconfig lists it; signing out takes it away.
TEST_F(PagesJourneyTest, AMemberFontIsUsableForTheSessionUntilSignOut) {
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    const auto app = start(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();

    ASSERT_TRUE(openEntry(*app, "会员商用")) << bus->dump(*app).toStdString();
    std::optional<QPoint> toggle;
    ASSERT_TRUE(waitUntil([&] {
        const auto page = topPage(*app);
        const auto node = page
                              ? bus->find(*page,
                                          [&](const Atspi::Node& n) {
                                              return bus->name(n) == "激活字体" && !bus->extents(n).isEmpty();
                                          })
                              : std::nullopt;
        if (node) toggle = bus->extents(*node).center();
        return toggle.has_value();
    })) << bus->dump(*app).toStdString();
    shotDayAndNight(*app, "member-fonts");
    EXPECT_TRUE(sessionFonts().isEmpty());
    input.click(*toggle);
    ASSERT_TRUE(waitUntil([&] { return !sessionFonts().isEmpty(); }, 30000)) << "registered for the session";
    const QString link = sessionFonts().value(0);
    EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith(KXPaths::memberFontsDir() + "/"))
        << link.toStdString();
    EXPECT_TRUE(waitUntil([&] { return fcList().contains(link); }, 30000)) << "seen by another process";
    EXPECT_TRUE(waitUntil([&] { return isSwitchedOn(*toggle); }));
    shotDayAndNight(*app, "member-font-on");
    EXPECT_TRUE(runTool("ls", {KXPaths::userFontsDir()}).isEmpty()) << "not installed for the user";

    // Sign out from the personal centre.
    ASSERT_TRUE(openPersonalCentre(*app));
    ASSERT_TRUE(click(*app, "退出登录", "push button")) << bus->dump(*app).toStdString();
    shot("sign-out");
    ASSERT_TRUE(click(*app, "确定", "push button")) << bus->dump(*app).toStdString();
    EXPECT_TRUE(waitUntil([&] { return sessionFonts().isEmpty(); }, 15000))
        << sessionFonts().join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !fcList().contains(link); }, 15000)) << "gone for other processes";
    shot("signed-out");
}

// Following a collection from its page: its fonts are listed, the count
// moves, the followed collections list it; unfollowing undoes all of it.
TEST_F(PagesJourneyTest, FollowingACollectionListsItAndMovesItsCount) {
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    const auto app = start(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();

    // The demo account follows one collection to begin with.
    ASSERT_TRUE(openEntry(*app, "关注的合集"));
    EXPECT_TRUE(bus->waitFor(*app, "您已关注1个合集", "label")) << bus->dump(*topPage(*app)).toStdString();

    ASSERT_TRUE(openEntry(*app, "推荐合集"));
    ASSERT_TRUE(bus->waitFor(*app, "海报标题字", "label")) << bus->dump(*app).toStdString();
    EXPECT_TRUE(bus->waitFor(*app, "56", "push button")) << "its follower count on the card";
    shot("collections");
    ASSERT_TRUE(click(*app, "海报标题字", "label"));
    const auto follow = bus->waitFor(*app, "＋ 关注", "check box");
    ASSERT_TRUE(follow) << bus->dump(*app).toStdString();
    // Its fonts, bold ones, by name, as the service lists them.
    const QStringList ids =
        QJsonDocument::fromJson(runTool("curl", {"-s", serviceUrl() + "getCollectInfo?id=501"})
                                    .toUtf8())["quorvel_data"]["font_ids"]
            .toString()
            .split(',', Qt::SkipEmptyParts);
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_TRUE(bus->waitFor(*app, QString("字体 %1 · 关注 56 · 浏览 1280").arg(ids.size()), "label"));
    QStringList names;
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(demo + "/fonts.sqlite", SqliteDatabase::Mode::ReadOnly));
        for (const QString& id : ids) {
            SqliteStatement row = db.prepare("SELECT fontname, font_weight FROM fp_fonts WHERE fontid = ?");
            row.bind(1, id.toInt());
            ASSERT_EQ(row.step(), SqliteStatement::Step::Row);
            EXPECT_GE(row.intValue(1), 600) << row.textValue(0).toStdString() << " is no bold font";
            names << row.textValue(0);
        }
    }
    QStringList fonts;
    EXPECT_TRUE(waitUntil([&] {
        fonts = rowTitles(*topPage(*app));
        return !fonts.isEmpty() && fonts == names.mid(0, fonts.size());
    })) << fonts.join(" / ").toStdString()
        << " of " << names.join(" / ").toStdString();
    shot("collection");

    input.clickCentre(bus->extents(*follow));
    EXPECT_TRUE(bus->waitFor(*app, "已关注", "check box"));
    EXPECT_TRUE(waitUntil([&] { return accountFollows().contains(501); })) << "the service was told";
    shot("followed");

    // The followed collections list it, counted with this follow, and open it with its fonts.
    ASSERT_TRUE(openEntry(*app, "关注的合集"));
    EXPECT_TRUE(bus->waitFor(*app, "您已关注2个合集", "label")) << bus->dump(*topPage(*app)).toStdString();
    EXPECT_TRUE(bus->waitFor(*app, "57", "push button")) << bus->dump(*topPage(*app)).toStdString();
    shot("followed-collections");
    ASSERT_TRUE(click(*app, "海报标题字", "label"));
    const auto unfollow = bus->waitFor(*app, "已关注", "check box");
    ASSERT_TRUE(unfollow) << bus->dump(*topPage(*app)).toStdString();
    EXPECT_TRUE(waitUntil([&] { return rowTitles(*topPage(*app)) == fonts; }))
        << rowTitles(*topPage(*app)).join(" / ").toStdString();
    shot("followed-collection");

    // Unfollowed: off the service's list, the page's and back to its count.
    input.clickCentre(bus->extents(*unfollow));
    EXPECT_TRUE(bus->waitFor(*app, "＋ 关注", "check box"));
    EXPECT_TRUE(waitUntil([&] { return !accountFollows().contains(501); })) << "the service was told";
    ASSERT_TRUE(openEntry(*app, "关注的合集"));
    EXPECT_TRUE(bus->waitFor(*app, "您已关注1个合集", "label")) << bus->dump(*topPage(*app)).toStdString();
    ASSERT_TRUE(openEntry(*app, "推荐合集"));
    EXPECT_TRUE(bus->waitFor(*app, "56", "push button")) << bus->dump(*topPage(*app)).toStdString();
    shot("unfollowed");
}

// The wheel turned over a page's long list, where the pointer is, scrolls it:
// the catalogue's rows and the collections' cards (the demo account's member
// and own lists are shorter than their pages).
TEST_F(PagesJourneyTest, TheWheelScrollsEachLongListUnderThePointer) {
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    const auto app = start(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();
    for (const QString entry : {"全部字体", "推荐合集"}) {
        SCOPED_TRACE(entry.toStdString());
        ASSERT_TRUE(openEntry(*app, entry));
        // The page's scroll bar, once its list is longer than the page.
        std::optional<Atspi::Node> bar;
        ASSERT_TRUE(waitUntil([&] {
            const auto page = topPage(*app);
            bar = page ? bus->find(*page,
                                   [&](const Atspi::Node& n) {
                                       return bus->roleName(n) == "scroll bar" &&
                                              !bus->extents(n).isEmpty() && bus->maximumValue(n) > 0;
                                   })
                       : std::nullopt;
            return bar.has_value();
        })) << bus->dump(*topPage(*app)).toStdString();
        const double before = bus->value(*bar);
        // Over the list, left of its bar, at two thirds of its height.
        const QRect track = bus->extents(*bar);
        input.wheel(QPoint(track.left() - 120, track.top() + track.height() * 2 / 3), 3);
        EXPECT_TRUE(waitUntil([&] { return bus->value(*bar) > before; }, 5000))
            << "at " << before << " of " << bus->maximumValue(*bar);
    }
}

// Recognition: a picture picked in the file dialog, cropped, recognised as
// fonts of the catalogue, and one of them switched on.
TEST_F(PagesJourneyTest, ARecognisedPicturesFontsAreListedAndOneSwitchesOn) {
    // Two lines of text, a heavy one over a light one, inside the part the
    // window frames at first (the middle 200 x 200 of a picture it shows unscaled).
    const QString picture = testHome() + "/sign.png";
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::black);
        const struct {
            QString file, text;
            QRect where;
        } lines[] = {{"DejaVuSans-Bold.ttf", "Velvo", QRect(110, 70, 180, 50)},
                     {"DejaVuSerif.ttf", "type", QRect(110, 170, 180, 50)}};
        for (const auto& [file, text, where] : lines) {
            const int id = QFontDatabase::addApplicationFont(demo + "/fonts/" + file);
            ASSERT_GE(id, 0) << file.toStdString();
            QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
            font.setBold(file.contains("Bold"));
            font.setPixelSize(40);
            p.setFont(font);
            p.drawText(where, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    ASSERT_TRUE(image.save(picture));
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    const auto app = start(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();

    ASSERT_TRUE(openEntry(*app, "智能识字"));
    ASSERT_TRUE(click(*app, "上传图片")) << bus->dump(*app).toStdString();
    // The file dialog, in the interface's language, takes the typed path in its name field.
    QTranslator toolkit;
    ASSERT_TRUE(toolkit.load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    const QString open = toolkit.translate("QFileDialog", "&Open").remove(u'&');
    ASSERT_FALSE(open.isEmpty());
    ASSERT_TRUE(bus->waitFor(*app, open, "push button")) << bus->dump(*app).toStdString();
    shot("file-dialog");
    input.type(picture);
    input.key("Return");
    // The crop window with its frame over the picture.
    ASSERT_TRUE(bus->waitFor(*app, "开始识别", "push button")) << bus->dump(*app).toStdString();
    shot("crop");
    ASSERT_TRUE(click(*app, "开始识别", "push button"));

    // What the service read in the picture the program sent (the stand-in's
    // first recognition): a part per line, each named after its text, and the
    // first part's font (a catalogue font alike) listed.
    QJsonArray read;
    ASSERT_TRUE(waitUntil(
        [&] {
            read = QJsonDocument::fromJson(
                       runTool("curl",
                               {"-s",
                                QString("http://127.0.0.1:%1/files/static/ai/ai-ticket-0001.json").arg(port)})
                           .toUtf8())
                       .array();
            return !read.isEmpty();
        },
        30000))
        << "no recognition of the picture";
    const QJsonArray parts = read;
    ASSERT_EQ(parts.size(), 2) << "a part per line of text";
    const QString firstFont = parts[0]["fonts"][0]["fontname"].toString();
    const int firstId = parts[0]["fonts"][0]["fontid"].toInt();
    const auto first = bus->waitFor(*app, parts[0]["chinesestr"].toString(), "push button", 30000);
    ASSERT_TRUE(first) << bus->dump(*app).toStdString();
    EXPECT_TRUE(bus->waitFor(*app, parts[1]["chinesestr"].toString(), "push button"))
        << "the second line's part";
    const auto page = topPage(*app);
    ASSERT_TRUE(page);
    // The part's font, then the likes of it the service names.
    const QStringList titles = rowTitles(*page);
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.first(), firstFont) << "the first part's font row";
    QStringList expected{firstFont};
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(demo + "/fonts.sqlite", SqliteDatabase::Mode::ReadOnly));
        for (const QJsonValue& id : parts[0]["recommend_data"].toArray()) {
            SqliteStatement row = db.prepare("SELECT fontname FROM fp_fonts WHERE fontid = ?");
            row.bind(1, id.toInt());
            ASSERT_EQ(row.step(), SqliteStatement::Step::Row);
            expected << row.textValue(0);
        }
    }
    // (Only the rows on the screen are seen.)
    EXPECT_EQ(titles, expected.mid(0, titles.size())) << expected.join(" / ").toStdString();
    shot("result");

    const QList<int> before = serviceActive();
    // The switch of the part's font, not of one of its likes.
    const auto title = lastShowing(*app, [&](const Atspi::Node& n) { return isText(n, firstFont); });
    ASSERT_TRUE(title);
    const auto toggle = switchNodeBeside(*page, bus->extents(*title));
    ASSERT_TRUE(toggle) << bus->dump(*page).toStdString();
    // Under load the result page may still be settling when the switch is found:
    // click once it stays in place, and again if the first click fell before the row took it.
    QRect place;
    ASSERT_TRUE(waitUntil([&] {
        const QRect now = bus->extents(*toggle);
        const bool settled = !now.isEmpty() && now == place;
        place = now;
        QThread::msleep(300);
        return settled;
    }));
    const QPoint where = place.center();
    input.click(where);
    if (!waitUntil([&] { return isSwitchedOn(where) || serviceActive().size() > before.size(); }, 8000))
        input.click(where);
    EXPECT_TRUE(waitUntil([&] { return isSwitchedOn(where); }));
    EXPECT_TRUE(waitUntil([&] { return serviceActive().size() > before.size(); }, 30000))
        << "the service was told";
    // The first part's font is installed for the user, under the catalogue's name.
    QString face;
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(demo + "/fonts.sqlite", SqliteDatabase::Mode::ReadOnly));
        SqliteStatement row = db.prepare("SELECT ps_name FROM fp_fonts WHERE fontid = ?");
        row.bind(1, firstId);
        ASSERT_EQ(row.step(), SqliteStatement::Step::Row);
        face = row.textValue(0);
    }
    ASSERT_FALSE(face.isEmpty());
    EXPECT_TRUE(
        waitUntil([&] { return fcMatch(face).startsWith(face + "|" + KXPaths::userFontsDir()); }, 30000))
        << fcMatch(face).toStdString();
    shot("result-font-on");
}

// Every entry of the personal centre leads somewhere: a page of the program,
// or an address in the browser that the service serves.
TEST_F(PagesJourneyTest, EveryEntryOfThePersonalCentreLeadsToAPageOrAServedAddress) {
    RunningVelvo velvo(serviceUrl(), programEnvironment());
    const auto app = start(velvo);
    ASSERT_TRUE(app) << velvo.process.readAllStandardError().toStdString();
    ASSERT_TRUE(openPersonalCentre(*app));
    shot("personal-centre");

    // Entries that open an address: the browser is handed the stand-in's page.
    const struct {
        QString entry, address;
    } addresses[] = {
        {"获取授权书", "web/vqk/auth/manage"},
        {"我的订单", "web/order"},
        {"开具发票", "web/vqk/login?from=client&type=11"},
        {"常见问题", "web/help"},
        {"", "web/myinfo"},  // the pencil beside the name
    };
    const QString root = QString("http://127.0.0.1:%1/").arg(port);
    for (const auto& [entry, address] : addresses) {
        SCOPED_TRACE(address.toStdString());
        const qsizetype before = opened().size();
        if (entry.isEmpty()) {
            const auto page = topPage(*app);
            ASSERT_TRUE(page);
            const auto pencil = bus->find(*page, [&](const Atspi::Node& n) {
                const QRect r = bus->extents(n);
                return bus->roleName(n) == "push button" && bus->name(n).isEmpty() &&
                       r.top() < bus->extents(*page).top() + 80 &&
                       r.right() > bus->extents(*page).right() - 30;
            });
            ASSERT_TRUE(pencil) << bus->dump(*page).toStdString();
            input.clickCentre(bus->extents(*pencil));
        } else {
            ASSERT_TRUE(click(*app, entry, "label"));
        }
        ASSERT_TRUE(waitUntil([&] { return opened().size() > before; })) << "nothing opened";
        EXPECT_EQ(opened().mid(before), QStringList{root + address});
        EXPECT_EQ(statusOf(root + address), "200");
    }

    // Entries that open a page of the program, each known by a text of its own, and
    // how the user leaves it (a page of the navigation, its back button, its own button).
    const struct {
        QString entry, marker, leave;
    } pages[] = {
        {"我的字库", "本地字体", "全部字体"},       {"关注合集", "您已关注1个合集", "全部字体"},
        {"偏好设置", "已激活字体优先显示", "back"}, {"联系客服", "扫码加入用户交流群", "back"},
        {"新手指引", "我知道了", "我知道了"},
    };
    for (const auto& [entry, marker, leave] : pages) {
        SCOPED_TRACE(entry.toStdString());
        ASSERT_TRUE(click(*app, entry, "label"));
        EXPECT_TRUE(bus->waitFor(*app, marker, {}, 10000)) << bus->dump(*app).toStdString();
        if (entry == "我的字库")
            shotDayAndNight(*app, entry);  // the one of these pages with a night look
        else
            shot(entry);
        if (leave == "back") {
            // The page's back button, by its name: back to the personal centre.
            const auto back = lastShowing(*app, "返回", "push button");
            ASSERT_TRUE(back) << bus->dump(*app).toStdString();
            input.clickCentre(bus->extents(*back));
            EXPECT_TRUE(bus->waitFor(*app, "退出登录", "push button", 5000)) << "back in the personal centre";
        } else if (leave == "我知道了") {
            ASSERT_TRUE(click(*app, leave, "push button"));
        } else {
            ASSERT_TRUE(openEntry(*app, leave));
        }
        EXPECT_TRUE(waitUntil([&] { return !shows(*app, marker); })) << "left " << entry.toStdString();
        if (!shows(*app, "退出登录")) ASSERT_TRUE(openPersonalCentre(*app));
    }
    EXPECT_EQ(opened().size(), std::size(addresses)) << "the pages opened no address";

    // The membership cards and the team management open the purchase window on
    // the service's page of that purchase (the demo account is a personal member).
    const struct {
        QString entry, offer, heading;
    } purchases[] = {
        {"续费个人版会员", "", "vip/buy"},
        {"升级团队版会员", "", "vqk/login"},
        {"团队管理", "立即加入", "vqk/login"},
    };
    for (const auto& [entry, offer, heading] : purchases) {
        SCOPED_TRACE(entry.toStdString());
        if (!shows(*app, "退出登录")) ASSERT_TRUE(openPersonalCentre(*app));
        const auto node =
            lastShowing(*app, [&](const Atspi::Node& n) { return bus->name(n).startsWith(entry); });
        ASSERT_TRUE(node) << bus->dump(*app).toStdString();
        input.clickCentre(bus->extents(*node));
        if (!offer.isEmpty()) {
            EXPECT_TRUE(bus->waitFor(*app, "开通团队版会员服务", {}, 5000)) << "the team offer";
            shot(entry + "-offer");
            ASSERT_TRUE(click(*app, offer, "push button"));
        }
        const auto close = bus->waitFor(*app, "✕", "push button", 20000);
        ASSERT_TRUE(close) << bus->dump(*app).toStdString();
        EXPECT_TRUE(webPageDrawn(bus->extents(*close))) << "the page of " << heading.toStdString();
        EXPECT_TRUE(showsStandinPage(heading)) << "shows " << heading.toStdString();
        shot(entry + "-purchase");
        input.clickCentre(bus->extents(*close));
        EXPECT_TRUE(waitUntil([&] {
            return !bus->find(*app, [&](const Atspi::Node& n) { return bus->name(n) == "✕"; });
        })) << "the purchase window closed";
    }
}

}  // namespace
