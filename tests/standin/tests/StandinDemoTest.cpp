// The stand-in program as scripts/run starts it on a demo catalogue: what its
// answers name must exist in the catalogue it serves and answer when fetched.

#include "Platform/Json/Json.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Zip/ZipArchive.h"
#include "standin/StandinDemoCatalogue.h"
#include "standin/StandinDocuments.h"
#include "standin/StandinPackages.h"
#include "standin/StandinSignIn.h"
#include "support/ReservedPort.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <fontconfig/fcfreetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

namespace {

using testing_support::httpGet;

// Font ids an answer names: under "fontid"/"font_id", in "fonts" lists, and in
// the comma texts "fids", "font_ids", "unfont_ids" and "recommend".
void collectIds(const QVariant& value, const QString& key, QList<int>& ids) {
    // Both sets are built once and shared by all recursion steps. Keys in the first hold one id,
    // keys in the second hold several ids in one text.
    static const QSet<QString> idKeys{"fontid", "font_id"};
    static const QSet<QString> idTexts{"fids", "font_ids", "unfont_ids", "recommend"};
    // A bare value says nothing about itself, so its key travels down with it. The map {"fids":
    // "14,15", "fonts": [12, {"fontid": 13}]} gives 14, 15, 12, 13: a QVariantMap is walked in the
    // order of its keys.
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) collectIds(it.value(), it.key(), ids);
    } else if (value.typeId() == QMetaType::QVariantList) {
        // A list hands its own key to its items. The exception is a plain item under "fonts",
        // which is itself an id; a map under "fonts" is entered instead, and its own "fontid" is
        // found there.
        for (const QVariant& item : value.toList()) {
            const bool plainId = key == "fonts" && item.typeId() != QMetaType::QVariantMap;
            if (plainId)
                ids << item.toInt();
            else
                collectIds(item, key, ids);
        }
    } else if (idKeys.contains(key)) {
        // The id may be a JSON number or a numeric text, as toInt() reads both. Text that is no
        // number becomes 0.
        ids << value.toInt();
    } else if (idTexts.contains(key)) {
        // Empty parts are dropped because toInt() would turn them into a font 0: "12,,13," gives
        // 12 and 13, and an empty text gives no id.
        for (const QString& id : value.toString().split(',', Qt::SkipEmptyParts)) ids << id.toInt();
    }
}

// Gathers texts that begin with the local host's address, whatever key they stand under, so a new
// address field is checked without being named here. An address in the middle of a longer text is
// not picked up, and repeated addresses stay in the list.
void collectAddresses(const QVariant& value, QStringList& out) {
    if (value.typeId() == QMetaType::QVariantMap) {
        for (const QVariant& v : value.toMap()) collectAddresses(v, out);
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& v : value.toList()) collectAddresses(v, out);
    } else if (value.toString().startsWith("http://127.0.0.1")) {
        out << value.toString();
    }
}

// The archive's one entry is dated today (by the local clock, as zips are):
// a valid date of the DOS format in its local header, not the 1980 of an
// empty date.
bool madeNow(const QByteArray& zip) {
    // The fixed part of a zip's local header is 30 bytes long. The size is checked first, so that
    // the reads at offsets 10 to 13 below stay inside the data.
    if (zip.size() < 30 || !zip.startsWith("PK\x03\x04")) return false;
    // Zip fields are little-endian. The uchar casts keep a byte of 0x80 or more from being
    // sign-extended over the other half: the bytes CF 6B give 0x6BCF.
    const auto u16 = [&](int at) { return quint16(uchar(zip[at]) | (uchar(zip[at + 1]) << 8)); };
    const quint16 time = u16(10), date = u16(12);
    // The year takes the upper 7 bits counted from 1980, the month 4 bits, the day 5 bits. A date
    // word of zero gives month 0 and day 0, which QDate holds invalid, so an empty date fails the
    // isValid() test below.
    const QDate day(1980 + (date >> 9), (date >> 5) & 15, date & 31);
    // The hour takes 5 bits, the minute 6 and the seconds 5, counted in steps of two: 0x6BCF is
    // 13, 30 and 15, thus 13:30:30. Step values of 30 and 31 would give 60 and 62 seconds, which
    // QTime rejects.
    const QTime at((time >> 11) & 31, (time >> 5) & 63, (time & 31) * 2);
    const QDateTime made(day, at);
    const QDateTime now = QDateTime::currentDateTime();
    // The two seconds ahead allow for the format's two-second steps, as a writer may round up. The
    // hour back leaves room for an archive that was built earlier in the test run.
    return day.isValid() && at.isValid() && made <= now.addSecs(2) && made >= now.addSecs(-3600);
}

// Faces of the machine as scripts/run finds them: sans and serif of three
// weights and, where installed, a Chinese face.
QString machineFaces(const QTemporaryDir& dir) {
    // The links are made whether or not their targets exist, and a failed link is not reported, so
    // a machine without one of the faces still gets a folder. Tests that need the Chinese face
    // therefore look for the installed file first. The subfolders are dropped, so a face is found
    // directly as fonts + "/DejaVuSans-Bold.ttf".
    for (const QString& file :
         {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Bold.ttf", "dejavu/DejaVuSans-ExtraLight.ttf",
          "dejavu/DejaVuSerif.ttf", "dejavu/DejaVuSerif-Bold.ttf", "wqy/wqy-microhei.ttc"})
        QFile::link("/usr/share/fonts/truetype/" + file, dir.filePath(QFileInfo(file).fileName()));
    // Just the path is returned. The folder still belongs to the caller's QTemporaryDir and goes
    // away with it.
    return dir.path();
}

class StandinDemo : public ::testing::Test {
  protected:
    // The order matters: generate() writes the port into the catalogue's addresses, and start()
    // serves the folder that generate() filled. A failed ASSERT returns from its own function
    // only, so generate() is wrapped to stop SetUp as well.
    void SetUp() override {
        port = reserved.port();
        ASSERT_GT(port, 0);
        ASSERT_NO_FATAL_FAILURE(generate(fonts));
        start();
    }
    // Runs after a failed test too, so the program does not outlive its fixture.
    void TearDown() override { stop(); }
    // Writes the demo catalogue of the faces in folder (in place of the one there).
    void generate(const QString& folder) {
        QProcess generator;
        generator.start(
            QStringLiteral(VELVO_CATALOGUE_GEN),
            {"--out", demo.filePath("fonts.sqlite"), "--fonts", folder, "--count", QString::number(count),
             "--base", QStringLiteral("http://127.0.0.1:%1/files").arg(port), "--manifest",
             demo.filePath("archives.json")});
        // waitForFinished() is false when the generator could not be started or takes longer than
        // a minute. The exit code means something only after it has returned true.
        ASSERT_TRUE(generator.waitForFinished(60000));
        ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

        // A test may generate a second time. Without clearing, the ids of the old catalogue would
        // still count as known and hide answers that name fonts no longer there.
        catalogue.clear();
        SqliteDatabase db;
        ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
        SqliteStatement rows = db.prepare("SELECT fontid FROM fp_fonts");
        while (rows.step() == SqliteStatement::Step::Row) catalogue << rows.intValue(0);
        ASSERT_FALSE(catalogue.isEmpty());
    }
    void start() {
        // With "--confirm-qr-after 2" the second poll of a QR ticket is the one confirmed; the
        // test of the waiting answer relies on a first poll that still waits.
        standin.start(QStringLiteral(VELVO_STANDIN_PROGRAM),
                      {"--port", QString::number(port), "--demo", demo.path(), "--confirm-qr-after", "2"});
        ASSERT_TRUE(
            waitUntil([&] { return standin.canReadLine() || standin.state() == QProcess::NotRunning; }));
        // The line is announced once the program accepts requests, so tests may ask right after
        // start(). If the program ended without printing, the line is empty and its error output
        // is shown instead.
        ASSERT_TRUE(standin.readLine().contains("listening")) << standin.readAllStandardError().toStdString();
    }
    void stop() {
        // terminate() merely asks the process to end, so the wait is part of the stop: the port
        // must be free and the account files written before start() runs again or a test touches
        // the demo folder.
        standin.terminate();
        standin.waitForFinished(10000);
    }
    // Asks as the demo account (its token), as the account of another token, or with none.
    QVariantMap ask(const QString& path, QUrlQuery query = {},
                    const QString& token = StandinSignIn::kFirstToken) {
        // The path may be empty, which asks "/api/" itself; the font lists by tag are asked that
        // way.
        QUrl url(QStringLiteral("http://127.0.0.1:%1/api/%2").arg(port).arg(path));
        // A token already in the query wins, even an empty one, so a test can send its own.
        // Leaving out the token argument means the demo account, while passing {} gives an empty
        // text and sends no token at all.
        if (!token.isEmpty() && !query.hasQueryItem("token")) query.addQueryItem("token", token);
        url.setQuery(query);
        const testing_support::HttpGot f = httpGet(url.toString());
        // The service answers a refusal with status 200 too and puts the reason in errcode, so
        // this holds for the refused requests as well. It is an EXPECT because an ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_EQ(f.status, 200) << path.toStdString();
        return Json::parse(f.body).toMap();
    }
    // The fonts the service's search finds for text.
    QSet<int> search(const QString& text) {
        // The ids come back as one comma text. Collecting them in a set drops order and
        // repetition, so callers can compare with set operations; no match gives an empty set, not
        // one with 0 in it.
        QUrlQuery q;
        q.addQueryItem("str", text);
        QSet<int> found;
        for (const QString& id : ask("getSearch", q)
                                     .value("quorvel_data")
                                     .toMap()
                                     .value("fids")
                                     .toString()
                                     .split(',', Qt::SkipEmptyParts))
            found << id.toInt();
        return found;
    }

    // Must stay above fonts: members are initialised in the order of declaration, and the
    // initialiser of fonts fills this folder.
    QTemporaryDir machine;
    QString fonts = machineFaces(machine);
    // The number of fonts asked of the generator. A derived fixture may change this and fonts
    // before it calls SetUp here, since generate() reads both at that point.
    int count = 40;
    QTemporaryDir demo;
    // The stand-in's port: named in the catalogue before the stand-in starts, and
    // the same again when a test starts it anew.
    testing_support::ReservedPort reserved;
    // Stays 0 until SetUp takes it from the reservation, so nothing that builds an address may run
    // earlier.
    int port = 0;
    QSet<int> catalogue;
    // Declared last and so destroyed first in this class: a process still running is ended before
    // the folders it works in are removed and the port reservation is given up.
    QProcess standin;
};

