/*
 * Runs the local font analyser on real font files, a table file on disk and a scripted server. A
 * launch scans the font folders, adds what fontconfig offers, reports the fonts that have no row
 * yet in chunks, and stores rows under the ids the server answers with. Rows whose font has gone
 * are swept out. The table file is shared by the whole process, so a test either empties it first,
 * replaces it or looks only at its own ids. Fontconfig has to be set up again after a font file is
 * deleted.
 */
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"

#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "standin/StandinServer.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

using namespace testing_support;

namespace {

// A copy of a fixture font whose PostScript name is made unique by rewriting
// its last characters in place (same length, so every offset holds).
bool writeVariant(const QString& path, int n) {
    QFile in(fixture("fonts/zh-en.ttf"));
    if (!in.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = in.readAll();
    const QString original = QStringLiteral("VelvoTestHei-Regular");
    // "VelvoTestHei-N" has 14 characters and the padded number 6, together the 20 of the original:
    // n = 7 gives VelvoTestHei-N000007. This holds up to 999999; a longer number would shift the
    // bytes behind it.
    const QString renamed = QStringLiteral("VelvoTestHei-N%1").arg(n, 6, 10, QLatin1Char('0'));
    // The Windows name records hold UTF-16 with the high byte first, so the name has to be
    // searched for and written in that form.
    auto utf16be = [](const QString& s) {
        QByteArray out;
        for (QChar c : s) out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        return out;
    };
    const qsizetype at = bytes.indexOf(utf16be(original));
    if (at < 0) return false;
    bytes.replace(at, utf16be(renamed).size(), utf16be(renamed));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // Comparing the written count with the whole size makes a short write count as a failure.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Must build the same text as writeVariant, because the scan test finds a file's row by this name.
QString psNameOf(int n) {
    return QStringLiteral("VelvoTestHei-N%1").arg(n, 6, 10, QLatin1Char('0'));
}

// The process has one table file: a test that counts rows, or needs its fonts
// to be new, starts from an empty one (opening it again after the file went
// makes a new one, as on a first start).
void startWithAnEmptyTable() {
    const QString path = KXLocalFontsAnalyzer::getdbpath();
    QFile::remove(path);
    // The journal belongs to the contents of the removed file, so it must not be left beside the
    // new one.
    QFile::remove(path + "-journal");
    KXLocalFontsAnalyzer().initLocalDB();
}

class LocalFontsScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so no test waits on a
        // server that never came up.
        ASSERT_TRUE(standin.isRunning());
        startWithAnEmptyTable();
        tree = testHome() + "/font-tree";
        // 249 distinct fonts in nested folders, and files the scan must pass over.
        for (int n = 0; n < 249; ++n)
            ASSERT_TRUE(writeVariant(
                QStringLiteral("%1/family-%2/deep/%3/f%4.ttf").arg(tree).arg(n % 3).arg(n % 7).arg(n), n));
        for (const QString& name : {"empty.ttf", "not-a-font.ttf", "dot-psname.ttf"})
            QFile::copy(fixture("fonts/" + QString(name)), tree + "/" + name);
        // One font that fontconfig offers outside the scanned folders: known by name only.
        outside = copyFontFixtures({"en-zh.ttf"}, "outside-fonts");
        // Fontconfig is given both folders while launch() scans only the tree, so the outside font
        // can come from fontconfig alone.
        useTestFontconfig({tree, outside});

        // Answers each reported font with its own hash and an id. Ids start at 1000 and are
        // remembered by hash, so a font reported again gets the same one. The mutex guards
        // idByHash while an answer is built; the test body reads the map only after launch() has
        // returned.
        standin->setDefaultAnswer("sendLocalFonts", [this](const StandinRequest& request) {
            QVariantList fonts;
            QMutexLocker lock(&mutex);
            for (const QVariant& item :
                 Json::parse(request.form.value("font_info").toString().toUtf8()).toList()) {
                const QString md5 = item.toMap().value("font_md5").toString();
                if (!idByHash.contains(md5)) idByHash.insert(md5, 1000 + int(idByHash.size()));
                fonts.append(QVariantMap{{"font_md5", md5}, {"font_id", idByHash.value(md5)}});
            }
            return StandinServer::envelope(QVariantMap{{"fonts", fonts}});
        });
    }

    // Acts as one program start: a new analyser over the table file that earlier launches filled.
    // The callback writes to a local, so the wait has to end before the function returns. An
    // ASSERT that fails here leaves only this function, and the calling test goes on to its own
    // checks.
    void launch() {
        KXLocalFontsAnalyzer analyzer;
        analyzer.setFontFolders({tree});
        bool done = false;
        analyzer.initLocalFontsManager([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    }

    // Gives the number of fonts in each report, smallest first, and checks on the way that the
    // JSON text holds no line break.
    QList<int> reportSizes() {
        QList<int> sizes;
        for (const StandinRequest& r : standin->requests("sendLocalFonts")) {
            const QString text = r.form.value("font_info").toString();
            EXPECT_FALSE(text.contains('\n'));
            sizes << int(Json::parse(text.toUtf8()).toList().size());
        }
        // Sent one after the other without waiting, so they may arrive in any order.
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    }

    ScopedStandin standin;
    QString tree, outside;
    QMutex mutex;
    QHash<QString, int> idByHash;
};

TEST_F(LocalFontsScanTest, ReportsNewFontsInChunksThenNothingAndSweepsDeletedFonts) {
    launch();
    // 249 files in the tree and the one outside make 250: two full chunks of 100 and a rest of 50.
    EXPECT_EQ(reportSizes(), (QList<int>{50, 100, 100}));

    KXLocalFontsAnalyzer analyzer;
    const QVariantList rows = analyzer.getLocalFontInfoArray();
    ASSERT_EQ(rows.size(), 250);
    QSet<qint64> storedIds;
    // Sets are compared because the order of the rows does not matter here. A row without an id
    // would read as 0, which the server never hands out.
    for (const QVariant& row : rows) storedIds.insert(row.toMap().value("fontid").toLongLong());
    QSet<qint64> answeredIds;
    for (int id : std::as_const(idByHash)) answeredIds.insert(id);
    EXPECT_EQ(storedIds, answeredIds);

    // The file's record wins over fontconfig's; the outside font is known by name only.
    QVariantMap firstRow;
    // Both sources offer this font, and its path tells which record was kept. n = 0 puts the file
    // in family-0/deep/0.
    for (const QVariant& row : rows)
        if (row.toMap().value("ps_name") == psNameOf(0)) firstRow = row.toMap();
    EXPECT_EQ(firstRow.value("ttfPath"), tree + "/family-0/deep/0/f0.ttf");
    const auto byName = analyzer.searchLocalFontsBykeyWord("VelvoTestSong");
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0]->pName, "VelvoTestSong-Regular");
    // A font known by name only has a row with an empty path, so code that reads rows cannot count
    // on a file.
    EXPECT_TRUE(byName[0]->ttfPath.isEmpty());

    // Nothing changed: nothing to report.
    standin->clearRequests();
    launch();
    EXPECT_TRUE(standin->requests("sendLocalFonts").isEmpty());

    // A font removed from the machine loses its row at the next launch.
    ASSERT_TRUE(QFile::remove(tree + "/family-0/deep/5/f12.ttf"));
    // Set up again over the same folders so that fontconfig no longer offers the deleted file; a
    // font it still listed would count as present.
    useTestFontconfig({tree, outside});
    launch();
    EXPECT_TRUE(standin->requests("sendLocalFonts").isEmpty());
    EXPECT_EQ(analyzer.getLocalFontInfoArray().size(), 249);
    // 249 rows are left in all, and one of them is the outside VelvoTestSong, so 248 match this
    // keyword.
    EXPECT_EQ(analyzer.searchLocalFontsBykeyWord("VelvoTestHei").size(), 248u);
}

TEST_F(LocalFontsScanTest, RefusedReportStoresNothingAndTheFontsStayNew) {
    // Always is needed because a launch sends three reports, and an answer used only once would
    // let the other two store their fonts.
    standin->scriptAnswer("sendLocalFonts", StandinReply::error(1, "refused"), StandinServer::Times::Always);
    // launch() waits for the callback, so this also shows that the scan finishes when its reports
    // are refused.
    launch();
    EXPECT_EQ(reportSizes(), (QList<int>{50, 100, 100}));
    EXPECT_TRUE(KXLocalFontsAnalyzer().getLocalFontInfoArray().isEmpty());

    // With the script gone the default answer from SetUp applies again, and the same 250 fonts are
    // sent since none of them has a row.
    standin->clearScripts();
    standin->clearRequests();
    launch();
    EXPECT_EQ(reportSizes(), (QList<int>{50, 100, 100}));
    EXPECT_EQ(KXLocalFontsAnalyzer().getLocalFontInfoArray().size(), 250);
}

// The names hold the characters that JSON text has to treat with care: quotes, a backslash, a line
// break and a slash. The text must stay on one line and leave the slash unescaped.
TEST(LocalFontsReport, IsCompactJsonWithNothingRemoved) {
    const QVariantList items{QVariantMap{{"font_name", "He said \"hi\""},
                                         {"font_en_name", "Back\\slash and\nline"},
                                         {"font_ps_name", "Slash/Name"},
                                         {"font_version", "Version 1.0"}}};
    const QString text = KXLocalFontsAnalyzer::reportText(items);
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains("\\/"));
    EXPECT_TRUE(text.contains("Slash/Name"));
    // Parsing back to equal items shows that the single line came from escaping and not from
    // taking characters out of the names.
    EXPECT_EQ(Json::parse(text.toUtf8()), QVariant(items));
}

