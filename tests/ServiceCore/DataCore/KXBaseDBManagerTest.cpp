// The catalogue database: row mapping, family folding, the character-set
// condition, the narrow lookups and the incremental update, on a small
// purpose-built catalogue file.

#include "Home/HomeData/KXCatalogueSql.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueNameAnswers.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXCatalogueRowStore.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "ServiceCore/DataCore/KXMLogger.h"
#include "support/CatalogueFixture.h"
#include "support/ChildTest.h"
#include "support/FullDisk.h"
#include "support/SqliteStatementRuns.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <tuple>

using testing_support::entryIds;
using testing_support::firstIds;

namespace {

// The error lines the log is given, from any thread.
struct ErrorLines : KXMLogger {
    QMutex mutex;
    QStringList lines;
    void logMessage(const KXMLogMessage& m) override {
        QMutexLocker lock(&mutex);
        if (m.flag == KXLogFlagError) lines << m.message;
    }
    // What was logged so far, the queued lines included.
    QStringList take() {
        KXMLogManager::sharedInstance().flush();
        QMutexLocker lock(&mutex);
        return std::exchange(lines, {});
    }
};

class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
        KXCatalogueContext::setCurrent(context);
    }
    // The settings the tests change are the process's: the next test starts from the defaults.
    void TearDown() override {
        KXCatalogueContext::setCurrent(nullptr);
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);
        UserDefaults::standard().remove("bigFontsSet");
        UserDefaults::standard().remove("GB12345Fonts");
    }

    KXBaseDBManager& db() { return KXBaseDBManager::shareDBManager(); }

    static KXSqlQuery byDefaultSort(const QString& ids) {
        return {
            "SELECT * FROM fp_fonts WHERE instr(',' || ? || ',', ',' || fontid || ',') > 0 "
            "ORDER BY default_sort DESC",
            {ids}};
    }

    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
};

const KXFontBaseModelPtr& font(const KXFontEntryList& entries, int fontid) {
    for (const auto& entry : entries)
        for (const auto& f : entry.fonts)
            if (f->fontid == fontid) return f;
    static KXFontBaseModelPtr none;
    return none;
}

}  // namespace

TEST_F(CatalogueTest, FamiliesFoldRecommendedThenDefaultThenOrdinaryAroundANullSortName) {
    // Rows arrive default (101), NULL sort name (201), ordinary (102), recommended (103).
    context->setRecommendation("", "103", "");
    const KXFontEntryList entries = db().homeBaseDataArrayBySqlStr(byDefaultSort("101,201,102,103,301"));
    EXPECT_EQ(entryIds(entries), (QList<QList<int>>{{103, 101, 102}, {201}, {301}}));
    EXPECT_EQ(entries[0].first()->familyNum, 3u);
    EXPECT_TRUE(entries[0].first()->isRecommend);
    EXPECT_EQ(font(entries, 101)->familyNum, 2u) << "a record that loses first place keeps its count";
    EXPECT_EQ(font(entries, 301)->familyNum, 0u) << "a one-font family stays a plain record";
    EXPECT_TRUE(font(entries, 201)->sort_name.isNull());

    // Without recommendations the default member leads and the others follow in row order.
    context->setRecommendation("", "", "");
    EXPECT_EQ(entryIds(db().homeBaseDataArrayBySqlStr(byDefaultSort("101,102,103"))),
              (QList<QList<int>>{{101, 102, 103}}));
}

TEST_F(CatalogueTest, ALargeFamilyFoldsAsASmallOne) {
    // One family of 100 fonts arriving by heat (= id): 1050 and 1090 are its
    // defaults, 1080 is recommended. Past a few dozen fonts the fold no longer
    // shifts the family in place; the order and kept sizes must not change.
    QVariantList fonts;
    for (int id = 1000; id < 1100; ++id)
        fonts << QVariantMap{{"fontid", id},       {"fontname", QString::number(id)},
                             {"sort_name", "big"}, {"heat", id},
                             {"codeid", 1},        {"is_sort_default", id == 1050 || id == 1090 ? 1 : 0}};
    ASSERT_TRUE(testing_support::writeCatalogue(KXPaths::catalogueFile(), fonts));
    context->setRecommendation("", "1080", "");
    KXSqlQuery all{"SELECT * FROM fp_fonts", {}};
    all.order = KXSqlQuery::Order::HeatAscending;
    const KXFontEntryList entries = db().homeBaseDataArrayBySqlStr(all);
    ASSERT_EQ(entries.size(), 1u);

    QList<int> expected{1080, 1090, 1050};
    for (int id = 1000; id < 1100; ++id)
        if (!expected.contains(id)) expected << id;
    EXPECT_EQ(entryIds(entries).value(0), expected);
    EXPECT_EQ(entries[0].first()->familyNum, 100u);
    EXPECT_EQ(font(entries, 1050)->familyNum, 80u) << "first until 1080 came: 80 fonts then";
    EXPECT_EQ(font(entries, 1000)->familyNum, 50u) << "first until 1050 came";
    EXPECT_EQ(font(entries, 1090)->familyNum, 0u);
}

TEST_F(CatalogueTest, ALongListFoldsInPiecesAsInOne) {
    // A list long enough to be folded in several pieces at once: families of
    // four spread over the whole table (ordinary, default, ordinary, and
    // every third family's last recommended), then one large family.
    constexpr int kFamilies = 17475;
    QVariantList fonts;
    QStringList recommended;
    for (int j = 0; j < 4; ++j)
        for (int f = 0; f < kFamilies; ++f) {
            const int id = j * 100000 + f + 1;
            fonts << QVariantMap{{"fontid", id},
                                 {"fontname", QString::number(id)},
                                 {"sort_name", QStringLiteral("f%1").arg(f)},
                                 {"heat", id},
                                 {"codeid", 1},
                                 {"is_sort_default", j == 1 ? 1 : 0}};
            if (j == 3 && f % 3 == 0) recommended << QString::number(id);
        }
    for (int id = 500000; id < 500100; ++id)
        fonts << QVariantMap{{"fontid", id},       {"fontname", QString::number(id)},
                             {"sort_name", "big"}, {"heat", id},
                             {"codeid", 1},        {"is_sort_default", id == 500050 || id == 500090 ? 1 : 0}};
    recommended << "500080";
    ASSERT_TRUE(testing_support::writeCatalogue(KXPaths::catalogueFile(), fonts));
    context->setRecommendation("", recommended.join(','), "");
    KXSqlQuery all{"SELECT * FROM fp_fonts", {}};
    all.order = KXSqlQuery::Order::HeatAscending;
    const KXFontEntryList entries = db().homeBaseDataArrayBySqlStr(all);

    QList<QList<int>> expected;
    for (int f = 0; f < kFamilies; ++f) {
        const int o = f + 1;
        expected << (f % 3 == 0 ? QList<int>{300000 + o, 100000 + o, o, 200000 + o}
                                : QList<int>{100000 + o, o, 200000 + o, 300000 + o});
    }
    QList<int> big{500080, 500090, 500050};
    for (int id = 500000; id < 500100; ++id)
        if (!big.contains(id)) big << id;
    expected << big;
    const QList<QList<int>> got = entryIds(entries);
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "entry " << i;
    for (int f : {0, 1, 8191, 8192, kFamilies - 1}) {
        const int o = f + 1;
        EXPECT_EQ(font(entries, f % 3 == 0 ? 300000 + o : 100000 + o)->familyNum, 4u) << f;
        EXPECT_EQ(font(entries, 100000 + o)->familyNum, f % 3 == 0 ? 3u : 4u) << f;
        EXPECT_TRUE(font(entries, 300000 + o)->isRecommend == (f % 3 == 0)) << f;
    }
    EXPECT_EQ(font(entries, 500080)->familyNum, 100u);
    EXPECT_EQ(font(entries, 500050)->familyNum, 80u);
    EXPECT_EQ(font(entries, 500000)->familyNum, 50u);
}