TEST_F(StandinDemo, AnswersNameCatalogueFontsAndAddressesThatAnswer) {
    // Some id of the catalogue; a QSet has no order, so tests must not expect a particular font
    // here.
    const int first = *catalogue.cbegin();
    // Path and query of the requests whose answers are searched for ids and addresses. An endpoint
    // added here gets both checks without further code.
    const QList<std::pair<QString, QUrlQuery>> asked{
        {"getMyTag", {}},
        {"getTagInfo", {}},
        {"getCollectInfo", {}},
        {"getMyCollect", {}},
        {"getTagV2", {}},
        {"myPraise", {}},
        {"praiseInfo", {}},
        {"getMyPublishCollect", {}},
        {"getFontsImg", QUrlQuery("fids=1&str=字")},
        {"eVipInfoV2", {}},
        {"tagSort", QUrlQuery("tag=180")},
        {"", QUrlQuery("tag=100")},
        {"", QUrlQuery("tag=142")},
        {"getInfo", QUrlQuery(QStringLiteral("fontid=%1").arg(first))},
        {"getBaseInfo", {}},
        {"searchCollection", {}},
        {"getCollectList", {}},
        {"login", QUrlQuery("name=demo&password=demo1234")},
        {"aIFontImg", {}}};
    QStringList addresses;
    QString resultUrl;
    for (const auto& [path, query] : asked) {
        const QVariantMap answer = ask(path, query);
        ASSERT_EQ(answer.value("errcode").toInt(), 0) << path.toStdString();
        QList<int> ids;
        // The empty key suits the top level, where the value is a map and its keys take over.
        collectIds(answer.value("quorvel_data"), {}, ids);
        for (const int id : ids)
            EXPECT_TRUE(catalogue.contains(id)) << path.toStdString() << " names font " << id;
        // The whole answer is searched, not just its data part, so an address beside errcode is
        // checked as well.
        collectAddresses(answer, addresses);
        if (path == "aIFontImg")
            resultUrl = answer.value("quorvel_data").toMap().value("result_url").toString();
    }

    // Pictures and pages answer on the stand-in's own port; pictures are drawn.
    int pictures = 0;
    for (const QString& address : addresses) {
        const QUrl url(address);
        EXPECT_EQ(url.port(), port) << address.toStdString();
        const bool picture = url.path().endsWith(".png");
        if (!picture && !url.path().startsWith("/web/")) continue;
        const testing_support::HttpGot f = httpGet(address);
        EXPECT_EQ(f.status, 200) << address.toStdString();
        if (!picture) continue;
        // fromData() gives a null image for bytes it cannot decode, so a page of text served under
        // a ".png" name fails here despite its status 200.
        const QImage image = QImage::fromData(f.body);
        EXPECT_FALSE(image.isNull()) << address.toStdString();
        EXPECT_GT(image.width(), 12) << address.toStdString();
        ++pictures;
    }
    // Guards the loop above, which would pass without a single check if the answers named no
    // pictures.
    EXPECT_GT(pictures, 10);

    // The account's addresses: the sign-in page takes the client's "&type=N", the
    // demo account's licence has a page.
    const QVariantMap user =
        ask("login", QUrlQuery("name=demo&password=demo1234")).value("quorvel_data").toMap();
    // The address must already have a query, because "&type=1" is appended as plain text: without
    // a "?" before it, it would become part of the path.
    const QUrl vqkLogin(user.value("vqk_login_url").toString());
    EXPECT_TRUE(vqkLogin.hasQuery());
    EXPECT_EQ(httpGet(vqkLogin.toString() + "&type=1").status, 200);
    EXPECT_EQ(httpGet(user.value("vqk_auth").toString()).status, 200);

    // The recognition result is there to poll and names catalogue fonts.
    const testing_support::HttpGot result = httpGet(resultUrl + "?1700000000");
    ASSERT_EQ(result.status, 200);
    const QVariantList parts = Json::parse(result.body).toList();
    ASSERT_FALSE(parts.isEmpty());
    QList<int> recognised;
    collectIds(parts, {}, recognised);
    // An empty list would let the loop below pass with nothing recognised.
    ASSERT_FALSE(recognised.isEmpty());
    for (const int id : recognised) EXPECT_TRUE(catalogue.contains(id)) << id;
}

// A collection's follower count in the collection list.
int followers(const QVariantMap& answer, int id) {
    // The first card with this id decides. The answer may be of the collection list or of a
    // collection search, as both hold their cards under "collection".
    for (const QVariant& c : answer.value("quorvel_data").toMap().value("collection").toList())
        if (c.toMap().value("id").toInt() == id) return c.toMap().value("follow_num").toInt();
    // Tells a missing collection from one with 0 followers. It also keeps the comparisons honest:
    // missing before and after a follow gives -1 where before + 1 expects 0, so the test fails.
    return -1;
}

TEST_F(StandinDemo, WhatTheAccountDoesShowsAndOutlivesTheStandin) {
    const int font = *catalogue.cbegin();
    // The count is compared with this starting value and not with a fixed number, so the demo's
    // initial followers may change without touching the test.
    const int before = followers(ask("getCollectList"), 501);
    const int tag =
        ask("createCollect", QUrlQuery("name=新标签")).value("quorvel_data").toMap().value("id").toInt();
    // An answer without an id reads as 0. Stopping here avoids failures further down that would
    // only repeat this one.
    ASSERT_GT(tag, 0);
    // The tag's id goes in as collect_id here, while deleCollect further down takes the same
    // number as id.
    ask("addLike", QUrlQuery(QStringLiteral("font_ids=%1&collect_id=%2").arg(font).arg(tag)));
    ask("followCollect", QUrlQuery("collect_id=501&type=1"));
    ask("uploadingFont", QUrlQuery("font_ids=2700077"));
    ask("isUpload", QUrlQuery("font_ids=2700077"));

    // Seen again after a restart: the state lives in the demo folder.
    stop();
    // The catalogue is not generated again, so the new process meets the same fonts and must find
    // the accounts as the old one left them.
    start();
    // Stays empty if the tag is not in the list, in which case the comparison of the names fails.
    QVariantMap created;
    for (const QVariant& t : ask("getMyTag").value("quorvel_data").toMap().value("tag").toList())
        if (t.toMap().value("id").toInt() == tag) created = t.toMap();
    EXPECT_EQ(created.value("tag_name").toString(), "新标签");
    // QVariant compares numbers by value, so the int on the right matches whatever numeric type
    // the JSON parser chose.
    EXPECT_EQ(created.value("fonts").toList(), QVariantList{font});
    const QVariantList info = ask("getTagInfo", QUrlQuery(QStringLiteral("tag_id=%1").arg(tag)))
                                  .value("quorvel_data")
                                  .toMap()
                                  .value("tag_info")
                                  .toList();
    // An ASSERT, because at(0) below needs an element. The same goes for the uploaded fonts
    // further down.
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.at(0).toMap().value("fonts").toList().value(0).toMap().value("fontid").toInt(), font);

    // One follow request was sent, so exactly one is added. A count that was added again on
    // loading would give before + 2.
    EXPECT_EQ(followers(ask("getCollectList"), 501), before + 1);
    QList<int> followed;
    for (const QVariant& c : ask("getMyCollect").value("quorvel_data").toMap().value("follow").toList()) {
        followed << c.toMap().value("id").toInt();
        for (const QVariant& f : c.toMap().value("fonts").toList())
            EXPECT_TRUE(catalogue.contains(f.toMap().value("fontid").toInt()));
    }
    EXPECT_TRUE(followed.contains(501));
    const QVariantList uploaded = ask("myUpFonts").value("quorvel_data").toMap().value("fonts").toList();
    ASSERT_EQ(uploaded.size(), 1);
    EXPECT_EQ(uploaded.at(0).toMap().value("fontid").toInt(), 2700077);

    // Undone: unfollowed, the tag deleted.
    ask("followCollect", QUrlQuery("collect_id=501&type=0"));
    ask("deleCollect", QUrlQuery(QStringLiteral("id=%1").arg(tag)));
    // Back to the start value: the unfollow after the restart must undo a follow that the previous
    // process recorded.
    EXPECT_EQ(followers(ask("getCollectList"), 501), before);
    for (const QVariant& t : ask("getMyTag").value("quorvel_data").toMap().value("tag").toList())
        EXPECT_NE(t.toMap().value("id").toInt(), tag);
}