TEST(LocalFontsReport, ItemCarriesTheWindowsNamesAndEncodesTheVersionOfTheLaunchScan) {
    const QVariantMap record{{"winfontname", "测试黑体"},
                             {"winFontenNameKey", "VelvoTestHei"},
                             {"winPSName", "VelvoTestHei-Regular"},
                             {"version", "Version 1.000;2024"},
                             {"font_md5", "abc"},
                             {"platform_type", "3"}};
    // With true the version is percent-encoded: the space becomes %20 and the semicolon %3B, while
    // the dots stay.
    EXPECT_EQ(KXLocalFontsAnalyzer::uploadItem(record, true).value("font_version"), "Version%201.000%3B2024");
    // With false the version stays as it is. The whole map is compared, so a further key in the
    // item would fail too.
    EXPECT_EQ(KXLocalFontsAnalyzer::uploadItem(record, false),
              (QVariantMap{{"font_name", "测试黑体"},
                           {"font_en_name", "VelvoTestHei"},
                           {"font_ps_name", "VelvoTestHei-Regular"},
                           {"font_version", "Version 1.000;2024"},
                           {"font_md5", "abc"},
                           {"platform_type", "3"}}));
    // An absent name counts as "(null)" in the hash.
    EXPECT_EQ(KXLocalFontsAnalyzer::fontMd5({{"winfontname", "A"}}, "12"),
              KXLocalFontsAnalyzer::fontMd5({{"winfontname", "A"}, {"version", QVariant()}}, "12"));
}