TEST_F(CatalogueTest, ALongListSortedInPiecesKeepsTiesInTableOrder) {
    // Long enough to be sorted in several pieces at once; a few heats and two
    // default orders, so most fonts tie with fonts in other pieces and only
    // the table order parts them. Ids run apart from the table order.
    constexpr int kFonts = 70000;
    QVariantList fonts;
    struct Place {
        int heat, defaultSort, place, id;
    };
    std::vector<Place> places;
    for (int i = 0; i < kFonts; ++i) {
        const int id = (i * 11) % kFonts + 1;
        const int heat = (i * 7919) % 5;
        const int defaultSort = (i / 3) % 2;
        fonts << QVariantMap{
            {"fontid", id}, {"fontname", QString::number(id)}, {"sort_name", QStringLiteral("s%1").arg(id)},
            {"heat", heat}, {"default_sort", defaultSort},     {"codeid", 1}};
        places.push_back({heat, defaultSort, i, id});
    }
    ASSERT_TRUE(testing_support::writeCatalogue(KXPaths::catalogueFile(), fonts));
    KXSqlQuery all{"SELECT * FROM fp_fonts", {}};
    all.order = KXSqlQuery::Order::HeatAscending;
    const QList<QList<int>> got = entryIds(db().homeBaseDataArrayBySqlStr(all));

    // Heat up, default order down, then the table's order.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::tie(a.heat, b.defaultSort, a.place) < std::tie(b.heat, a.defaultSort, b.place);
    });
    ASSERT_EQ(got.size(), qsizetype(kFonts));
    for (int k = 0; k < kFonts; ++k) ASSERT_EQ(got[k], QList<int>{places[size_t(k)].id}) << "place " << k;
}

TEST_F(CatalogueTest, RowsMapColumnsAndMarkEveryRecordLiked) {
    const KXFontEntryList entries =
        db().homeBaseDataArrayBySqlStr({"SELECT * FROM fp_fonts WHERE fontid = ?", {601}});
    ASSERT_EQ(entries.size(), 1u);
    const KXFontBaseModel& f = *entries[0].first();
    EXPECT_EQ(f.fontname, "会员行书");
    EXPECT_EQ(f.marketing, "vip,new");
    EXPECT_EQ(f.heat, 90);
    EXPECT_EQ(f.language, ",1,");
    EXPECT_EQ(f.download_url, "http://127.0.0.1/archives/601.zip");
    EXPECT_EQ(f.is_like, 1);
    EXPECT_TRUE(f.tags().isNull()) << "the row mapping does not carry tags";
    EXPECT_TRUE(f.night_image.isNull()) << "a NULL text column leaves the property unset";
}

TEST_F(CatalogueTest, FamilyListFlagFoldsOnlyTheGeneralReaders) {
    const KXSqlQuery query = byDefaultSort("101,102,103");
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);
    EXPECT_EQ(firstIds(db().dataArrayBySqlStr(query)), (QList<int>{101, 102, 103}));
    EXPECT_EQ(firstIds(db().soringDataBySqlString(query)), (QList<int>{101, 102, 103}));
    EXPECT_EQ(db().homeBaseDataArrayBySqlStr(query).size(), 1u) << "the home list always folds";
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    EXPECT_EQ(db().dataArrayBySqlStr(query).size(), 1u);
}

TEST_F(CatalogueTest, WebFamilyRecordsGoLastAndAreActiveOnlyWhenActivated) {
    context->setUser("u1", 2, false);
    context->setWebFontLists({"103"}, {"102", "103"});
    context->setRecommendation("", "103", "");  // recommended, but a web-family record goes to the end
    const KXFontEntryList entries = db().homeBaseDataArrayBySqlStr(byDefaultSort("101,102,103"));
    EXPECT_EQ(entryIds(entries), (QList<QList<int>>{{101, 102, 103}}));
    EXPECT_TRUE(font(entries, 103)->isActivedFont);
    EXPECT_FALSE(font(entries, 102)->isActivedFont) << "in the family list, not activated";
    EXPECT_FALSE(font(entries, 101)->isActivedFont) << "outside the web lists";
}

TEST_F(CatalogueTest, CharacterSetSettingsSelectCodeidClasses) {
    struct Case {
        int big, gb12345;
        QSet<int> hidden;
    };
    const Case cases[] = {{0, 0, {401, 402}}, {1, 0, {401}}, {0, 1, {402}}, {1, 1, {403}}};
    context->setUser("u1", 4, true);  // a member sees member fonts
    for (const Case& c : cases) {
        UserDefaults::standard().setValue("bigFontsSet", c.big);
        UserDefaults::standard().setValue("GB12345Fonts", c.gb12345);
        QSet<int> seen;
        for (const auto& m : db().getSortnameAndHeatInfo()) seen.insert(m->fontid);
        for (int id : {101, 102, 103, 201, 301, 401, 402, 403, 501, 601})
            EXPECT_EQ(seen.contains(id), !c.hidden.contains(id))
                << "font " << id << " bigFontsSet " << c.big << " GB12345Fonts " << c.gb12345;
    }
}

TEST_F(CatalogueTest, NonMembersDoNotSeeMemberFontsInTheFamilyInfo) {
    context->setUser("u1", 2, false);
    // The default character sets, whatever a test run before stored.
    UserDefaults::standard().setValue("bigFontsSet", 0);
    UserDefaults::standard().setValue("GB12345Fonts", 0);
    QList<int> ids;
    for (const auto& m : db().getSortnameAndHeatInfo()) ids << m->fontid;
    // default_sort descending; 401/402 are outside the default character sets.
    EXPECT_EQ(ids, (QList<int>{101, 102, 103, 301, 403, 501}));
}

TEST_F(CatalogueTest, NarrowLookups) {
    EXPECT_EQ(db().marketingInfoByFontid(601), "vip,new");
    EXPECT_TRUE(db().marketingInfoByFontid(999).isEmpty());
    EXPECT_FALSE(db().marketingInfoByFontid(999).isNull()) << "no row gives the empty text";
    EXPECT_EQ(db().vipInfoByViptype("member"), (QVariantMap{{"rule", "会员规则"}, {"content", "会员内容"}}));
    EXPECT_TRUE(db().vipInfoByViptype("x' OR '1'='1").isEmpty());
    EXPECT_EQ(db().fontInfoByFontid(101).toMap().value("designer"), "D101");
    EXPECT_FALSE(db().fontInfoByFontid(999).isValid());
}