// The second demo account signs in with its own password and token and keeps
// its own tags, uploads and follows; a font a computer reports gets one id per
// digest, and a tag or the cloud list names it without service pictures or file.
TEST_F(StandinDemo, TheSecondAccountKeepsItsOwnDataAndReportedFontsGetIds) {
    // ask() adds the demo account's token to this request, since the query has none of its own.
    // Name and password must decide nevertheless: the wrong password is refused, and the right one
    // below yields the second account, not the demo account.
    EXPECT_EQ(ask("login", QUrlQuery("name=demo2&password=wrong")).value("errcode").toInt(), 40002);
    const QVariantMap user =
        ask("login", QUrlQuery("name=demo2&password=demo5678")).value("quorvel_data").toMap();
    EXPECT_EQ(user.value("uid").toInt(), 10087);
    const QString token = user.value("token").toString();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_NE(
        token,
        ask("login", QUrlQuery("name=demo&password=demo1234")).value("quorvel_data").toMap().value("token"));
    // Here the query brings its own token, so ask() adds none and the token is all that identifies
    // the account.
    EXPECT_EQ(ask("login", QUrlQuery("token=" + token)).value("quorvel_data").toMap().value("uid").toInt(),
              10087)
        << "the stored token signs the same account in again";

    // Reports one font, the same digest at each call. The raw string pieces join into a single
    // JSON array; the id handed out is in the first entry of the answer's list.
    auto report = [&] {
        QUrlQuery q;
        q.addQueryItem("font_info", R"([{"font_name":"我的手写","font_ps_name":"MyHand-Regular",)"
                                    R"("font_md5":"0123456789abcdef0123456789abcdef"}])");
        return ask("sendLocalFonts", q)
            .value("quorvel_data")
            .toMap()
            .value("fonts")
            .toList()
            .value(0)
            .toMap();
    };
    const int local = report().value("font_id").toInt();
    EXPECT_GT(local, 2000000);
    EXPECT_EQ(report().value("font_id").toInt(), local) << "the same digest, the same id";

    // Sends a request as the second account: the token is put into the query text, which keeps
    // ask() from adding the demo account's.
    auto as = [&](const QString& path, const QString& fields) {
        return ask(path, QUrlQuery(fields + "&token=" + token));
    };
    // Asked as the demo account, while the follow below is the second account's. The comparison at
    // the end thus also shows that the count is shared between accounts.
    const int before = followers(ask("getCollectList"), 501);
    const int tag = as("createCollect", "name=第二").value("quorvel_data").toMap().value("id").toInt();
    // The font was reported by the demo account and is tagged by the second one, so a reported
    // font's id must hold for both.
    as("addLike", QStringLiteral("font_ids=%1&collect_id=%2").arg(local).arg(tag));
    as("uploadingFont", QStringLiteral("font_ids=%1").arg(local));
    as("isUpload", QStringLiteral("font_ids=%1").arg(local));
    as("followCollect", "collect_id=501&type=1");

    // A missing step in this chain gives an empty list or map and not a crash; the record then has
    // no name and the first comparison below reports it.
    const QVariantMap record = as("getTagInfo", QStringLiteral("tag_id=%1").arg(tag))
                                   .value("quorvel_data")
                                   .toMap()
                                   .value("tag_info")
                                   .toList()
                                   .value(0)
                                   .toMap()
                                   .value("fonts")
                                   .toList()
                                   .value(0)
                                   .toMap();
    EXPECT_EQ(record.value("fontname").toString(), "我的手写");
    EXPECT_EQ(record.value("ps_name").toString(), "MyHand-Regular");
    // A key that is absent and one with an empty text both pass, as toString() gives an empty text
    // for either.
    for (const char* key : {"download_url", "image", "night_image"})
        EXPECT_EQ(record.value(key).toString(), QString()) << key;
    const QVariantList cloud = as("myUpFonts", "").value("quorvel_data").toMap().value("fonts").toList();
    ASSERT_EQ(cloud.size(), 1);
    EXPECT_EQ(cloud.at(0).toMap().value("fontname").toString(), "我的手写");
    EXPECT_EQ(followers(ask("getCollectList"), 501), before + 1) << "counted once for the second account";

    // The first account sees none of it.
    for (const QVariant& t : ask("getMyTag").value("quorvel_data").toMap().value("tag").toList())
        EXPECT_NE(t.toMap().value("id").toInt(), tag);
    EXPECT_TRUE(ask("myUpFonts").value("quorvel_data").toMap().value("fonts").toList().isEmpty());
    QList<int> followed;
    for (const QVariant& c : ask("getMyCollect").value("quorvel_data").toMap().value("follow").toList())
        followed << c.toMap().value("id").toInt();
    EXPECT_FALSE(followed.contains(501)) << "the first account follows what it followed";
}

// Requests of an account's own need the token of one: without it (none, an
// empty one, a user id alone) or with one of no account they are refused as an
// expired sign-in is, and nothing is booked on the demo account.
TEST_F(StandinDemo, AnAccountsOwnRequestsWithoutItsTokenAreRefused) {
    const int font = *catalogue.cbegin();
    // Requests that read and requests that change something. The changes are picked so that a
    // wrongly booked one would show in the lists compared at the end: the demo account follows
    // 502, for example, so an accepted unfollow would remove it from getMyCollect.
    const QList<std::pair<QString, QUrlQuery>> own{
        {"getMyTag", {}},
        {"getTagInfo", QUrlQuery("tag_id=301")},
        {"createCollect", QUrlQuery("name=无主")},
        {"addLike", QUrlQuery(QStringLiteral("font_ids=%1&collect_id=302").arg(font))},
        {"followCollect", QUrlQuery("collect_id=502&type=0")},
        {"getMyCollect", {}},
        {"uploadingFont", QUrlQuery("font_ids=2700099")},
        {"myUpFonts", {}},
        {"fontActivate", QUrlQuery(QStringLiteral("add_fonts=%1").arg(font))},
        {"getUseFonts", {}},
        {"praise", QUrlQuery(QStringLiteral("praise_ids=%1").arg(font))},
        {"myPraise", {}}};
    // The demo account's own lists as they are before.
    const QStringList lists{"getMyTag", "getMyCollect", "myUpFonts", "getUseFonts", "myPraise"};
    // Read as the demo account before the refused requests go out; the same lists are read again
    // afterwards, index by index.
    QList<QVariant> before;
    for (const QString& path : lists) before << ask(path).value("quorvel_data");
    // Two ways to fill in the sender. extra goes into the query itself and is how an empty token
    // or a bare user id gets there; token is handed to ask(), which sends nothing for an empty
    // one.
    const struct {
        const char* what;
        QString extra;  // added to the request's fields
        QString token;
    } senders[] = {{"no token", {}, {}},
                   {"an empty token", "token=", {}},
                   {"a user id alone", "uid=10086", {}},
                   {"a token of no account", {}, StandinSignIn::kExpiredToken}};
    for (const auto& sender : senders) {
        SCOPED_TRACE(sender.what);
        for (const auto& [path, fields] : own) {
            // A fresh copy for each request, as the sender's extra fields are added to it.
            QUrlQuery query(fields);
            for (const auto& [key, value] : QUrlQuery(sender.extra).queryItems())
                query.addQueryItem(key, value);
            // 122 is the code of an expired sign-in. A wrong name or password has a code of its
            // own, checked further down.
            const QVariantMap answer = ask(path, query, sender.token);
            EXPECT_EQ(answer.value("errcode").toInt(), 122) << path.toStdString();
            EXPECT_TRUE(answer.value("quorvel_data").toMap().isEmpty()) << path.toStdString();
        }
    }
    EXPECT_EQ(ask("getCollectList", {}, {}).value("errcode").toInt(), 0) << "the public lists need none";
    // What the program asks signed out too is answered without a token, and
    // refused with a token of no account.
    const QList<std::pair<QString, QUrlQuery>> open{
        {"praiseInfo", QUrlQuery(QStringLiteral("font_ids=%1").arg(font))},
        {"getInfo", QUrlQuery(QStringLiteral("fontid=%1").arg(font))},
        {"ossPassword", {}},
        {"sendLocalFonts", QUrlQuery(R"(font_info=[{"font_name":"无主","font_ps_name":"NoOne",)"
                                     R"("font_md5":"fedcba9876543210fedcba9876543210"}])")}};
    for (const auto& [path, fields] : open) {
        EXPECT_EQ(ask(path, fields, {}).value("errcode").toInt(), 0) << path.toStdString();
        EXPECT_EQ(ask(path, fields, StandinSignIn::kExpiredToken).value("errcode").toInt(), 122)
            << path.toStdString();
    }
    // A sign-in of a name the service does not know, or with a token of no account.
    for (const char* who : {"name=stranger&password=anything", "name=stranger&password="}) {
        // The explicit {} keeps ask() from adding the demo account's token, so the unknown name is
        // judged alone. The second text checks that an empty password does not let it in.
        const QVariantMap answer = ask("login", QUrlQuery(who), {});
        EXPECT_EQ(answer.value("errcode").toInt(), StandinSignIn::kWrongPassword) << who;
        EXPECT_TRUE(answer.value("quorvel_data").toMap().isEmpty()) << who;
    }
    EXPECT_EQ(ask("login", {}, "token-of-no-account").value("errcode").toInt(), 122);

    // Nothing was booked on the demo account.
    for (qsizetype i = 0; i < lists.size(); ++i)
        EXPECT_EQ(ask(lists[i]).value("quorvel_data"), before[i]) << lists[i].toStdString();
    // Besides showing that the refused activations left nothing, this is the starting point of the
    // next part, which expects lists with exactly one font.
    EXPECT_TRUE(ask("getUseFonts").value("quorvel_data").toMap().value("active_info").toList().isEmpty());

    // Each account's activations are its own.
    const int other = *std::next(catalogue.cbegin());
    ask("fontActivate", QUrlQuery(QStringLiteral("add_fonts=%1").arg(font)));
    ask("fontActivate", QUrlQuery(QStringLiteral("add_fonts=%1").arg(other)), StandinSignIn::kSecondToken);
    // The account's active fonts in the order of the answer. Comparing lists and not sets also
    // catches a font that is listed twice.
    auto active = [&](const QString& token) {
        QList<int> ids;
        for (const QVariant& f :
             ask("getUseFonts", {}, token).value("quorvel_data").toMap().value("active_info").toList())
            ids << f.toMap().value("fontid").toInt();
        return ids;
    };
    EXPECT_EQ(active(StandinSignIn::kFirstToken), QList<int>{font});
    EXPECT_EQ(active(StandinSignIn::kSecondToken), QList<int>{other});

    // Each account's list is published where the start-up data says, under its
    // user id sealed with the start-up data's key; removing a font takes it off.
    ask("fontActivate", QUrlQuery(QStringLiteral("add_fonts=%1").arg(other)));
    // The demo account now has both fonts and the second account none, so the published lists must
    // differ: two entries in order of activation, and an empty list that is still served with
    // status 200.
    ask("fontActivate", QUrlQuery(QStringLiteral("un_add_fonts=%1").arg(other)), StandinSignIn::kSecondToken);
    const QVariantMap start = ask("getBaseInfo").value("quorvel_data").toMap();
    const QVariantMap secret = start.value("activate_secret_key").toMap();
    auto published = [&](const QString& uid) {
        // The document's name is worked out from the user id with the key and iv that the service
        // has just sent, so it matches the served one only if both sides use the same values.
        const QString name = StandinDocuments::userDocumentName(uid, secret.value("key").toString(),
                                                                secret.value("iv").toString());
        // The name is percent-encoded so that characters such as "/" or "+" stay part of one path
        // segment. The "?tag=123" must not change which document is found.
        const testing_support::HttpGot got =
            httpGet(start.value("activate_url").toString() + QUrl::toPercentEncoding(name) + "?tag=123");
        EXPECT_EQ(got.status, 200) << uid.toStdString();
        return Json::parse(got.body).toMap().value("orbfontnest").toList();
    };
    // The published list carries the id as text under "fid", unlike the numbers under "fontid" in
    // the answers.
    auto entry = [](int id) { return QVariant(QVariantMap{{"fid", QString::number(id)}}); };
    EXPECT_EQ(published("10086"), (QVariantList{entry(font), entry(other)}));
    EXPECT_EQ(published("10087"), QVariantList());
    // An unknown name gives 404, which shows that the empty list above was a document of its own
    // and not a reply to just anything.
    EXPECT_EQ(httpGet(start.value("activate_url").toString() + "unknown.txt").status, 404);
}