TEST(LocalFontsTable, LookupsKeepTheListOrderAndBindKeywords) {
    startWithAnEmptyTable();
    KXLocalFontsAnalyzer analyzer;
    analyzer.initLocalDB();
    bool stored = false;
    // Four records go in but two rows come out: one has no fontid and two share 12. The callback
    // still gets true, and it has run by the time the call returns, as stored is checked without
    // waiting.
    analyzer.insertdateDataWithdDatas(
        {QVariantMap{{"fontid", "3"}, {"fontname", "Tom's Hand"}, {"pName", "TomsHand"}, {"addTime", "10"}},
         QVariantMap{{"fontid", "12"}, {"fontname", "Plain"}, {"pName", "Plain"}, {"addTime", "20"}},
         QVariantMap{{"fontname", "No id"}}, QVariantMap{{"fontid", "12"}, {"fontname", "Second twelve"}}},
        [&](bool ok) { stored = ok; });
    EXPECT_TRUE(stored);

    // Reduces rows to their ids in the order they came, so that the checks below can compare order
    // as well as content.
    auto ids = [](const QVariantList& rows) {
        QList<qint64> out;
        for (const QVariant& r : rows) out << r.toMap().value("fontid").toLongLong();
        return out;
    };
    // The full list puts 12 before 3. The two lookups by id that follow ask in different orders
    // and get their rows in the order asked.
    EXPECT_EQ(ids(analyzer.getLocalFontInfoArray()), (QList<qint64>{12, 3}));
    EXPECT_EQ(ids(analyzer.localFontsDetailInfoWithFontIDs("12,3")), (QList<qint64>{12, 3}));
    // A part that is not a number is passed over, and the ids on both sides of it are still found.
    EXPECT_EQ(ids(analyzer.localFontsDetailInfoWithFontIDs("3,x,12")), (QList<qint64>{3, 12}));
    // "m's" lies in the middle of "Tom's Hand", so a keyword may match any part of a name, and its
    // quote is compared as an ordinary character.
    ASSERT_EQ(analyzer.searchLocalFontsBykeyWord("m's").size(), 1u);
    EXPECT_EQ(analyzer.searchLocalFontsBykeyWord("m's")[0]->fontname, "Tom's Hand");
    // As a bound value this is only text that no name contains; as part of the statement it would
    // match every row.
    EXPECT_TRUE(analyzer.searchLocalFontsBykeyWord("' OR 1=1 --").empty());
}