TEST_F(CatalogueTest, DesignToolEntriesOnlyForMembersAndWebActivatedFonts) {
    context->setUser("u1", 2, false);
    context->setWebFontLists({"601", "201"}, {"601", "201"});
    EXPECT_TRUE(db().jsDesignFontInfoByFontids("601,201").isEmpty());

    context->setUser("u1", 4, true);
    const QVariantList entries = db().jsDesignFontInfoByFontids("601,101,201");
    ASSERT_EQ(entries.size(), 2);  // 101 is not web-activated
    const QVariantMap first = entries[0].toMap();
    EXPECT_EQ(first.value("id"), "601");
    EXPECT_EQ(first.value("font_name"), "会员行书");
    EXPECT_TRUE(first.value("path").toString().startsWith("~/"))
        << first.value("path").toString().toStdString();
    EXPECT_EQ(entries[1].toMap().value("id"), "201");
}

namespace {
int rowCount(const QString& where, const QVariantList& values = {}) {
    SqliteDatabase check;
    EXPECT_TRUE(check.open(KXPaths::catalogueFile(), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement stmt = check.prepare("SELECT count(*) FROM fp_fonts WHERE " + where);
    EXPECT_TRUE(stmt.bindAll(values));
    EXPECT_EQ(stmt.step(), SqliteStatement::Step::Row);
    return stmt.intValue(0);
}
}  // namespace

TEST_F(CatalogueTest, AnUpdateUpsertsByFontidInOneTransaction) {
    const QVariantList records = {
        QVariantMap{{"fontid", "101"}, {"fontname", "青柳隶书 新版"}, {"heat", 7}, {"is_show", "1"}},
        QVariantMap{
            {"fontid", 900}, {"fontname", "新字体"}, {"sort_name", "new"}, {"heat", "12"}, {"is_show", 1}},
    };
    int calls = 0;
    bool result = false;
    db().updateDataWithdDatas(records, [&](bool ok) {
        ++calls;
        result = ok;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result);
    EXPECT_EQ(rowCount("fontid = 101 AND fontname = ? AND heat = 7 AND sort_name IS NULL", {"青柳隶书 新版"}),
              1)
        << "the other columns are replaced, missing keys by NULL";
    EXPECT_EQ(rowCount("fontid = 900 AND heat = 12 AND typeof(heat) = 'integer'"), 1);
    EXPECT_EQ(rowCount("1"), 11);

    calls = 0;
    db().updateDataWithdDatas({}, [&](bool ok) {
        ++calls;
        result = ok;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result);
}

TEST_F(CatalogueTest, WritesRunOnTheQueueTheManagerIsGiven) {
    auto shared = std::make_shared<Dispatch::SerialQueue>(QStringLiteral("shared writes"));
    db().setMyQueue(shared);
    EXPECT_EQ(db().myQueue(), shared);

    // Another user of the queue holds it: the update waits for it. Where the
    // write began shows that it did, with no time given to a write that should
    // not come: the queue runs one task at a time, so a write on its thread
    // began after the holder ended, and one off it shows as another thread.
    testing_support::SqliteStatementRuns inserts("INSERT INTO fp_fonts");
    std::atomic<bool> release{false};
    std::thread::id queueThread;
    shared->async([&] {
        queueThread = std::this_thread::get_id();
        while (!release.load()) QThread::msleep(5);
    });
    std::atomic<bool> asked{false};
    std::atomic<bool> written{false};
    std::thread writer([&] {
        asked = true;
        db().updateDataWithdDatas({QVariantMap{{"fontid", 901}, {"fontname", "排队"}, {"is_show", 1}}},
                                  [&](bool ok) { written = ok; });
    });
    ASSERT_TRUE(waitUntil([&] { return asked.load(); }));
    release = true;
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(inserts.takeThreads(), std::vector<std::thread::id>{queueThread})
        << "written on the queue's thread";
    EXPECT_EQ(rowCount("fontid = 901"), 1);
}

TEST_F(CatalogueTest, AFailedRecordRollsTheWholeUpdateBackAndReportsFailure) {
    const QVariantList badRecords[] = {
        {QVariantMap{{"fontid", 101}, {"fontname", "改名"}}, QVariant("not a record"),
         QVariantMap{{"fontid", 901}}},
        {QVariantMap{{"fontid", 101}, {"fontname", "改名"}}, QVariantMap{{"fontname", "no id"}}},
    };
    for (const QVariantList& records : badRecords) {
        int calls = 0;
        bool result = true;
        db().updateDataWithdDatas(records, [&](bool ok) {
            ++calls;
            result = ok;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(result);
        EXPECT_EQ(rowCount("fontid = 101 AND fontname = ?", {"青柳隶书 常规"}), 1) << "rolled back";
        EXPECT_EQ(rowCount("fontid = 901"), 0);
    }
    // The connection is still usable after a rollback.
    bool ok = false;
    db().updateDataWithdDatas({QVariantMap{{"fontid", 902}}}, [&](bool r) { ok = r; });
    EXPECT_TRUE(ok);
}

TEST(CatalogueFile, AnUnopenableFileGivesEmptyResultsAndStillCallsTheCompletion) {
    const QString path = KXPaths::ensureDir(KXPaths::dataDir()) + "/broken.sqlite";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    KXBaseDBManager manager(path);
    EXPECT_FALSE(manager.isOpen());
    EXPECT_TRUE(manager.homeBaseDataArrayBySqlStr({"SELECT * FROM fp_fonts", {}}).empty());
    EXPECT_TRUE(manager.marketingInfoByFontid(1).isEmpty());
    int calls = 0;
    bool result = true;
    manager.updateDataWithdDatas({QVariantMap{{"fontid", 1}}}, [&](bool ok) {
        ++calls;
        result = ok;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
}

TEST(CatalogueFile, AFileWithoutTheIndexesTheListsScanGetsThem) {
    const QString installed = testing_support::installStandardCatalogue();
    ASSERT_FALSE(installed.isEmpty());
    const QString path = QFileInfo(installed).absolutePath() + "/without-indexes.sqlite";
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(installed, path));
    auto listIndexes = [&] {
        SqliteDatabase db;
        EXPECT_TRUE(db.open(path, SqliteDatabase::Mode::ReadOnly));
        SqliteStatement s = db.prepare(
            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN ('fp_fonts_filter', "
            "'fp_fonts_names')");
        return s.step() == SqliteStatement::Step::Row ? s.intValue(0) : -1;
    };
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(db.exec("DROP INDEX fp_fonts_filter"));
        ASSERT_TRUE(db.exec("DROP INDEX fp_fonts_names"));
    }
    ASSERT_EQ(listIndexes(), 0);
    { KXBaseDBManager manager(path); }  // waits for its queue
    EXPECT_EQ(listIndexes(), 2);
}

TEST(CatalogueFile, TheShippedCatalogueIsCopiedOnlyWhenMissing) {
    const QString target = KXPaths::catalogueFile();
    // An earlier test of this process may have put a catalogue in place.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(target + QLatin1String(suffix));
    ASSERT_FALSE(QFile::exists(target));
    ASSERT_TRUE(KXBaseDBManager::installCatalogueIfMissing());
    const QString shipped = KXPaths::resourcesDir() + "/fonts.sqlite";
    EXPECT_EQ(QFileInfo(target).size(), QFileInfo(shipped).size());
    QString why;
    EXPECT_TRUE(KXBaseDBManager::isUsableCatalogueFile(shipped, &why))
        << "a package like the shipped catalogue must pass the swap check: " << why.toStdString();
    KXBaseDBManager manager;
    EXPECT_TRUE(manager.isOpen());
    EXPECT_GT(manager.countBySqlStr({"SELECT * FROM fp_fonts", {}}), 100);

    // A catalogue updated in place is never overwritten.
    bool ok = false;
    manager.updateDataWithdDatas({QVariantMap{{"fontid", 99999999}, {"fontname", "kept"}}},
                                 [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(KXBaseDBManager::installCatalogueIfMissing());
    EXPECT_TRUE(manager.marketingInfoByFontid(99999999).isNull())
        << "the row is still there (NULL marketing)";
}

TEST(CatalogueNulls, RowsWithoutCodeidOrTagsAreNotDroppedByTheConditions) {
    // 1: no codeid (reads 0), no tags; 2: member font; 3: class 2.
    const QString path = KXPaths::catalogueFile();
    ASSERT_TRUE(testing_support::writeCatalogue(
        path, {QVariantMap{{"fontid", 1}, {"sort_name", "a"}, {"default_sort", 3}, {"is_show", 1}},
               QVariantMap{{"fontid", 2},
                           {"sort_name", "b"},
                           {"default_sort", 2},
                           {"codeid", 1},
                           {"tags", ",vip,"},
                           {"is_show", 1}},
               QVariantMap{{"fontid", 3},
                           {"sort_name", "c"},
                           {"default_sort", 1},
                           {"codeid", 2},
                           {"tags", ",1,"},
                           {"is_show", 1}}}));
    auto context = std::make_shared<KXCatalogueMemoryContext>();
    KXCatalogueContext::setCurrent(context);
    context->setUser("u1", 2, false);
    KXBaseDBManager manager(path);
    auto visible = [&] {
        QList<int> ids;
        for (const auto& m : manager.getSortnameAndHeatInfo()) ids << m->fontid;
        return ids;
    };
    auto listed = [&] {
        return firstIds(manager.homeBaseDataArrayBySqlStr({"SELECT * FROM fp_fonts WHERE " +
                                                               KXBaseDBManager::codeidCondition() +
                                                               " ORDER BY default_sort DESC",
                                                           {}}));
    };
    const struct {
        int big, gb12345;
        QList<int> listed;
    } cases[] = {{0, 0, {1, 2}}, {1, 0, {1, 2}}, {0, 1, {1, 2, 3}}, {1, 1, {2, 3}}};
    for (const auto& c : cases) {
        UserDefaults::standard().setValue("bigFontsSet", c.big);
        UserDefaults::standard().setValue("GB12345Fonts", c.gb12345);
        EXPECT_EQ(listed(), c.listed)
            << "a NULL codeid counts as class 0; big " << c.big << " gb " << c.gb12345;
        QList<int> expected = c.listed;
        expected.removeAll(2);  // a non-member does not see the member font
        EXPECT_EQ(visible(), expected) << "a row without tags is no member font";
    }
    KXCatalogueContext::setCurrent(nullptr);
}

TEST_F(CatalogueTest, ListedFirstOrderSortsOnIdsThenDefaultSort) {
    // 301 and 403 listed (403 twice: its first place counts; " 5" is no id), the rest by default_sort.
    KXSqlQuery query{"SELECT * FROM fp_fonts WHERE " + KXBaseDBManager::codeidCondition(), {}};
    query.order = KXSqlQuery::Order::ListedFirst;
    query.orderList = "403,,301, 5,403,x";
    EXPECT_EQ(firstIds(db().homeBaseDataArrayBySqlStr(query)), (QList<int>{403, 301, 101, 201, 501, 601}));
    query.order = KXSqlQuery::Order::HeatAscending;
    EXPECT_EQ(firstIds(db().homeBaseDataArrayBySqlStr(query)), (QList<int>{501, 301, 201, 101, 403, 601}));
}

TEST_F(CatalogueTest, ALookUpDoesNotWaitBehindALongReadAndANewerReadInterruptsTheOlder) {
    // A read that runs for seconds unless interrupted.
    const KXSqlQuery slow{
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000000) "
        "SELECT max(x) AS fontid FROM c",
        {},
        KXSqlQuery::Order::Sql,
        {},
        "list"};
    std::atomic<bool> done{false};
    bool interrupted = false;
    KXFontEntryList result;
    testing_support::SqliteStatementRuns longRead("x < 300000000");
    std::thread reader([&] {
        result = db().soringDataBySqlString(slow, &interrupted);
        done = true;
    });
    // The look-up is asked once the long read has begun to run. (Should it wait
    // behind the read, the newer read below lets it go so that the test ends.)
    EXPECT_TRUE(waitUntil([&] { return longRead.take() > 0; }, 60000)) << "the long read never ran";
    std::future<QString> lookUp =
        std::async(std::launch::async, [this] { return db().marketingInfoByFontid(601); });
    const bool answered = lookUp.wait_for(std::chrono::milliseconds(testing_support::scaledMs(30000))) ==
                          std::future_status::ready;
    EXPECT_TRUE(answered) << "the look-up waited behind the long read";
    EXPECT_FALSE(done) << "the long read ended before the look-up answered";

    // A newer read on the same channel ends the older one.
    KXSqlQuery newer = byDefaultSort("301");
    newer.channel = "list";
    EXPECT_EQ(firstIds(db().soringDataBySqlString(newer)), QList<int>{301});
    reader.join();
    EXPECT_EQ(lookUp.get(), "vip,new");
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(result.empty());
}

// While a word is typed every key press supersedes the read before it, which
// may stand anywhere, in the preparation of its statement too: it then ends
// as interrupted, and the log holds no error for it.
TEST_F(CatalogueTest, AReadSupersededWhilePreparingEndsAsInterruptedAndLogsNoError) {
    auto errors = std::make_shared<ErrorLines>();
    KXMLogManager::sharedInstance().addLogger(errors);
    // A statement long enough to parse that the newer reads reach it there.
    QString sql = QStringLiteral("SELECT * FROM fp_fonts WHERE fontid IN (0");
    for (int i = 1; i < 200000; ++i) sql += QStringLiteral(", %1").arg(i);
    sql += ')';
    const KXSqlQuery typed{sql, {}, KXSqlQuery::Order::Sql, {}, "typing"};
    std::atomic<bool> done{false};
    bool interrupted = false;
    KXFontEntryList result;
    std::thread reader([&] {
        result = db().soringDataBySqlString(typed, &interrupted);
        done = true;
    });
    while (!done) db().interruptReads("typing");
    reader.join();
    KXMLogManager::sharedInstance().flush();
    KXMLogManager::sharedInstance().removeLogger(errors);
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(errors->lines.isEmpty()) << errors->lines.join('\n').toStdString();
}

TEST_F(CatalogueTest, AReadAskedForEarlierButStartingLaterEndsAtOnceAndLeavesTheNewerOne) {
    // Reads asked for in turn run on pool threads and may start in the other order.
    const quint64 older = db().takeChannelTicket("tickets");
    const quint64 newer = db().takeChannelTicket("tickets");
    KXSqlQuery slow{
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) "
        "SELECT max(x) AS fontid FROM c",
        {},
        KXSqlQuery::Order::Sql,
        {},
        "tickets"};
    slow.ticket = newer;
    bool newerInterrupted = true;
    KXFontEntryList newerRows;
    std::thread reader([&] { newerRows = db().soringDataBySqlString(slow, &newerInterrupted); });
    QThread::msleep(50);

    KXSqlQuery late = byDefaultSort("301");
    late.channel = "tickets";
    late.ticket = older;
    bool lateInterrupted = false;
    EXPECT_TRUE(db().soringDataBySqlString(late, &lateInterrupted).empty());
    EXPECT_TRUE(lateInterrupted);
    reader.join();
    EXPECT_FALSE(newerInterrupted) << "the older read ended the newer one";
    EXPECT_EQ(firstIds(newerRows), QList<int>{3000000});
}

// A read asked for, then a newer one asked for while the first is still
// opening its connection: the first ends, the newer one always answers. Run
// many times, so that the newer read now and then starts inside that moment.
TEST_F(CatalogueTest, AReadAskedForWhileAnOlderOneOpensAlwaysAnswers) {
    KXSqlQuery query = byDefaultSort("301");
    query.channel = "turns";
    int newerLost = 0;
    for (int round = 0; round < 1500; ++round) {
        KXSqlQuery older = query;
        older.ticket = db().takeChannelTicket("turns");
        std::thread first([&] {
            bool interrupted = false;
            db().soringDataBySqlString(older, &interrupted);
        });
        // Somewhere in the first read's start.
        QThread::usleep(round % 40 * 5);
        KXSqlQuery newer = query;
        newer.ticket = db().takeChannelTicket("turns");
        bool interrupted = false;
        const KXFontEntryList rows = db().soringDataBySqlString(newer, &interrupted);
        first.join();
        if (interrupted || firstIds(rows) != QList<int>{301}) ++newerLost;
    }
    EXPECT_EQ(newerLost, 0) << "newer reads ended by an older one";
}

TEST_F(CatalogueTest, ReplacingTheFileDropsTheOldLogAndReadsTheNewFile) {
    const QString path = KXPaths::catalogueFile();
    KXBaseDBManager& manager = KXBaseDBManager::managerForPath(path);
    EXPECT_EQ(&manager, &KXBaseDBManager::managerForPath(path)) << "one manager per file";
    // A write leaves its pages in the -wal while a connection is open.
    SqliteDatabase holder;
    ASSERT_TRUE(holder.open(path));
    ASSERT_TRUE(holder.run("SELECT count(*) FROM fp_fonts"));
    bool ok = false;
    manager.updateDataWithdDatas({QVariantMap{{"fontid", 950}, {"sort_name", "w"}}}, [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    holder.close();

    const QString fresh = path + ".new";
    ASSERT_TRUE(testing_support::writeCatalogue(fresh, {QVariantMap{{"fontid", 7}, {"codeid", 1}}}));
    ASSERT_TRUE(manager.replaceDatabaseFile(fresh));
    EXPECT_FALSE(QFile::exists(path + "-wal") && QFileInfo(path + "-wal").size() > 0);
    EXPECT_EQ(firstIds(manager.homeBaseDataArrayBySqlStr({"SELECT * FROM fp_fonts", {}})), QList<int>{7});
}

TEST_F(CatalogueTest, AReadUnderWayWhenTheFileIsReplacedEndsWithItsWholeAnswer) {
    const QString path = KXPaths::catalogueFile();
    KXBaseDBManager& manager = KXBaseDBManager::managerForPath(path);
    // A read that lasts well beyond the moment the swap is asked for.
    const qint64 steps = 3'000'000;
    const KXSqlQuery longRead{QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                             "WHERE x < %1) SELECT x FROM c")
                                  .arg(steps),
                              {}};
    std::atomic<bool> reading{false};
    qint64 counted = 0;
    std::thread reader([&] {
        reading = true;
        counted = manager.countBySqlStr(longRead);
    });
    ASSERT_TRUE(testing_support::waitUntil([&] { return reading.load(); }));
    const QString fresh = path + ".new";
    ASSERT_TRUE(testing_support::writeCatalogue(fresh, {QVariantMap{{"fontid", 7}, {"codeid", 1}}}));
    EXPECT_TRUE(manager.replaceDatabaseFile(fresh));
    reader.join();
    EXPECT_EQ(counted, steps) << "the swap cut the read short";
    EXPECT_EQ(manager.countBySqlStr({"SELECT fontid FROM fp_fonts", {}}), 1);
}

TEST_F(CatalogueTest, RecordTextsSharingOneBufferStayIndependent) {
    const KXFontEntryList entries =
        db().homeBaseDataArrayBySqlStr({"SELECT * FROM fp_fonts WHERE fontid = ?", {101}});
    ASSERT_EQ(entries.size(), 1u);
    KXFontBaseModel& f = *entries[0].first();
    EXPECT_EQ(f.fontname, "青柳隶书 常规");
    EXPECT_EQ(f.download_url, "http://127.0.0.1/archives/101.zip");
    EXPECT_EQ(QString::fromUtf16(f.image.utf16()), "http://127.0.0.1/images/101.png") << "0-terminated";
    f.fontname += "（新）";
    f.download_url.replace("archives", "zips");
    f.ps_name = "X";
    EXPECT_EQ(f.fontname, "青柳隶书 常规（新）");
    EXPECT_EQ(f.download_url, "http://127.0.0.1/zips/101.zip");
    EXPECT_EQ(f.image, "http://127.0.0.1/images/101.png") << "a change of one field leaves the others";
    QString image = f.image;
    f.image.clear();
    image.append("?v=2");
    EXPECT_EQ(image, "http://127.0.0.1/images/101.png?v=2");
    EXPECT_TRUE(f.show_img().isNull()) << "a NULL column stays unset";
}

TEST_F(CatalogueTest, ListsShareCatalogueRowsAndEachListMakesItsOwnRecords) {
    const KXSqlQuery all{"SELECT * FROM fp_fonts WHERE fontid IN (101, 102, 103) ORDER BY fontid", {}};
    const KXFontEntryList a = db().dataArrayBySqlStr(all);
    const KXFontEntryList b = db().dataArrayBySqlStr(all);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(a[0].fonts.slot(0).row(), b[0].fonts.slot(0).row()) << "one catalogue row per font";
    EXPECT_NE(a[0].fonts.slot(0).row(), nullptr);

    // Copied before anything asked for its records: the copy shares them.
    const KXFontEntryList copy = a;
    EXPECT_EQ(copy[1].first(), a[1].first());
    EXPECT_EQ(a[1].first(), a[1].first()) << "the same record at every ask";
    EXPECT_NE(a[1].first(), b[1].first()) << "lists never share records";

    a[2].first()->is_seleted = true;
    a[2].first()->fontname = "changed";
    EXPECT_FALSE(b[2].first()->is_seleted);
    EXPECT_EQ(b[2].first()->fontname, "青柳隶书 粗") << "a list's changes stay in its records";
    EXPECT_EQ(db().dataArrayBySqlStr(all)[2].first()->fontname, "青柳隶书 粗");
}

TEST_F(CatalogueTest, TheNextReadSeesAnUpdateAndEarlierListsKeepWhatTheyRead) {
    const KXSqlQuery one{"SELECT * FROM fp_fonts WHERE fontid = ?", {101}};
    const KXFontEntryList before = db().dataArrayBySqlStr(one);
    ASSERT_EQ(before.size(), 1u);
    bool ok = false;
    db().updateDataWithdDatas(
        {QVariantMap{{"fontid", 101}, {"fontname", "青柳隶书 新版"}, {"sort_name", "qingliu"}}},
        [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    EXPECT_EQ(db().dataArrayBySqlStr(one).front().first()->fontname, "青柳隶书 新版");
    EXPECT_EQ(before.front().first()->fontname, "青柳隶书 常规") << "a list made before keeps its row";
}

TEST_F(CatalogueTest, AnExpressionNamedAfterACatalogueColumnIsReadButNotKeptForOtherLists) {
    QString columns = KXCatalogueSql::recordColumns();
    columns.replace(QStringLiteral(" heat,"), QStringLiteral(" 4321 AS heat,"));
    ASSERT_TRUE(columns.contains("4321 AS heat"));
    const KXFontEntryList odd = db().dataArrayBySqlStr(
        {QStringLiteral("SELECT %1 FROM fp_fonts WHERE fontid = ?").arg(columns), {101}});
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd.front().first()->heat, 4321);
    const KXFontEntryList plain = db().dataArrayBySqlStr(
        {QStringLiteral("SELECT %1 FROM fp_fonts WHERE fontid = ?").arg(KXCatalogueSql::recordColumns()),
         {101}});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain.front().first()->heat, 50);
}

namespace {

// A catalogue row with only its font id.
KXCatalogueRowRef storeRow(int fontid) {
    KXCatalogueRow::Values v;
    v.fontid = fontid;
    return KXCatalogueRowRef::adopt(KXCatalogueRow::create(std::move(v), {}));
}

}  // namespace

TEST(CatalogueRowStore, ReadsAroundAChangeNeitherTakeNorKeepRows) {
    KXCatalogueRowStore store;
    {
        KXCatalogueRowStore::Session s(store);
        s.confirm();
        s.keep(1, storeRow(1));
    }
    ASSERT_EQ(store.size(), 1);

    KXCatalogueRowStore::Session before(store);  // began before the change
    EXPECT_TRUE(before.find(1));
    store.beginChange();
    EXPECT_EQ(store.size(), 0);
    before.confirm();  // its statement stepped after the change began
    EXPECT_FALSE(before.find(1)) << "rows from before the change are not used";
    before.keep(2, storeRow(2));
    KXCatalogueRowStore::Session during(store);
    during.confirm();
    during.keep(3, storeRow(3));
    store.endChange();
    before.keep(4, storeRow(4));
    during.keep(5, storeRow(5));
    {
        KXCatalogueRowStore::Session after(store);
        after.confirm();
        after.keep(6, storeRow(6));
        EXPECT_FALSE(after.find(6)) << "a read's rows reach the store when it ends";
    }
    EXPECT_EQ(store.size(), 1);
}

TEST(CatalogueRowStore, ReadsEndingTheirSessionsSeparatelyAllKeepTheirRows) {
    KXCatalogueRowStore store;
    // Near and far ids, and a font both reads made: the first row kept stays.
    const KXCatalogueRowRef first = storeRow(7);
    auto b = std::make_unique<KXCatalogueRowStore::Session>(store);  // began before a's rows were kept
    b->confirm();
    {
        KXCatalogueRowStore::Session a(store);
        a.confirm();
        a.keep(7, first);
        a.keep(2000000000, storeRow(2000000000));
    }
    {
        KXCatalogueRowStore::Session reading(store);  // holds the table while b hands its rows over
        EXPECT_EQ(reading.find(7).get(), first.get());
        EXPECT_TRUE(reading.find(2000000000));
        EXPECT_FALSE(b->find(7)) << "b looks in the table as it was when it began";
        b->keep(7, storeRow(7));
        b->keep(3, storeRow(3));
        b.reset();
        EXPECT_FALSE(reading.find(3));
    }
    EXPECT_EQ(store.size(), 3);
    KXCatalogueRowStore::Session later(store);
    EXPECT_EQ(later.find(7).get(), first.get());
    EXPECT_TRUE(later.find(3));
    EXPECT_TRUE(later.find(2000000000));
    EXPECT_FALSE(later.find(4));
    EXPECT_FALSE(later.find(-1));
}

// A session making one answer after another hands each over as it is made,
// unless the file changed since it began.
TEST(CatalogueRowStore, ASessionHandsOverWhatItMadeSoFar) {
    KXCatalogueRowStore store;
    auto answer = [](const char* key) {
        return std::make_shared<KXCatalogueRowStore::KeptAnswer>(KXCatalogueRowStore::KeptAnswer{key, {}});
    };
    {
        KXCatalogueRowStore::Session making(store);
        making.keepReady(answer("k"));
        making.handOver();
        EXPECT_EQ(store.readyCount("k"), 1) << "handed over while the session goes on";
        making.keepReady(answer("k"));
        EXPECT_EQ(store.readyCount("k"), 1);
        making.handOver();
        EXPECT_EQ(store.readyCount("k"), 2);
    }
    EXPECT_EQ(store.readyCount("k"), 2) << "nothing handed over twice";

    KXCatalogueRowStore::Session before(store);
    before.keepReady(answer("k"));
    before.handOver();
    EXPECT_EQ(store.readyCount("k"), 3);
    store.beginChange();
    store.endChange();
    before.keepReady(answer("k"));
    before.handOver();
    EXPECT_EQ(store.readyCount("k"), 0) << "made of the file before the change";
}

TEST(CatalogueRowStore, AFontKeptAmongTheFarIdsStaysOneFontWhenTheTableGrows) {
    KXCatalogueRowStore store;
    const KXCatalogueRowRef far = storeRow(9000);  // far beyond the flat table of two rows
    {
        KXCatalogueRowStore::Session s(store);
        s.confirm();
        s.keep(9000, far);
        s.keep(-5, storeRow(-5));
    }
    {
        // Enough rows that 9000 would lie in the flat table now; a second row
        // of it, and an id twice in one read.
        KXCatalogueRowStore::Session s(store);
        s.confirm();
        for (int id = 1; id <= 3000; ++id) s.keep(id, storeRow(id));
        s.keep(9000, storeRow(9000));
        s.keep(17, storeRow(17));
    }
    EXPECT_EQ(store.size(), 3002);
    KXCatalogueRowStore::Session later(store);
    EXPECT_EQ(later.find(9000).get(), far.get()) << "the first row of a font stays";
    EXPECT_TRUE(later.find(-5));
    EXPECT_TRUE(later.find(1));
    EXPECT_TRUE(later.find(3000));
    EXPECT_FALSE(later.find(3001));
}

namespace {

// A catalogue file of count fonts, "Font 1" on, in fontid order.
QString catalogueOfNames(int count) {
    QVariantList fonts;
    for (int id = 1; id <= count; ++id)
        fonts << QVariantMap{{"fontid", id}, {"fontname", QStringLiteral("Font %1").arg(id)}};
    const QString path = testing_support::testHome() + "/names.sqlite";
    EXPECT_TRUE(testing_support::writeCatalogue(path, fonts));
    return path;
}

// The fontids of the catalogue file in table order, read with plain SQL.
QList<int> fontidsOfFile(const QString& path) {
    QList<int> ids;
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadOnly)) return ids;
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT fontid FROM fp_fonts ORDER BY rowid"));
    while (stmt.step() == SqliteStatement::Step::Row) ids << stmt.intValue(0);
    return ids;
}

// A names index of the fonts of the catalogue file, in table order, kept in a
// store of its own.
std::shared_ptr<KXCatalogueRowStore> storeOfNames(const QString& path) {
    auto store = std::make_shared<KXCatalogueRowStore>();
    auto names = std::make_shared<KXCatalogueNameIndex>();
    SqliteDatabase db;
    EXPECT_TRUE(db.open(path, SqliteDatabase::Mode::ReadOnly));
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT fontid, fontname FROM fp_fonts ORDER BY rowid"));
    while (stmt.step() == SqliteStatement::Step::Row) {
        KXCatalogueRow::Values v;
        v.fontid = stmt.intValue(0);
        std::array<QByteArrayView, KXCatalogueRow::TextCount> texts{};
        const QByteArray name = stmt.textValue(1).toUtf8();
        texts[KXCatalogueRow::FontName] = name;
        names->add(KXCatalogueRowRef::adopt(KXCatalogueRow::create(std::move(v), texts)));
    }
    names->finish();
    KXCatalogueRowStore::Session s(*store);
    s.confirm();
    s.keepNames(names);
    return store;
}

// A context whose recommendation, read by an answer made on the pool, is held
// there while the test holds it: that answer is under way meanwhile.
class HeldContext : public KXCatalogueMemoryContext {
  public:
    QString recommend_font() const override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            std::unique_lock lock(m_mutex);
            if (m_holding) {
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return !m_holding; });
            }
        }
        return KXCatalogueMemoryContext::recommend_font();
    }
    void hold() {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    bool held() const {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void letGo() {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_changed.notify_all();
    }

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_holding = false;
    mutable bool m_held = false;
};

}  // namespace

// The answer of every name of 50 names, asked for under a context that holds
// the pool's answer while the test holds it.
class EveryNameAhead : public ::testing::Test {
  protected:
    EveryNameAhead() {
        KXCatalogueContext::setCurrent(context);
        marks = KXCatalogueRead::MarkSets::take();
        key = KXCatalogueRead::everyNameKey(fold, marks);
        std::iota(every.begin(), every.end(), 0u);
    }
    ~EveryNameAhead() override {
        context->letGo();
        // The copies a press asks for may be made half a second later: made
        // now, under this test's context, not held by the next test's.
        EXPECT_TRUE(waitUntil([this] { return ahead.use_count() == 1; })) << "copies still asked for";
        QThreadPool::globalInstance()->waitForDone();
        KXCatalogueContext::setCurrent(nullptr);
    }
    // A press of a text every name holds.
    KXFontEntryList take() {
        return ahead->take(store, key, [this] {
            ++madeHere;
            return KXCatalogueRead::entriesOfNames(*store->names(), every, marks, fold);
        });
    }

    const QString catalogue = catalogueOfNames(50);
    const std::shared_ptr<KXCatalogueRowStore> store = storeOfNames(catalogue);
    const std::shared_ptr<HeldContext> context = std::make_shared<HeldContext>();
    const std::shared_ptr<KXCatalogueRead::EveryNameAhead> ahead =
        std::make_shared<KXCatalogueRead::EveryNameAhead>();
    const bool fold = KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState();
    KXCatalogueRead::MarkSets marks;
    QString key;
    std::vector<uint32_t> every = std::vector<uint32_t>(50);
    std::atomic<int> madeHere = 0;
};

TEST_F(EveryNameAhead, ATextEveryNameHoldsIsAnsweredByOneAnswerOfEveryNameAtATime) {
    // Every font of the file, each an entry of its own (none has a family), in table order.
    QList<QList<int>> plain;
    for (const int id : fontidsOfFile(catalogue)) plain << QList<int>{id};
    ASSERT_EQ(plain.size(), 50);

    ASSERT_TRUE(ahead->prepare(*store));
    EXPECT_FALSE(ahead->prepare(*store)) << "made already";
    const std::shared_ptr<const KXCatalogueRowStore::KeptAnswer> kept = store->ahead(key);
    ASSERT_TRUE(kept);
    // Pressed again and again, at once and once the next copy is made: the
    // one made at idle, given each time.
    const KXFontEntryList first = take();
    EXPECT_EQ(entryIds(first), plain);
    for (int again = 0; again < 4; ++again) {
        if (again % 2) QThreadPool::globalInstance()->waitForDone();
        const KXFontEntryList answer = take();
        EXPECT_EQ(entryIds(answer), plain) << again;
        // Records of its own: what a page does to one is not seen by another.
        EXPECT_NE(answer.front().first().get(), first.front().first().get()) << again;
    }
    EXPECT_EQ(madeHere, 0);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(store->ahead(key), kept) << "kept, not made again";
    EXPECT_FALSE(kept->entries.front().fonts.made(0)) << "the kept one makes no record";
}

TEST_F(EveryNameAhead, APressNeverWaitsForTheAnswerOfEveryNameBeingMade) {
    QList<QList<int>> plain;
    for (const int id : fontidsOfFile(catalogue)) plain << QList<int>{id};
    auto press = [this] { return entryIds(take()); };

    // None made at idle: the first press makes its own, and the pool one for
    // the next, held there while it is being made.
    context->hold();
    EXPECT_EQ(press(), plain);
    EXPECT_EQ(madeHere, 1);
    while (!context->held()) {
        QCoreApplication::processEvents();  // the pool is asked on a timer
        QThread::msleep(1);
    }

    // Typed again meanwhile: answered without it. (Should the press wait, it
    // is let go after a while so that the test ends.)
    std::future<QList<QList<int>>> typedAgain = std::async(std::launch::async, press);
    const bool answered = typedAgain.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the press waited for the answer being made on the pool";
    EXPECT_FALSE(store->ahead(key)) << "the one held was not done yet";
    context->letGo();
    EXPECT_EQ(typedAgain.get(), plain);
    EXPECT_EQ(madeHere, 2);

    // Once made, every press gets it. (The pool is asked on a timer: an empty
    // pool does not mean the copy was made. The answer is handed over before
    // the copies of it are made.)
    ASSERT_TRUE(testing_support::waitUntil([&] { return store->ahead(key) && store->readyCount(key) > 0; }));
    EXPECT_EQ(press(), plain);
    EXPECT_EQ(madeHere, 2);
}

// A copy a page let go of (the search page moved on to another text) is kept
// again for the next press, without a copy made, its records made afresh.
TEST_F(EveryNameAhead, AnAnswerLetGoOfIsKeptAgainForTheNextPress) {
    QList<QList<int>> plain;
    for (const int id : fontidsOfFile(catalogue)) plain << QList<int>{id};
    ASSERT_TRUE(ahead->prepare(*store));
    KXFontEntryList shown = take();
    ASSERT_EQ(entryIds(shown), plain);
    ASSERT_EQ(store->readyCount(key), 1);
    // The copies the pool makes next wait, held, so the one kept is the one let go of.
    context->hold();
    shown[0].fonts[0]->is_seleted = true;
    const KXFontEntry* const storage = shown.data();
    releaseFontEntryListInBackground(std::move(shown));
    ASSERT_TRUE(testing_support::waitUntil([&] { return store->readyCount(key) == 2; })) << "not kept again";

    const KXFontEntryList next = take();
    const KXFontEntryList again = take();
    EXPECT_TRUE(next.data() == storage || again.data() == storage) << "another copy made";
    for (const KXFontEntryList* answer : {&next, &again}) {
        EXPECT_EQ(entryIds(*answer), plain);
        EXPECT_FALSE((*answer)[0].fonts[0]->is_seleted) << "a record of the page that let it go";
    }
    EXPECT_EQ(madeHere, 0);

    // Once the file changed, one let go of is freed.
    context->letGo();
    KXFontEntryList old = take();
    store->beginChange();
    store->endChange();
    releaseFontEntryListInBackground(std::move(old));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(store->readyCount(key), 0);
}

// Typed, taken back, typed again, and a while later the same: the copy the
// page holds comes back when the next text replaces it, so none is made for
// it meanwhile, and it is kept again rather than freed beside the next press.
TEST_F(EveryNameAhead, TheCopyAPageHoldsIsCountedAsComingBack) {
    ASSERT_TRUE(ahead->prepare(*store));
    ASSERT_EQ(store->readyCount(key), 2);
    releaseFontEntryListInBackground(take());
    ASSERT_TRUE(waitUntil([&] { return store->readyCount(key) == 2; })) << "not kept again";
    KXFontEntryList shown = take();
    // The copies asked for after the first press have been made (the pool is
    // asked on a timer; the job holds the maker while it waits and runs).
    ASSERT_TRUE(waitUntil([&] { return ahead.use_count() == 1; }));
    EXPECT_EQ(store->readyCount(key), 1) << "a copy made for the one the page holds";

    const KXFontEntry* const storage = shown.data();
    releaseFontEntryListInBackground(std::move(shown));
    ASSERT_TRUE(waitUntil([&] { return store->readyCount(key) == 2; }));
    const KXFontEntryList next = take();
    const KXFontEntryList again = take();
    EXPECT_TRUE(next.data() == storage || again.data() == storage) << "the one let go of was freed";
    EXPECT_EQ(madeHere, 0);
}

// Run alone by the next test, in a program of its own: its tests end while the
// queue of a catalogue whose folder is gone runs a job, with more queued behind
// it and pool work that queues more still.
TEST(CatalogueAtExit, DISABLED_TheTestsEndWhileTheQueueWorks) {
    const QString installed = testing_support::installStandardCatalogue();
    ASSERT_FALSE(installed.isEmpty());
    auto folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath("catalogue.sqlite");
    ASSERT_TRUE(QFile::copy(installed, path));
    KXBaseDBManager& manager = KXBaseDBManager::managerForPath(path);  // lives until the process ends
    folder.reset();
    const std::shared_ptr<Dispatch::SerialQueue> queue = manager.myQueue();
    auto running = std::make_shared<QSemaphore>();
    queue->async([running] {
        running->release();
        QThread::msleep(300);
    });
    auto lookUp = [&manager](const char* said) {
        // Reads the gone file: it fails and logs.
        manager.countBySqlStr({"SELECT * FROM fp_fonts"});
        manager.updateDataWithdDatas({QVariantMap{{"fontid", 901}}}, [](bool) {});
        std::puts(said);
        std::fflush(stdout);
    };
    queue->async([lookUp] { lookUp("queued job ran"); });
    Dispatch::async(Dispatch::Priority::Low, [queue, lookUp] {
        QThread::msleep(100);
        queue->async([lookUp] { lookUp("job queued by pool work ran"); });
    });
    running->acquire();
}

TEST(CatalogueAtExit, WorkOfTheQueueAndThePoolEndsBeforeTheProcessDoes) {
    QProcess child;
    testing_support::startAlone(child, "CatalogueAtExit.DISABLED_TheTestsEndWhileTheQueueWorks");
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    testing_support::expectPassedAlone(child, 15000, &output);
    EXPECT_TRUE(output.contains("queued job ran")) << output.toStdString();
    EXPECT_TRUE(output.contains("job queued by pool work ran")) << output.toStdString();
    for (const char* fault : {"Sanitizer", "runtime error", "malloc", "double free"})
        EXPECT_FALSE(output.contains(fault)) << output.toStdString();
}

namespace {

// Run alone in a mount namespace of its own (see below): the catalogue, in
// its write-ahead-log mode and closed, on a small file system that is then
// full, then read-only, as at a start or a sign-in on such a disk. Each new
// manager reads every row; the log says once why the catalogue is read only;
// a write fails and says so; with room again the file is written as before.
TEST(KXCatalogueOnAFullDisk, DISABLED_ItIsReadAsItIsAndAWriteFails) {
    auto errors = std::make_shared<ErrorLines>();
    KXMLogManager::sharedInstance().addLogger(errors);
    const QString disk = testing_support::testHome() + "/disk";
    ASSERT_TRUE(QDir().mkpath(disk));
    const QByteArray native = QFile::encodeName(disk);
    ASSERT_EQ(testing_support::mountSmallDisk(disk, "4m"), QString());
    const QString path = disk + "/fonts.sqlite";
    ASSERT_TRUE(testing_support::writeCatalogue(path, testing_support::standardCatalogueFonts()));
    auto rowCount = [](KXBaseDBManager& db) {
        return db.countBySqlStr({QStringLiteral("SELECT fontid FROM fp_fonts"), {}});
    };
    qint64 rows = 0;
    {
        KXBaseDBManager db(path);  // takes the write-ahead log for good
        rows = rowCount(db);
        ASSERT_GT(rows, 0);
    }
    ASSERT_FALSE(QFileInfo::exists(path + "-shm"));
    ASSERT_EQ(testing_support::fillDisk(disk), QString());
    errors->take();
    const QVariantList renamed{QVariantMap{{"fontid", 101}, {"fontname", "改名"}}};
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        if (readOnly)
            ASSERT_EQ(::mount("tmpfs", native.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m"), 0)
                << std::strerror(errno);
        KXBaseDBManager db(path);
        EXPECT_EQ(rowCount(db), rows);
        EXPECT_EQ(rowCount(db), rows);
        std::optional<bool> written;
        db.updateDataWithdDatas(renamed, [&](bool ok) { written = ok; });
        ASSERT_TRUE(testing_support::waitUntil([&] { return written.has_value(); }));
        EXPECT_FALSE(*written) << "a failed write reported as done";
        const QStringList said = errors->take().filter("no room on the disk");
        if (!readOnly) EXPECT_EQ(said, QStringList{"catalogue read only, no room on the disk: " + disk});
    }
    ASSERT_EQ(::mount("tmpfs", native.constData(), "tmpfs", MS_REMOUNT, "size=4m"), 0)
        << std::strerror(errno);
    ASSERT_TRUE(QFile::remove(disk + "/filler"));
    KXBaseDBManager db(path);
    std::optional<bool> written;
    db.updateDataWithdDatas(renamed, [&](bool ok) { written = ok; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return written.has_value(); }));
    EXPECT_TRUE(*written);
    EXPECT_EQ(rowCount(db), rows);
    KXMLogManager::sharedInstance().removeLogger(errors);
}

TEST(KXCatalogueOnAFullDisk, ItIsReadAsItIsAndAWriteFails) {
    if (!testing_support::canMountInAChild())
        GTEST_SKIP() << "a file system is mounted for the test: root only";
    QProcess child;
    testing_support::startAloneWithOwnMounts(child,
                                             "KXCatalogueOnAFullDisk.DISABLED_ItIsReadAsItIsAndAWriteFails");
    testing_support::expectPassedAlone(child, 60000);
}

}  // namespace