// Every list that carries a collection's card carries one follower count,
// whoever asks, and it moves by one as an account follows or unfollows.
TEST_F(StandinDemo, ACollectionHasOneFollowerCountInEveryList) {
    // Collects the collection's count from the places that show it: the list asked without a token
    // and as the second account, the search, and the followed lists of both accounts. An account
    // that does not follow it adds no number, so the result has three to five.
    auto counts = [&](int id) {
        QList<int> seen{followers(ask("getCollectList", {}, {}), id),
                        followers(ask("getCollectList", {}, StandinSignIn::kSecondToken), id)};
        // Looks the name up by id, because the search takes text. It is called on the spot so that
        // name can be const.
        const QString name = [&] {
            for (const QVariant& c :
                 ask("getCollectList").value("quorvel_data").toMap().value("collection").toList())
                if (c.toMap().value("id").toInt() == id) return c.toMap().value("collect_name").toString();
            return QString();
        }();
        QUrlQuery search;
        search.addQueryItem("str", name);
        seen << followers(ask("searchCollection", search), id);
        for (const QString& token : {StandinSignIn::kFirstToken, StandinSignIn::kSecondToken})
            for (const QVariant& c :
                 ask("getMyCollect", {}, token).value("quorvel_data").toMap().value("follow").toList())
                if (c.toMap().value("id").toInt() == id) seen << c.toMap().value("follow_num").toInt();
        return seen;
    };
    for (const int id : {501, 502}) {
        SCOPED_TRACE(id);
        // The count as seen without a token. A missing collection gives -1, which the next line
        // catches.
        const int base = counts(id).first();
        ASSERT_GE(base, 0);
        // Both accounts follow, then both unfollow. If neither followed before, a base of 10 goes
        // 11, 12, 11, 10. If the demo account already did, its first step changes nothing and the
        // run is 10, 11, 10, 9.
        const struct {
            QString token;
            int type;
            int change;
        } steps[] = {{StandinSignIn::kFirstToken, 1, 1},
                     {StandinSignIn::kSecondToken, 1, 1},
                     {StandinSignIn::kFirstToken, 0, -1},
                     {StandinSignIn::kSecondToken, 0, -1}};
        int expected = base;
        // An account already following (the demo account follows 502) changes nothing by following again.
        const auto following = [&](const QString& token) {
            for (const QVariant& c :
                 ask("getMyCollect", {}, token).value("quorvel_data").toMap().value("follow").toList())
                if (c.toMap().value("id").toInt() == id) return true;
            return false;
        };
        // The state is read before the request, since afterwards it could no longer be told
        // whether the request changed anything.
        for (const auto& step : steps) {
            const bool was = following(step.token);
            ask("followCollect", QUrlQuery(QStringLiteral("collect_id=%1&type=%2").arg(id).arg(step.type)),
                step.token);
            // True when the request changes the state: following while not yet following, or
            // unfollowing while following. The other two cases repeat the present state and must
            // leave the count alone.
            if (was != (step.type == 1)) expected += step.change;
            // After each step all places are asked again, so a list that keeps an old number fails
            // at the step where it falls behind.
            for (const int seen : counts(id)) EXPECT_EQ(seen, expected);
        }
    }
}

// Each account's activations (its recent fonts) and likes outlive the stand-in
// in a folder of its own; the two accounts start with likes of their own, and a
// font's like count is the same from one run to the next.
TEST_F(StandinDemo, EachAccountsActivationsAndLikesOutliveTheStandinWithStableCounts) {
    const int font = *catalogue.cbegin();
    const int other = *std::next(catalogue.cbegin());
    // myPraise lists plain ids, where getUseFonts below lists a map for each font.
    auto likes = [&](const QString& token) {
        QList<int> ids;
        for (const QVariant& v :
             ask("myPraise", {}, token).value("quorvel_data").toMap().value("fonts").toList())
            ids << v.toInt();
        return ids;
    };
    auto active = [&](const QString& token) {
        QList<int> ids;
        for (const QVariant& f :
             ask("getUseFonts", {}, token).value("quorvel_data").toMap().value("active_info").toList())
            ids << f.toMap().value("fontid").toInt();
        return ids;
    };
    // Asks for both fonts at once and keys the result by id, so that two answers can be compared
    // as a whole whatever their order. The pair holds the like count and whether the asking
    // account likes the font.
    auto praised = [&](const QString& token) {
        QUrlQuery q;
        q.addQueryItem("font_ids", QStringLiteral("%1,%2").arg(font).arg(other));
        QMap<int, QPair<int, int>> byFont;  // count, liked by the asking account
        for (const QVariant& v :
             ask("praiseInfo", q, token).value("quorvel_data").toMap().value("praise").toList())
            byFont.insert(v.toMap().value("fontid").toInt(),
                          {v.toMap().value("praise_num").toInt(), v.toMap().value("is_praise").toInt()});
        return byFont;
    };
    const QList<int> firstLikes = likes(StandinSignIn::kFirstToken);
    const QList<int> secondLikes = likes(StandinSignIn::kSecondToken);
    EXPECT_FALSE(firstLikes.isEmpty());
    EXPECT_FALSE(secondLikes.isEmpty());
    EXPECT_NE(firstLikes, secondLikes) << "each account likes fonts of its own";
    const auto countsBefore = praised({});
    // Both fonts must be answered. value() on a missing one would give a count of 0 and make the
    // later sums meaningless.
    ASSERT_EQ(countsBefore.size(), 2);

    // The same counts in the next run when nobody did anything.
    stop();
    start();
    EXPECT_EQ(praised({}), countsBefore);

    ask("fontActivate", QUrlQuery(QStringLiteral("add_fonts=%1").arg(font)));
    ask("fontActivate", QUrlQuery(QStringLiteral("add_fonts=%1,%2").arg(other).arg(font)),
        StandinSignIn::kSecondToken);
    // The second account had activated both fonts, so it is left with the other one. After the
    // restart each list must hold a single font, and a different one per account.
    ask("fontActivate", QUrlQuery(QStringLiteral("un_add_fonts=%1").arg(font)), StandinSignIn::kSecondToken);
    // The font is picked without regard to likes, so the demo account may like it from the start.
    // Liking it again must then add nothing.
    const bool likedBefore = firstLikes.contains(other);
    ask("praise", QUrlQuery(QStringLiteral("praise_ids=%1").arg(other)));
    const auto afterLike = praised(StandinSignIn::kFirstToken);
    EXPECT_EQ(afterLike.value(other).first, countsBefore.value(other).first + (likedBefore ? 0 : 1));
    EXPECT_EQ(afterLike.value(other).second, 1);

    stop();
    start();
    // Each account is stored in a folder named by its user id, inside the demo folder that the
    // restarted process is given again.
    EXPECT_TRUE(QFileInfo::exists(demo.filePath("accounts/10086/account.json")));
    EXPECT_TRUE(QFileInfo::exists(demo.filePath("accounts/10087/account.json")));
    EXPECT_EQ(active(StandinSignIn::kFirstToken), QList<int>{font});
    EXPECT_EQ(active(StandinSignIn::kSecondToken), QList<int>{other});
    EXPECT_TRUE(likes(StandinSignIn::kFirstToken).contains(other));
    EXPECT_EQ(likes(StandinSignIn::kSecondToken), secondLikes);
    // Compares counts and liked flags of both fonts, so a like that is counted a second time on
    // loading shows here.
    EXPECT_EQ(praised(StandinSignIn::kFirstToken), afterLike);

    // Unliked: the count goes back.
    ask("praise", QUrlQuery(QStringLiteral("un_praise_ids=%1").arg(other)));
    // With 5 likes at first and the font not yet liked, the counts go 5, 6, 5. If the account
    // liked it from the start they go 5, 5, 4, because the initial like is taken back too.
    EXPECT_EQ(praised({}).value(other).first, countsBefore.value(other).first - (likedBefore ? 1 : 0));
}