// A collection file in a font folder: its first face is the file's own record;
// every later face keeps the file, and its index beside its row. Both rows go
// with the file, and so does the index: an id that comes back as a font file of
// its own is no face.
TEST(LocalFontsCollection, EveryFaceKeepsTheFileAndTheLaterOnesTheirIndex) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    standin->setDefaultAnswer("sendLocalFonts", [](const StandinRequest& request) {
        QVariantList fonts;
        for (const QVariant& v : Json::parse(request.form.value("font_info").toString().toUtf8()).toList()) {
            const QVariantMap item = v.toMap();
            const QString ps = item.value("font_ps_name").toString();
            // Ids are chosen by PostScript name so that each face can be looked up by a known
            // number. The separate font zh-en.ttf falls through to 3003.
            const int id = ps == "VelvoTestCollA-Regular"   ? 3001
                           : ps == "VelvoTestCollB-Regular" ? 3002
                                                            : 3003;
            fonts.append(QVariantMap{{"font_md5", item.value("font_md5")}, {"font_id", id}});
        }
        return StandinServer::envelope(QVariantMap{{"fonts", fonts}});
    });
    const QString tree = copyFontFixtures({"collection.ttc", "zh-en.ttf"}, "collection-tree");
    const QString collection = tree + "/collection.ttc";
    useTestFontconfig({tree});
    KXLocalFontsAnalyzer analyzer;
    analyzer.setFontFolders({tree});
    bool done = false;
    analyzer.initLocalFontsManager([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));

    // Rows come back in the order of the ids, so rows[0] is the first face and rows[1] the second.
    const QVariantList rows = analyzer.localFontsDetailInfoWithFontIDs("3001,3002");
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap first = rows[0].toMap(), second = rows[1].toMap();
    EXPECT_EQ(first.value("ttfPath"), collection);
    // The first face has no faceIndex key at all, not a 0. The index counts from zero, so the
    // second face has 1.
    EXPECT_FALSE(first.contains("faceIndex"));
    EXPECT_EQ(second.value("ttfPath"), collection);
    EXPECT_EQ(second.value("faceIndex").toInt(), 1);
    EXPECT_EQ(second.value("fontname"), "VelvoTestCollB Regular");

    ASSERT_TRUE(QFile::remove(collection));
    // Must come between deleting the file and the sweep, so that fontconfig has stopped offering
    // the two faces when the rows are checked.
    useTestFontconfig({tree});
    analyzer.removeNotLocalFonts();
    EXPECT_TRUE(analyzer.localFontsDetailInfoWithFontIDs("3001,3002").isEmpty());
    // Takes the second face's id again with a record that says nothing about a face, so an index
    // in the row below could only be a leftover.
    analyzer.insertdateDataWithdDatas(
        {QVariantMap{{"fontid", 3002}, {"fontname", "Own"}, {"ttfPath", "/own.ttf"}}});
    const QVariantList again = analyzer.localFontsDetailInfoWithFontIDs("3002");
    ASSERT_EQ(again.size(), 1);
    EXPECT_FALSE(again[0].toMap().contains("faceIndex"));
}

TEST(LocalFontsTable, SmallDatabaseFileIsReplaced) {
    const QString path = KXLocalFontsAnalyzer::getdbpath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A hundred equal bytes are no database. Opening for writing has also emptied the file, so
    // rows of earlier tests are gone and the count of one below holds.
    file.write(QByteArray(100, 'x'));
    file.close();
    KXLocalFontsAnalyzer analyzer;
    analyzer.initLocalDB();
    analyzer.insertdateDataWithdDatas({QVariantMap{{"fontid", 5}, {"fontname", "Five"}}});
    EXPECT_EQ(analyzer.getLocalFontInfoArray().size(), 1);
}