// The personal centre's counts are each account's own and follow what it does;
// a font's detail says what the catalogue says of that font.
TEST_F(StandinDemo, EachAccountsCountsAndEachFontsDetailAreTheirOwn) {
    // Keeps the order praise, collection, group; the checks below pick them by index, 0 for likes
    // and 2 for folders.
    auto counts = [&](const QString& token) {
        const QVariantMap data = ask("getUserData", {}, token).value("quorvel_data").toMap();
        return QList<int>{data.value("praise_num").toInt(), data.value("collection_num").toInt(),
                          data.value("group_num").toInt()};
    };
    auto likes = [&](const QString& token) {
        return ask("myPraise", {}, token).value("quorvel_data").toMap().value("fonts").toList().size();
    };
    const QList<int> first = counts(StandinSignIn::kFirstToken), second = counts(StandinSignIn::kSecondToken);
    EXPECT_NE(first, second);
    // The centre's number and the list of likes come from two requests and must agree.
    EXPECT_EQ(first.value(0), likes(StandinSignIn::kFirstToken));
    EXPECT_EQ(second.value(0), likes(StandinSignIn::kSecondToken));
    EXPECT_EQ(second.value(2), 1) << "the second account's default folder";
    // Looks for a font the second account does not like yet, since liking one it already likes
    // would not move the count. 0 stands for none found and stops the test below.
    int unliked = 0;
    for (const int id : catalogue) {
        QUrlQuery q;
        q.addQueryItem("font_ids", QString::number(id));
        // Asked as the second account, because is_praise is about whoever asks.
        if (ask("praiseInfo", q, StandinSignIn::kSecondToken)
                .value("quorvel_data")
                .toMap()
                .value("praise")
                .toList()
                .value(0)
                .toMap()
                .value("is_praise")
                .toInt() == 0) {
            unliked = id;
            break;
        }
    }
    ASSERT_NE(unliked, 0);
    ask("praise", QUrlQuery(QStringLiteral("praise_ids=%1").arg(unliked)), StandinSignIn::kSecondToken);
    EXPECT_EQ(counts(StandinSignIn::kSecondToken).value(0), second.value(0) + 1);
    // The whole list is compared, so the other account's like may not move any of the demo
    // account's three numbers.
    EXPECT_EQ(counts(StandinSignIn::kFirstToken), first);

    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement rows = db.prepare("SELECT fontid, font_info FROM fp_fonts");
    QSet<QString> described;
    while (rows.step() == SqliteStatement::Step::Row) {
        // The font_info column holds JSON as text, and the parser takes bytes, hence the
        // conversion.
        const QString desc = Json::parse(rows.textValue(1).toUtf8()).toMap().value("desc").toString();
        const QVariantMap detail =
            ask("getInfo", QUrlQuery(QStringLiteral("fontid=%1").arg(rows.intValue(0))))
                .value("quorvel_data")
                .toMap();
        EXPECT_EQ(detail.value("describe").toString(), desc) << rows.intValue(0);
        described << desc;
    }
    // Without this a service that gave one description to all fonts would pass, provided the
    // catalogue did the same.
    EXPECT_GT(described.size(), 2) << "the fonts are not all described alike";
}