// The table may hold rows from earlier tests here, so the checks ask for ids 21 and 22 and do not
// count all rows.
TEST(LocalFontsTable, ADatabaseFileRemovedWhileOpenIsMadeAnew) {
    KXLocalFontsAnalyzer analyzer;
    analyzer.initLocalDB();
    analyzer.insertdateDataWithdDatas({QVariantMap{{"fontid", 21}, {"fontname", "Before"}}});
    ASSERT_EQ(analyzer.localFontsDetailInfoWithFontIDs("21").size(), 1);
    // On Unix an open file that is deleted can still be written through its handle. Without a
    // check of the path the next insert would seem to work, yet its row would be gone once the
    // file was closed.
    ASSERT_TRUE(QFile::remove(KXLocalFontsAnalyzer::getdbpath()));

    // The next record goes into a new file at the path, not into the deleted one.
    analyzer.insertdateDataWithdDatas({QVariantMap{{"fontid", 22}, {"fontname", "After"}}});
    EXPECT_TRUE(QFileInfo(KXLocalFontsAnalyzer::getdbpath()).isFile());
    EXPECT_TRUE(analyzer.localFontsDetailInfoWithFontIDs("21").isEmpty());
    EXPECT_EQ(analyzer.localFontsDetailInfoWithFontIDs("22").size(), 1);
}

// A store font is named by its pseudo path: its file is analysed, the row keeps
// the pseudo path, and the sweep keeps the row while the file exists.
TEST(LocalFontsMemberStore, StoreFontGetsARowThatLastsAsLongAsItsFile) {
    useTestFontconfig({copyFontFixtures({"zh-en.ttf"})});
    KXMemberFontsCore store;
    // Asks the store where the file of font 77 belongs. QFile::copy does not overwrite, so a file
    // left there already would fail the assertion below.
    const QString file = store.memberFontpathWithFontid(77);
    ASSERT_TRUE(QFile::copy(fixture("fonts/en-zh.ttf"), file));

    KXLocalFontsAnalyzer analyzer;
    analyzer.initLocalDB();
    std::optional<QVariantMap> info = analyzer.fontDetailInfoWithFontPathStr("KXMemberFont:77");
    ASSERT_TRUE(info.has_value());
    // The map keeps the name it was asked with, while pName and ttfSize come from the real file
    // behind it. The size is stored as text.
    EXPECT_EQ(info->value("ttfPath"), "KXMemberFont:77");
    EXPECT_EQ(info->value("pName"), "VelvoTestSong-Regular");
    EXPECT_EQ(info->value("ttfSize"), QString::number(QFileInfo(file).size()));
    // No file was put in place for 78, so its pseudo path gives no record.
    EXPECT_FALSE(analyzer.fontDetailInfoWithFontPathStr("KXMemberFont:78").has_value());

    // The caller adds the id: the row is stored, looked up and swept under it.
    info->insert("fontid", 77);
    analyzer.insertFontToLocalDB(*info);
    // A row whose path does not exist goes in beside the store font. It shows that the sweep below
    // really removes rows and does not just keep everything.
    analyzer.insertdateDataWithdDatas(
        {QVariantMap{{"fontid", 9}, {"pName", "GoneFont"}, {"ttfPath", "/gone.ttf"}}});
    ASSERT_EQ(analyzer.localFontsDetailInfoWithFontIDs("77").size(), 1);
    EXPECT_EQ(analyzer.localFontsDetailInfoWithFontIDs("77")[0].toMap().value("ttfPath"), "KXMemberFont:77");

    analyzer.removeNotLocalFonts();
    // Both ids are asked for and one row is left. The pseudo path is no path on disk, so the sweep
    // has to look up the store file to keep it.
    EXPECT_EQ(analyzer.localFontsDetailInfoWithFontIDs("77,9").size(), 1);

    ASSERT_TRUE(QFile::remove(file));
    analyzer.removeNotLocalFonts();
    EXPECT_TRUE(analyzer.localFontsDetailInfoWithFontIDs("77").isEmpty());
}

}  // namespace