// A new catalogue in the demo folder starts the accounts afresh (no tag, follow,
// upload or reported font of the old one is left) and builds its archives anew.
TEST_F(StandinDemo, ANewCatalogueStartsTheAccountsAndTheBuiltFilesAfresh) {
    // The first part leaves something of each kind behind (tag, follow, upload, activation,
    // reported font, stored file, built archive), so that the second part can look for it.
    const int font = *catalogue.cbegin();
    const int tag =
        ask("createCollect", QUrlQuery("name=旧标签")).value("quorvel_data").toMap().value("id").toInt();
    ask("addLike", QUrlQuery(QStringLiteral("font_ids=%1&collect_id=%2").arg(font).arg(tag)));
    ask("followCollect", QUrlQuery("collect_id=501&type=1"));
    ask("uploadingFont", QUrlQuery("font_ids=2700077"));
    ask("isUpload", QUrlQuery("font_ids=2700077"));
    ask("createCollect", QUrlQuery("name=第二的"), StandinSignIn::kSecondToken);
    ask("fontActivate", QUrlQuery(QStringLiteral("add_fonts=%1").arg(font)));
    // Reports a font by name and digest, without a PostScript name, and returns the id it was
    // given.
    auto report = [&](const QString& md5) {
        QUrlQuery q;
        q.addQueryItem("font_info", QStringLiteral(R"([{"font_name":"本机字体","font_md5":"%1"}])").arg(md5));
        return ask("sendLocalFonts", q)
            .value("quorvel_data")
            .toMap()
            .value("fonts")
            .toList()
            .value(0)
            .toMap()
            .value("font_id")
            .toInt();
    };
    // Made-up digests of 32 characters, two different ones so that the second gets a later id than
    // the first.
    const QString firstMd5(32, 'a'), secondMd5(32, 'b');
    report(firstMd5);
    // Being reported second matters: after the reset this digest comes first and must get 2800001.
    // If the old numbering had been kept, it would get this id again.
    const int reported = report(secondMd5);
    // What an upload left in the object storage.
    QDir().mkpath(demo.filePath("storage/fonts"));
    // Written straight into the folder, without an upload request; the test is about what happens
    // to files already lying there.
    QFile stored(demo.filePath("storage/fonts/upload.ttf"));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("an uploaded font");
    stored.close();
    const QString archive = QStringLiteral("http://127.0.0.1:%1/files/archives/%2.zip").arg(port).arg(font);
    const QByteArray oldArchive = httpGet(archive).body;
    ASSERT_FALSE(oldArchive.isEmpty());

    // The same catalogue again: everything stays.
    stop();
    start();
    // The control for the reset: with an unchanged catalogue the id and the upload stay, so a
    // later loss is due to the new catalogue and not to the restart.
    EXPECT_EQ(report(secondMd5), reported);
    EXPECT_EQ(ask("myUpFonts").value("quorvel_data").toMap().value("fonts").toList().size(), 1);

    // A catalogue of other faces. Its first font may be the same face as the
    // old one's, zipped to the same bytes: the old archive left on disk is
    // marked, so that serving it again shows.
    stop();
    const QString built = demo.filePath(QStringLiteral("served/archives/%1.zip").arg(font));
    ASSERT_TRUE(QFileInfo::exists(built));
    {
        QFile marked(built);
        ASSERT_TRUE(marked.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marked.write("the old catalogue's archive");
    }
    // Lives to the end of the test, so the linked face stays in place while the new catalogue's
    // archive is fetched below.
    QTemporaryDir serif;
    QFile::link("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", serif.filePath("DejaVuSerif.ttf"));
    ASSERT_NO_FATAL_FAILURE(generate(serif.path()));
    start();
    QStringList tags;
    for (const QVariant& t : ask("getMyTag").value("quorvel_data").toMap().value("tag").toList())
        tags << t.toMap().value("tag_name").toString();
    EXPECT_EQ(tags, (QStringList{"喜欢的字体", "海报"})) << "the first run's tags";
    QStringList secondTags;
    for (const QVariant& t :
         ask("getMyTag", {}, StandinSignIn::kSecondToken).value("quorvel_data").toMap().value("tag").toList())
        secondTags << t.toMap().value("tag_name").toString();
    EXPECT_EQ(secondTags, QStringList{"喜欢的字体"});
    QList<int> followed;
    for (const QVariant& c : ask("getMyCollect").value("quorvel_data").toMap().value("follow").toList())
        followed << c.toMap().value("id").toInt();
    EXPECT_FALSE(followed.contains(501));
    EXPECT_TRUE(ask("myUpFonts").value("quorvel_data").toMap().value("fonts").toList().isEmpty());
    EXPECT_TRUE(ask("getUseFonts").value("quorvel_data").toMap().value("active_info").toList().isEmpty());
    EXPECT_EQ(report(secondMd5), 2800001) << "reported fonts numbered afresh";
    EXPECT_FALSE(QFileInfo::exists(stored.fileName())) << "the stored uploads gone";
    // The address still has the old font's id, so the new catalogue must contain that number as
    // well and its archive must replace the marked one.
    const QByteArray newArchive = httpGet(archive).body;
    EXPECT_TRUE(newArchive.startsWith("PK\x03\x04")) << "the archive of the new catalogue's font";
    // Every answer names fonts of the new catalogue.
    for (const char* path : {"getMyTag", "getMyCollect", "getCollectList"}) {
        QList<int> ids;
        collectIds(ask(path).value("quorvel_data"), {}, ids);
        for (const int id : ids) EXPECT_TRUE(catalogue.contains(id)) << path << " names font " << id;
    }
}

// The weight a face of the machine has, by its file's name.
int faceWeight(const QString& path) {
    // The file's name alone is searched, so words in the folder names do not count. Names with
    // neither word, such as "wqy-microhei.ttc", give 400.
    const QString file = QFileInfo(path).fileName();
    return file.contains("ExtraLight") ? 200 : file.contains("Bold") ? 700 : 400;
}

// The characters of text the first face of a file lacks (spaces aside).
QString lacking(const QString& path, const QString& text) {
    // Whatever goes wrong, the result is the whole text: a face that cannot be opened counts as
    // lacking everything, so a caller that expects an empty result fails and does not pass by
    // mistake.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return text;
    QString out = text;
    if (FT_New_Face(library, QFile::encodeName(path).constData(), 0, &face) == 0) {
        out.clear();
        // Goes through code points and not QChars, so a character beyond the basic plane is looked
        // up once and not as two surrogates. Glyph index 0 means that the face has no glyph for
        // it.
        for (const char32_t c : text.toUcs4())
            if (c != U' ' && FT_Get_Char_Index(face, FT_ULong(c)) == 0) out += QString::fromUcs4(&c, 1);
        // The face is released before the library it was made from.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

// What the demo shows follows the fonts' own properties: the tags a font
// carries fit its weight and look, a name is drawn whole by the face behind
// it, each collection holds fonts of its property, and recognition finds a
// line as a font of its script with the likes of it as the other candidates.
TEST_F(StandinDemo, TagsCollectionsAndRecognitionFollowTheFontsProperties) {
    ASSERT_TRUE(QFileInfo::exists("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"))
        << "needs a Chinese face";
    // One catalogue row joined with the manifest: name, weight, language and tags come from the
    // database, and face is the path of the file that draws the font.
    struct Font {
        QString name;
        int weight = 0;
        bool chinese = false;
        QSet<QString> tags;
        QString face;
    };
    QHash<int, Font> fontsById;
    QFile manifestFile(demo.filePath("archives.json"));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    // The manifest's fonts are keyed by the id written as text, so the row's number is converted
    // before it is looked up.
    const QVariantMap manifest = Json::parse(manifestFile.readAll()).toMap().value("fonts").toMap();
    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement rows =
        db.prepare("SELECT fontid, fontname, font_weight, language, tags, codeid, font_info FROM fp_fonts");
    // Two groups of tags. A font must carry exactly one tag of each, which the intersections below
    // check: a missing tag gives an empty set, a surplus one a set of two.
    const QSet<QString> weightTags{"20", "21", "22", "23", "24"}, lookTags{"3", "4", "5", "6"};
    // The lower bound of each step belongs to it: 349 gives "20", 350 gives "21", 450 gives "22",
    // 600 gives "23" and 800 gives "24".
    auto weightTagOf = [](int w) {
        return w < 350 ? "20" : w < 450 ? "21" : w < 600 ? "22" : w < 800 ? "23" : "24";
    };
    int chineseNames = 0;
    while (rows.step() == SqliteStatement::Step::Row) {
        Font f{rows.textValue(1), rows.intValue(2), rows.textValue(3) == ",1,", QSet<QString>(),
               manifest.value(QString::number(rows.intValue(0))).toMap().value("path").toString()};
        const QStringList tags = rows.textValue(4).split(',', Qt::SkipEmptyParts);
        f.tags = QSet<QString>(tags.begin(), tags.end());
        SCOPED_TRACE(f.name.toStdString());
        ASSERT_FALSE(f.face.isEmpty());
        EXPECT_EQ(f.tags & weightTags, QSet<QString>{weightTagOf(f.weight)});
        const bool serif = f.face.contains("Serif");
        EXPECT_EQ(f.tags & lookTags, QSet<QString>{serif ? "3" : "4"}) << f.face.toStdString();
        // There are fewer faces than weights, hence the margin of 100: a font of weight 300 may be
        // drawn by the face of 200 or by that of 400, but not by the one of 700.
        EXPECT_LE(qAbs(faceWeight(f.face) - f.weight), 100)
            << "drawn near its weight by " << f.face.toStdString();
        EXPECT_EQ(lacking(f.face, f.name), QString()) << "the face draws the whole name";
        // Holds in both directions: a font marked Chinese must have this character, and one not
        // marked must lack it.
        EXPECT_EQ(f.chinese, lacking(f.face, "中").isEmpty());
        if (f.name.contains(QRegularExpression("\\p{Han}"))) ++chineseNames;
        // The character set and the description come from the face itself.
        const int codeid = rows.intValue(5);
        if (codeid == 3)
            EXPECT_EQ(lacking(f.face, "齉龘丂亐"), QString()) << "含GBK without GBK's characters";
        if (!f.chinese) EXPECT_EQ(codeid, 1);
        if (f.face.contains("wqy")) EXPECT_EQ(codeid, 3) << "the face maps GBK's characters";
        const QString description = Json::parse(rows.textValue(6).toUtf8()).toMap().value("desc").toString();
        // The expected word depends on look and script: 宋体 or 黑体 for a Chinese font, 衬线体 or 无衬线体
        // for the others.
        EXPECT_TRUE(
            description.contains(serif ? (f.chinese ? "宋体" : "衬线体") : (f.chinese ? "黑体" : "无衬线体")))
            << description.toStdString();
        // Needed besides the check above, because 无衬线体 contains 衬线体: a serif font described as
        // sans would pass that one.
        EXPECT_FALSE(serif && description.contains("无衬线")) << description.toStdString();
        fontsById.insert(rows.intValue(0), f);
    }
    EXPECT_GT(chineseNames, 0);

    // The suggestions and the hot words each find fonts in the service's search.
    SqliteStatement keywords = db.prepare("SELECT keyword FROM fp_keyword");
    QStringList words;
    while (keywords.step() == SqliteStatement::Step::Row) words << keywords.textValue(0);
    EXPECT_FALSE(words.isEmpty());
    const QStringList hot =
        ask("searchRecommend").value("quorvel_data").toMap().value("recommend").toStringList();
    EXPECT_FALSE(hot.isEmpty());
    for (const QString& word : words + hot)
        EXPECT_FALSE(search(word).isEmpty()) << word.toStdString() << " finds nothing";

    // The tag bar: every tag it offers finds fonts, "粗" finds bold fonts only.
    const QVariantMap bar = ask("getTagV2").value("quorvel_data").toMap();
    // Tags come from the groups and from the short list, and the set joins those that appear in
    // both.
    QSet<QString> offered;
    for (const QVariant& group : bar.value("tags").toList())
        for (const QVariant& t : group.toMap().value("data").toList())
            offered << t.toMap().value("tagid").toString();
    // The first entry of the short list is left out, so it is not required to find a font.
    for (const QVariant& t : bar.value("show_list").toList().mid(1))
        offered << t.toMap().value("tagid").toString();
    // Makes sure that the bold tag is among those tried in the loop below.
    EXPECT_TRUE(offered.contains("23"));
    for (const QString& tag : offered)
        EXPECT_TRUE(std::any_of(fontsById.begin(), fontsById.end(),
                                [&](const Font& f) { return f.tags.contains(tag); }))
            << "tag " << tag.toStdString() << " finds nothing";
    for (const Font& f : fontsById)
        if (f.tags.contains("23")) EXPECT_GE(f.weight, 600) << f.name.toStdString();

    // The collections: each of its own property, with what its card says.
    const struct {
        int id;
        std::function<bool(const Font&)> holds;
    } collections[] = {
        {501, [](const Font& f) { return f.weight >= 600; }},
        {502, [](const Font& f) { return f.weight < 350; }},
        {503, [](const Font& f) { return f.chinese && f.tags.contains("4"); }},
        {504, [](const Font& f) { return !f.chinese && f.tags.contains("3"); }},
    };
    QMap<int, QVariantMap> cards;
    for (const QVariant& c : ask("getCollectList").value("quorvel_data").toMap().value("collection").toList())
        cards.insert(c.toMap().value("id").toInt(), c.toMap());
    QSet<QString> lists;
    for (const auto& [id, holds] : collections) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(cards.contains(id));
        const QStringList ids = ask("getCollectInfo", QUrlQuery(QStringLiteral("id=%1").arg(id)))
                                    .value("quorvel_data")
                                    .toMap()
                                    .value("font_ids")
                                    .toString()
                                    .split(',', Qt::SkipEmptyParts);
        ASSERT_FALSE(ids.isEmpty());
        // The number on the card in the list is compared with the ids in the collection's detail,
        // which come from another request.
        EXPECT_EQ(cards[id].value("font_num").toInt(), ids.size());
        for (const QString& font : ids)
            EXPECT_TRUE(holds(fontsById.value(font.toInt())))
                << fontsById.value(font.toInt()).name.toStdString();
        // The ids are joined in the order of the answer; two collections with the same ids in the
        // same order would fall together in the set and make it too small.
        lists << ids.join(',');
    }
    EXPECT_EQ(lists.size(), int(std::size(collections))) << "no two collections alike";
    EXPECT_EQ(ask("searchCollection", QUrlQuery("str=衬线"))
                  .value("quorvel_data")
                  .toMap()
                  .value("collection")
                  .toList()
                  .size(),
              1);
    // The followed collection lists its own fonts.
    for (const QVariant& c : ask("getMyCollect").value("quorvel_data").toMap().value("follow").toList()) {
        // Joined and compared as text, so the followed list must have the collection's fonts in
        // the same order as its detail does.
        QStringList ids;
        for (const QVariant& f : c.toMap().value("fonts").toList())
            ids << f.toMap().value("fontid").toString();
        EXPECT_EQ(ids.join(','), ask("getCollectInfo", QUrlQuery("id=" + c.toMap().value("id").toString()))
                                     .value("quorvel_data")
                                     .toMap()
                                     .value("font_ids")
                                     .toString());
    }

    // Recognition: each line a font of its script; the other candidates alike in script, look and weight.
    const QString resultUrl = ask("aIFontImg").value("quorvel_data").toMap().value("result_url").toString();
    const QVariantList parts = Json::parse(httpGet(resultUrl).body).toList();
    // Asked without a picture address, the service is expected to give three parts, and each must
    // match a different font, as the size of matched shows at the end.
    ASSERT_EQ(parts.size(), 3);
    QSet<int> matched;
    for (const QVariant& p : parts) {
        const QVariantMap part = p.toMap();
        const QString text = part.value("chinesestr").toString();
        SCOPED_TRACE(text.toStdString());
        // The first entry of fonts is the match; the further candidates stand apart in
        // recommend_data as plain ids.
        const int id = part.value("fonts").toList().value(0).toMap().value("fontid").toInt();
        ASSERT_TRUE(fontsById.contains(id));
        const Font font = fontsById.value(id);
        matched << id;
        EXPECT_EQ(font.chinese, text.contains(QRegularExpression("\\p{Han}")));
        EXPECT_EQ(part.value("fonts").toList().value(0).toMap().value("fontname").toString(), font.name);
        const QVariantList others = part.value("recommend_data").toList();
        EXPECT_FALSE(others.isEmpty());
        for (const QVariant& o : others) {
            const Font other = fontsById.value(o.toInt());
            EXPECT_EQ(other.chinese, font.chinese) << other.name.toStdString();
            // The tags are cut down to their group before comparing, so other tags may differ
            // between the match and a candidate.
            EXPECT_EQ(other.tags & lookTags, font.tags & lookTags) << other.name.toStdString();
            EXPECT_EQ(other.tags & weightTags, font.tags & weightTags) << other.name.toStdString();
        }
    }
    EXPECT_EQ(matched.size(), 3);
}

// A font is found by every word the demo gives it: the tag bar's word for each
// tag it carries and its style; each such word is a suggestion too.
TEST_F(StandinDemo, EveryTagAndStyleWordOfAFontFindsIt) {
    // From tag id to the word shown for it. Tags that the bar does not show are absent, and the
    // loop over the fonts skips them.
    QHash<QString, QString> tagWords;
    for (const QVariant& group : ask("getTagV2").value("quorvel_data").toMap().value("tags").toList())
        for (const QVariant& t : group.toMap().value("data").toList())
            tagWords.insert(t.toMap().value("tagid").toString(), t.toMap().value("tagname").toString());
    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    QSet<QString> suggestions;
    SqliteStatement keywords = db.prepare("SELECT keyword FROM fp_keyword");
    while (keywords.step() == SqliteStatement::Step::Row) suggestions << keywords.textValue(0);

    QMap<QString, QSet<int>> carriers;  // by word, the fonts that carry it
    SqliteStatement rows = db.prepare("SELECT fontid, fontname, sort_name, tags FROM fp_fonts");
    while (rows.step() == SqliteStatement::Step::Row) {
        const QString name = rows.textValue(1), family = rows.textValue(2);
        // With a family, the style is what follows it and one space: for a family "Velvo Sans" and
        // a name "Velvo Sans Bold" it is mid(11), "Bold". Without a family, the last word of the
        // name is taken.
        const QString style = family.isEmpty() ? name.section(' ', -1) : name.mid(family.size() + 1);
        // The first use of a word creates its empty set. A style and a tag with the same word
        // share one set, as a search for it must find both kinds.
        carriers[style] << rows.intValue(0);
        for (const QString& tag : rows.textValue(3).split(',', Qt::SkipEmptyParts))
            if (tagWords.contains(tag)) carriers[tagWords.value(tag)] << rows.intValue(0);
    }
    // The machine's faces give serif and sans, light, regular and bold fonts, free and not.
    for (const char* word : {"宋体", "黑体", "细", "常规", "粗", "免费商用", "Bold", "Light"})
        EXPECT_TRUE(carriers.contains(QString::fromUtf8(word))) << word;
    for (auto it = carriers.cbegin(); it != carriers.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(suggestions.contains(it.key()));
        const QSet<int> found = search(it.key());
        // The search may find more than the carriers, for instance by a name that contains the
        // word, so the test asks for a superset and not for equality.
        EXPECT_TRUE(found.contains(it.value())) << found.size() << " found of " << it.value().size();
    }
    // Words of a tag and a style together find the fonts that carry both, and only them.
    const QSet<int> serifBold = carriers.value("宋体") & carriers.value("Bold");
    ASSERT_FALSE(serifBold.isEmpty());
    // The spaces at both ends and the double one between the words are deliberate: they must not
    // become empty search words.
    const QSet<int> found = search(" 宋体  Bold ");
    EXPECT_TRUE(found.contains(serifBold));
    // An empty difference means that each font found carries 宋体, so the two words narrow the
    // result and do not add up.
    EXPECT_TRUE((found - carriers.value("宋体")).isEmpty());
}

// Each font's archive holds a face of its own, named as the catalogue names the
// font: other programs list the font switched on under the name the program
// showed, and no two demo fonts are one font to them.
TEST_F(StandinDemo, EachArchiveHoldsAFaceOfItsOwnUnderTheCatalogueNames) {
    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement rows = db.prepare("SELECT fontid, fontname, sort_name, ps_name FROM fp_fonts");
    // The two names are joined by a line break. With a space, "A B" with style "C" and "A" with
    // style "B C" would look like one font.
    QSet<QString> fonts;        // family and style, as fontconfig reads them
    QSet<QString> collections;  // the machine's files behind the fonts that are collections
    QFile manifestFile(demo.filePath("archives.json"));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QVariantMap manifest = Json::parse(manifestFile.readAll()).toMap().value("fonts").toMap();
    int served = 0;
    while (rows.step() == SqliteStatement::Step::Row) {
        const QString id = rows.textValue(0), name = rows.textValue(1), family = rows.textValue(2);
        SCOPED_TRACE(name.toStdString());
        const QString behind = manifest.value(id).toMap().value("path").toString();
        if (behind.endsWith(".ttc")) collections << behind;
        const testing_support::HttpGot got =
            httpGet(QStringLiteral("http://127.0.0.1:%1/files/archives/%2.zip").arg(port).arg(id));
        ASSERT_EQ(got.status, 200);
        const QString zipPath = demo.filePath("got-" + id + ".zip");
        QFile zipFile(zipPath);
        ASSERT_TRUE(zipFile.open(QIODevice::WriteOnly));
        zipFile.write(got.body);
        // Closed before the archive is opened by its path, as buffered bytes might otherwise not
        // be in the file yet.
        zipFile.close();
        ZipArchive zip;
        ASSERT_TRUE(zip.open(zipPath));
        // One entry, so extracting entry 0 below gives the whole content.
        ASSERT_EQ(zip.entries().size(), 1);
        EXPECT_TRUE(madeNow(got.body)) << "dated when it was made";
        const QString face = demo.filePath("got-" + id + ".ttf");
        ASSERT_TRUE(zip.extractTo(0, face));

        // Hides the fixture's count on purpose: this one receives the number of faces in the file.
        int count = 0;
        // The pattern returned belongs to the caller and is destroyed at the end of the loop body.
        // The temporary from encodeName lives until the call has returned, so its data pointer
        // holds for the call.
        FcPattern* pattern = FcFreeTypeQuery(
            reinterpret_cast<const FcChar8*>(QFile::encodeName(face).constData()), 0, nullptr, &count);
        ASSERT_NE(pattern, nullptr);
        // The string found belongs to the pattern, so it is copied into a QString; text() must not
        // be called after the pattern is destroyed. A property that is not there gives an empty
        // text.
        auto text = [&](const char* key) {
            FcChar8* value = nullptr;
            return FcPatternGetString(pattern, key, 0, &value) == FcResultMatch
                       ? QString::fromUtf8(reinterpret_cast<const char*>(value))
                       : QString();
        };
        EXPECT_EQ(count, 1) << "one face, not the collection it came from";
        EXPECT_EQ(text(FC_FULLNAME), name);
        EXPECT_EQ(text(FC_POSTSCRIPT_NAME), rows.textValue(3));
        if (!family.isEmpty()) EXPECT_EQ(text(FC_FAMILY), family);
        // Holds for fonts without a family in the catalogue as well, so family and style in the
        // file always add up to the name shown.
        EXPECT_EQ(text(FC_FAMILY) + ' ' + text(FC_STYLE), name);
        EXPECT_EQ(zip.entries().at(0).name, text(FC_FAMILY) + '-' + text(FC_STYLE) + ".ttf")
            << "named after the family and style";
        FcChar8* second = nullptr;
        // Asks for a second family name by index 1. A face that kept its original name beside the
        // new one would have it.
        EXPECT_NE(FcPatternGetString(pattern, FC_FAMILY, 1, &second), FcResultMatch) << "one family name";
        EXPECT_FALSE(fonts.contains(text(FC_FAMILY) + '\n' + text(FC_STYLE))) << "a font twice";
        fonts << text(FC_FAMILY) + '\n' + text(FC_STYLE);
        FcPatternDestroy(pattern);
        ++served;
    }
    // Compares with the ids read in generate(), so a loop over no rows cannot pass.
    EXPECT_EQ(served, catalogue.size());
    EXPECT_FALSE(collections.isEmpty()) << "the machine's collection stands behind fonts";
}

// Some families of the machine stay out of the catalogue, the others are in
// it: the left-out ones are fonts of the machine only, which a user reports,
// tags and finds among the local fonts to sync (an id of the machine's, not
// being uploaded).
TEST_F(StandinDemo, SomeFamiliesOfTheMachineStayLocalFontsToSync) {
    // Hides the fixture's folder of the same name; the faces are read through fonts, which holds
    // that folder's path. Several faces of one family overwrite each other, so the last one read
    // gives the PostScript name.
    QMap<QString, QString> machine;  // family -> PostScript name of a face of it
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const QFileInfo& file : QDir(fonts).entryInfoList(QDir::Files)) {
        // The number of faces is known only after opening one, so the loop starts with 1 and
        // corrects the limit from the first face. For a collection of two, i = 0 sets it to 2 and
        // i = 1 is read as well. A file that cannot be opened ends its own loop and the next file
        // follows.
        FT_Long faces = 1;
        for (FT_Long i = 0; i < faces; ++i) {
            FT_Face face = nullptr;
            if (FT_New_Face(library, QFile::encodeName(file.filePath()).constData(), i, &face) != 0) break;
            faces = face->num_faces;
            // Either name may be null in a font, and both strings belong to the face, so they are
            // checked and copied before FT_Done_Face.
            if (const char* ps = FT_Get_Postscript_Name(face); ps && face->family_name)
                machine.insert(QString::fromUtf8(face->family_name), QString::fromLatin1(ps));
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(library);
    ASSERT_GE(machine.size(), 4);

    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    QSet<QString> families;
    SqliteStatement rows = db.prepare("SELECT DISTINCT sort_name FROM fp_fonts");
    while (rows.step() == SqliteStatement::Step::Row) families << rows.textValue(0);
    // Families in the catalogue's sort_name column go to kept, the rest to leftOut. Both must be
    // filled: the test needs a font to report, and the catalogue must still use the machine's
    // faces.
    QStringList leftOut, kept;
    for (auto it = machine.cbegin(); it != machine.cend(); ++it)
        (families.contains(it.key()) ? kept : leftOut) << it.key();
    ASSERT_FALSE(leftOut.isEmpty()) << "every family of the machine is in the catalogue";
    EXPECT_FALSE(kept.isEmpty());

    // The map is sorted, so this is the alphabetically first family left out and the choice does
    // not change between runs on one machine.
    const QString family = leftOut.first();
    QUrlQuery q;
    // Written by the JSON writer and not pasted together, because the family name comes from a
    // font file and may contain characters that need escaping.
    q.addQueryItem("font_info", QString::fromUtf8(Json::write(QVariantList{
                                    QVariantMap{{"font_name", family},
                                                {"font_ps_name", machine.value(family)},
                                                {"font_md5", "fedcba9876543210fedcba9876543210"}}})));
    const int local = ask("sendLocalFonts", q)
                          .value("quorvel_data")
                          .toMap()
                          .value("fonts")
                          .toList()
                          .value(0)
                          .toMap()
                          .value("font_id")
                          .toInt();
    EXPECT_GT(local, 2000000) << "an id of the machine's fonts";
    const int tag =
        ask("createCollect", QUrlQuery("name=本机")).value("quorvel_data").toMap().value("id").toInt();
    ask("addLike", QUrlQuery(QStringLiteral("font_ids=%1&collect_id=%2").arg(local).arg(tag)));
    const QVariantList tagged = ask("getTagInfo", QUrlQuery(QStringLiteral("tag_id=%1").arg(tag)))
                                    .value("quorvel_data")
                                    .toMap()
                                    .value("tag_info")
                                    .toList()
                                    .value(0)
                                    .toMap()
                                    .value("fonts")
                                    .toList();
    ASSERT_EQ(tagged.size(), 1);
    const QVariantMap font = tagged.at(0).toMap();
    EXPECT_EQ(font.value("fontid").toInt(), local);
    // The name given in the report must come back through the tag.
    EXPECT_EQ(font.value("ps_name").toString(), machine.value(family));
    EXPECT_LE(Json::toInt(font.value("status")), 1) << "to sync, not being uploaded";
}

// Recognition answers from the picture the program put into the object
// storage: a part for each line of ink, boxed where the line is, recognised as
// a font whose drawing is alike (a heavy line as a heavy font, a light one as a light one).
TEST_F(StandinDemo, RecognitionAnswersEachLineOfThePictureWithAFontAlikeWhereItIs) {
    // The same words at the same size in two weights, so that the weight is what tells the lines
    // apart.
    const QImage heavy =
        StandinDemoCatalogue::renderPreview(fonts + "/DejaVuSans-Bold.ttf", 0, "Velvo Type", 64, Qt::black);
    const QImage light = StandinDemoCatalogue::renderPreview(fonts + "/DejaVuSans-ExtraLight.ttf", 0,
                                                             "Velvo Type", 64, Qt::black);
    ASSERT_FALSE(heavy.isNull());
    ASSERT_FALSE(light.isNull());
    // Leaves white around the lines: 30 above the heavy one, 60 between them and 30 below. The 80
    // added to the width cover the larger left offset of 60 and still leave 20 at the right.
    QImage picture(std::max(heavy.width(), light.width()) + 80, heavy.height() + light.height() + 120,
                   QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the ground must be filled before the lines are drawn.
    picture.fill(Qt::white);
    {
        // The inner scope ends the painter before the picture is encoded.
        QPainter painter(&picture);
        painter.drawImage(40, 30, heavy);
        painter.drawImage(60, 90 + heavy.height(), light);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // As the program puts it: the picture in a zip under the recognition prefix.
    stop();
    const QString stored = demo.filePath("storage/velvo-user-files/ai-font/10086/1700000000.zip");
    QDir().mkpath(QFileInfo(stored).absolutePath());
    QFile zip(stored);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(StandinPackages::zipBytes({{"1700000000.png", png}}));
    zip.close();
    start();

    QMap<int, int> weights;
    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement rows = db.prepare("SELECT fontid, font_weight FROM fp_fonts");
    while (rows.step() == SqliteStatement::Step::Row) weights.insert(rows.intValue(0), rows.intValue(1));

    const QString resultUrl = ask("aIFontImg", QUrlQuery("img_url=1700000000.zip"))
                                  .value("quorvel_data")
                                  .toMap()
                                  .value("result_url")
                                  .toString();
    const QVariantList parts = Json::parse(httpGet(resultUrl).body).toList();
    ASSERT_EQ(parts.size(), 2);
    // Where the two images were drawn, in the same order as the parts are expected: top to bottom.
    const QRect lines[] = {QRect(QPoint(40, 30), heavy.size()),
                           QRect(QPoint(60, 90 + heavy.height()), light.size())};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the heavy line" : "the light line");
        const QVariantMap part = parts.at(i).toMap();
        // right and bottom lie just past the box, while QRect's corner constructor takes the last
        // pixel inside, hence the -1: left 50 and right 150 give a width of 100.
        const QRect box(QPoint(part.value("left").toInt(), part.value("top").toInt()),
                        QPoint(part.value("right").toInt() - 1, part.value("bottom").toInt() - 1));
        EXPECT_TRUE(lines[i].contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        // Being inside the line would also be true of a tiny box, so it must span more than half
        // of it.
        EXPECT_GT(box.width(), lines[i].width() / 2);
        const int font = part.value("fonts").toList().value(0).toMap().value("fontid").toInt();
        ASSERT_TRUE(weights.contains(font));
        // The limits of the bold and the light tag: 600 and more for the heavy line, below 350 for
        // the light one.
        if (i == 0)
            EXPECT_GE(weights.value(font), 600);
        else
            EXPECT_LT(weights.value(font), 350);
        EXPECT_FALSE(part.value("recommend_data").toList().isEmpty());
    }
}

// A line of Chinese is answered with fonts that draw its characters, and named
// with Chinese; a line of Latin letters with fonts that draw those.
TEST_F(StandinDemo, RecognitionAnswersEachLineWithFontsOfItsScript) {
    ASSERT_TRUE(QFileInfo::exists("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"))
        << "needs a Chinese face";
    // The characters drawn differ from the text expected in the answer below, which depends on the
    // line's script and not on the characters in it.
    const QImage chinese = StandinDemoCatalogue::renderPreview(
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, "永和九年岁在癸丑", 64, Qt::black);
    const QImage latin =
        StandinDemoCatalogue::renderPreview(fonts + "/DejaVuSerif.ttf", 0, "Quiet type", 64, Qt::black);
    ASSERT_FALSE(chinese.isNull());
    ASSERT_FALSE(latin.isNull());
    QImage picture(std::max(chinese.width(), latin.width()) + 80, chinese.height() + latin.height() + 120,
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawImage(40, 30, chinese);
        painter.drawImage(40, 90 + chinese.height(), latin);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // Stopped before the zip is placed, so the next process finds it complete when it starts.
    stop();
    const QString stored = demo.filePath("storage/velvo-user-files/ai-font/10086/1700000001.zip");
    QDir().mkpath(QFileInfo(stored).absolutePath());
    QFile zip(stored);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(StandinPackages::zipBytes({{"1700000001.png", png}}));
    zip.close();
    start();

    // The language column wraps its numbers in commas, so searching for ",1," does not match a
    // number such as 11.
    QMap<int, bool> chineseRow;
    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement rows = db.prepare("SELECT fontid, language FROM fp_fonts");
    while (rows.step() == SqliteStatement::Step::Row)
        chineseRow.insert(rows.intValue(0), rows.textValue(1).contains(",1,"));

    const QString resultUrl = ask("aIFontImg", QUrlQuery("img_url=1700000001.zip"))
                                  .value("quorvel_data")
                                  .toMap()
                                  .value("result_url")
                                  .toString();
    const QVariantList parts = Json::parse(httpGet(resultUrl).body).toList();
    ASSERT_EQ(parts.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the Chinese line" : "the Latin line");
        const QVariantMap part = parts.at(i).toMap();
        EXPECT_EQ(part.value("chinesestr").toString(), i == 0 ? "字由心生" : "Velvo");
        // The match and all its alternatives are tested alike, so a candidate that cannot draw the
        // line's characters fails too.
        QList<int> answered{part.value("fonts").toList().value(0).toMap().value("fontid").toInt()};
        for (const QVariant& id : part.value("recommend_data").toList()) answered << id.toInt();
        for (const int id : answered) {
            ASSERT_TRUE(chineseRow.contains(id)) << id;
            // For the Latin line it is enough that the fonts are in the catalogue; no demand is
            // made on their language.
            if (i == 0) EXPECT_TRUE(chineseRow.value(id)) << "font " << id << " draws no Chinese";
        }
    }
}

TEST_F(StandinDemo, QrWaitingAnswerCarriesThePollTag) {
    // The same ticket is polled twice. The fixture starts the program so that the second poll is
    // confirmed: the first must answer with a code other than 0 and the tag at the top level, the
    // second with 0.
    const QVariantMap waiting = ask("checkWxLogin", QUrlQuery("ticket=wx-ticket-0001"));
    EXPECT_NE(waiting.value("errcode").toInt(), 0);
    EXPECT_EQ(waiting.value("tag").toString(), "147");
    EXPECT_EQ(ask("checkWxLogin", QUrlQuery("ticket=wx-ticket-0001")).value("errcode").toInt(), 0);
}

TEST_F(StandinDemo, SecondStandinOnAPortInUseFails) {
    QProcess second;
    second.start(QStringLiteral(VELVO_STANDIN_PROGRAM), {"--port", QString::number(port)});
    ASSERT_TRUE(second.waitForFinished(10000)) << "a second stand-in shares the port";
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("in use"));
}

// A demo catalogue of one face that has CJK characters only, as some system
// faces do: cut at test time from an installed face.
class StandinDemoFaceWithoutLatin : public StandinDemo {
  protected:
    void SetUp() override {
        const QString subset = QStandardPaths::findExecutable(QStringLiteral("pyftsubset"));
        ASSERT_FALSE(subset.isEmpty()) << "pyftsubset (fonttools) is missing: run scripts/install-deps";
        QProcess cut;
        // Takes the first face of the collection and keeps the characters from U+4E00 to U+9FFF,
        // so the result has neither Latin letters nor digits.
        cut.start(subset, {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "--font-number=0",
                           "--unicodes=U+4E00-9FFF", "--output-file=" + faces.filePath("cjk-only.ttf")});
        ASSERT_TRUE(cut.waitForFinished(60000));
        ASSERT_EQ(cut.exitCode(), 0) << cut.readAllStandardError().toStdString();
        fonts = faces.path();
        count = 1;
        StandinDemo::SetUp();
    }
    QTemporaryDir faces;
};

// The rectangle of the picture's ink.
QRect inkBounds(const QImage& image) {
    // Starts as a null rectangle, which takes on the first pixel united with it; a picture without
    // ink returns it unchanged, with width and height 0. Pixels count by their opacity and not
    // their colour, so the night picture is measured like the others.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_F(StandinDemoFaceWithoutLatin, PreviewsDrawTheCharactersTheFaceHas) {
    ASSERT_EQ(catalogue.size(), 1);
    const int id = *catalogue.cbegin();
    // The list's pictures are drawn at 48 pixels, the detail page's at 96.
    for (const auto& [suffix, pixels] : {std::pair{"", 48}, {"_night", 48}, {"_show", 96}}) {
        // The suffix picks the picture: nothing for the list, "_night" for its dark form, "_show"
        // for the detail page.
        const QString address =
            QStringLiteral("http://127.0.0.1:%1/files/images/%2%3.png").arg(port).arg(id).arg(suffix);
        const testing_support::HttpGot got = httpGet(address);
        ASSERT_EQ(got.status, 200) << address.toStdString();
        const QImage image = QImage::fromData(got.body);
        ASSERT_FALSE(image.isNull()) << address.toStdString();
        // Whole characters at the picture's size, more than one of them.
        const QRect ink = inkBounds(image);
        // For 48 pixels the ink must be 24 to 72 high and at least 72 wide; for 96 it is 48 to 144
        // and 144. A Chinese character is about as wide as it is high, so that width takes more
        // than one.
        EXPECT_GE(ink.height(), pixels / 2) << address.toStdString();
        EXPECT_LE(ink.height(), pixels * 3 / 2) << address.toStdString();
        EXPECT_GE(ink.width(), pixels * 3 / 2) << address.toStdString();
    }
}

}  // namespace
