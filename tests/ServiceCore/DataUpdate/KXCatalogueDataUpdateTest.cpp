#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

using namespace StandinPackages;

namespace {

KXCatalogueDataUpdate& updater() {
    return KXCatalogueDataUpdate::shared();
}

// Only the identifier and the name vary between records; a test recognises its row by these two.
QVariantMap record(int fontid, const QString& name) {
    return {{"fontid", fontid}, {"fontname", name}, {"sort_name", name}, {"is_show", 1},
            {"codeid", 1},      {"tags", ",1,"},    {"heat", 7}};
}

// A catalogue with the standard rows plus the given ones, written to path.
QString catalogueWith(const QString& path, const QVariantList& extra = {}) {
    // The helpers that return a value use EXPECT, since ASSERT can only be used in functions
    // returning void.
    QVariantList fonts = testing_support::standardCatalogueFonts();
    fonts += extra;
    EXPECT_TRUE(testing_support::writeCatalogue(path, fonts));
    return path;
}

// A missing font gives a null string, so the tests use an empty name to mean that there is no such
// row.
QString fontName(KXBaseDBManager& db, int fontid) {
    const KXFontEntryList rows =
        db.dataArrayBySqlStr({QStringLiteral("SELECT * FROM fp_fonts WHERE fontid = ?"), {fontid}});
    return rows.empty() ? QString() : rows.front().first()->fontname;
}
qint64 rowCount(KXBaseDBManager& db) {
    return db.countBySqlStr({QStringLiteral("SELECT fontid FROM fp_fonts"), {}});
}

// One catalogue manager and the updater pointed at it, for one case.
struct Catalogue {
    // The folder is declared before the manager and is therefore destroyed after it: the database
    // is closed before its files are deleted.
    QTemporaryDir dir;
    std::unique_ptr<KXBaseDBManager> db;
    Catalogue() {
        db = std::make_unique<KXBaseDBManager>(catalogueWith(dir.filePath("fonts.sqlite")));
        // The updater keeps a plain pointer to a manager it does not own.
        updater().setDatabaseManager(db.get());
        // What an earlier case left pending would otherwise change which package the next check
        // chooses.
        global().setUpdateDataDic({});
        global().setPartialUpdate(false);
        KXCatalogueDataUpdate::writeConfigDataVersion(QStringLiteral("1"));
    }
    // The destructor body runs before the members are destroyed, so the updater lets go of the
    // manager while it is still alive.
    ~Catalogue() { updater().setDatabaseManager(nullptr); }
};

void answerBaseData(ScopedStandin& standin, const QVariant& payload) {
    // Answers scripted earlier are dropped first, so a second call within a test replaces the
    // reply instead of adding to it.
    standin->clearScripts();
    StandinReply reply;
    reply.data = payload;
    standin->scriptAnswer(QStringLiteral("getBaseData"), reply, StandinServer::Times::Always);
}

QVariantMap payload(int expire, const QString& version, const QString& url) {
    return {{"data_expire", expire},
            {"data_version", version},
            {"data_url", url},
            {"recommend_expire", 120},
            {"recommend_url", "http://127.0.0.1:9/recommend.json"}};
}

// True means that the check called back in time, not that an update was due or succeeded. Callers
// look at the database and the versions for that.
bool runCheck() {
    bool done = false;
    updater().setUPINITData([&] { done = true; });
    return waitUntil([&] { return done; });
}

// The optional keeps an answer of false apart from no answer yet, so the wait also ends on a
// failure. Without any answer the result is false as well.
bool applyPending() {
    std::optional<bool> outcome;
    updater().updateAppData([&](bool ok) { outcome = ok; });
    waitUntil([&] { return outcome.has_value(); });
    return outcome.value_or(false);
}

// What the download folder holds: packages and working folders.
QStringList downloadsLeft() {
    QStringList left;
    // Hidden entries and subfolders are included, so half-written files and leftovers inside a
    // working folder show up as well.
    QDirIterator it(KXPaths::downloadsDir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) left << QDir(KXPaths::downloadsDir()).relativeFilePath(it.next());
    left.removeAll(QStringLiteral("updataData"));  // the working folders' parent may stay
    return left;
}

// Expects a catalogue with the standard rows and both versions at 1 before the attempt. The
// Catalogue fixture sets only the version in config.plist; the caller has to set the one in the
// defaults.
void expectUnchanged(KXBaseDBManager& db, qint64 rows, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(rowCount(db), rows);
    EXPECT_EQ(fontName(db, 101), QStringLiteral("青柳隶书 常规"));
    EXPECT_EQ(KXCatalogueDataUpdate::configDataVersion(), QStringLiteral("1"));
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::dataVersion), QStringLiteral("1"));
    EXPECT_FALSE(global().updateDataDic().isEmpty()) << "the update must stay pending";
}

}  // namespace

TEST(KXCatalogueDataUpdate, DecisionTableChoosesWhetherAndWhichPackage) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    // One package serves both kinds: its list adds font 900, its database holds only font 950.
    QTemporaryDir dir;
    // A whole update leaves 950 as the only font, while an incremental one adds 900 to the
    // standard rows, so the rows alone tell which of the two was applied.
    const QString replacement = dir.filePath("whole.sqlite");
    ASSERT_TRUE(testing_support::writeCatalogue(replacement, {record(950, "whole")}));
    QFile whole(replacement);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString url = publish(standin.server(), "data/both.zip",
                                zipBytes({{"fonts.txt", Json::write(QVariantList{record(900, "partial")})},
                                          {"fonts.sqlite", whole.readAll()}}));

    enum Kind { None, Partial, Whole };
    // With data_expire 0 an update is due only for a newer version; with 1 or 2 it is due even for
    // an equal one. The value 1 selects the incremental package. For 0 and 2 the whole package is
    // taken, unless an incremental attempt failed earlier in the run: then the incremental one is
    // repeated. So 2 with an equal version gives Whole, but Partial after such a failure.
    const struct {
        int expire;
        bool newer;
        bool pendingPartial;  // a failed incremental attempt earlier in the run
        Kind expected;
    } cases[] = {
        {0, false, false, None},   {0, false, true, None},     {0, true, false, Whole},
        {0, true, true, Partial},  {1, false, false, Partial}, {1, false, true, Partial},
        {1, true, false, Partial}, {1, true, true, Partial},   {2, false, false, Whole},
        {2, false, true, Partial}, {2, true, false, Whole},    {2, true, true, Partial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "data_expire " << c.expire << (c.newer ? " newer" : " equal")
                                        << (c.pendingPartial ? " after a failed incremental attempt" : ""));
        Catalogue catalogue;
        global().setPartialUpdate(c.pendingPartial);
        // The service outlives the rows and keeps counting, so only the difference belongs to this
        // row.
        const int before = standin->downloadCount("data/both.zip");
        answerBaseData(standin, payload(c.expire, c.newer ? "2" : "1", url));
        ASSERT_TRUE(runCheck());
        KXBaseDBManager& db = *catalogue.db;
        // Font 950 is looked for first, since it can only come from the replaced database.
        const Kind got = !fontName(db, 950).isEmpty() ? Whole : !fontName(db, 900).isEmpty() ? Partial : None;
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(standin->downloadCount("data/both.zip") - before, c.expected == None ? 0 : 1);
        if (c.expected != None) {
            EXPECT_TRUE(global().updateDataDic().isEmpty());
            EXPECT_FALSE(global().isPartialUpdate());
            // An update applied for an equal version writes the same number again, so 1 stays 1.
            EXPECT_EQ(KXCatalogueDataUpdate::configDataVersion(), QString(c.newer ? "2" : "1"));
        }
    }
}

TEST(KXCatalogueDataUpdate, IncrementalPackageUpsertsRowsAndBumpsBothVersions) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    Catalogue catalogue;
    KXBaseDBManager& db = *catalogue.db;
    const qint64 rows = rowCount(db);
    // Font 101 is in the standard catalogue and 7001 is not: one record replaces a row and the
    // other adds one, hence one row more in total.
    const QString url = publish(standin.server(), "data/inc.zip",
                                dataPackage({record(101, "青柳隶书 新版"), record(7001, "新字体")}));
    answerBaseData(standin, payload(1, "5", url));
    ASSERT_TRUE(runCheck());

    EXPECT_EQ(fontName(db, 101), QStringLiteral("青柳隶书 新版"));  // replaced
    EXPECT_EQ(fontName(db, 7001), QStringLiteral("新字体"));        // added
    EXPECT_EQ(rowCount(db), rows + 1);
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::dataVersion), QStringLiteral("5"));
    EXPECT_EQ(KXCatalogueDataUpdate::configDataVersion(), QStringLiteral("5"));
    EXPECT_TRUE(global().updateDataDic().isEmpty());
    EXPECT_FALSE(global().isPartialUpdate());
    EXPECT_EQ(downloadsLeft(), QStringList()) << "the package and its working folder are gone";
    EXPECT_EQ(KXRefreshDataCore::sharedKXRefreshDataCore().recommend_expire(), 120);
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::recommend_url),
              QStringLiteral("http://127.0.0.1:9/recommend.json"));

    // The next check sends the new version.
    answerBaseData(standin, QVariantMap{});
    ASSERT_TRUE(runCheck());
    const auto sent = standin->lastRequest(QStringLiteral("getBaseData"));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->form.value("data_version").toString(), QStringLiteral("5"));
    // An answer without payload: nothing due, the recommendation address removed.
    EXPECT_FALSE(UserDefaults::standard().value(KXDefaultsKey::recommend_url).isValid());
    EXPECT_TRUE(global().updateDataDic().isEmpty());
}

TEST(KXCatalogueDataUpdate, EveryFailureKeepsOldDataAndLeavesTheUpdatePending) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    QTemporaryDir dir;
    const QString noTables = dir.filePath("empty.sqlite");
    {
        // Opening for writing creates a file of zero bytes, which SQLite accepts as a valid
        // database without tables.
        QFile f(noTables);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString garbageDb = dir.filePath("garbage.sqlite");
    {
        QFile f(garbageDb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Without the SQLite header these bytes are no database at all, unlike the empty file
        // above.
        f.write(QByteArray(8192, 'x'));
    }
    // The right tables without the columns; one column gone from each of two
    // tables; every column but no font.
    const QString noColumns = dir.filePath("nocolumns.sqlite");
    const QString lacksColumns = dir.filePath("lacks.sqlite");
    const QString noFonts = dir.filePath("nofonts.sqlite");
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(noColumns, SqliteDatabase::Mode::ReadWriteCreate));
        for (const char* sql : {"CREATE TABLE fp_fonts (x)", "CREATE TABLE fp_keyword (x)",
                                "CREATE TABLE fp_vip_rule (x)", "INSERT INTO fp_fonts VALUES (1)"})
            ASSERT_TRUE(db.exec(QString::fromLatin1(sql)));
        // A complete catalogue is written first and then loses two columns, so nothing else about
        // it can be the cause of the refusal.
        catalogueWith(lacksColumns);
        ASSERT_TRUE(db.open(lacksColumns));
        ASSERT_TRUE(db.exec("ALTER TABLE fp_fonts DROP COLUMN is_3d"));
        ASSERT_TRUE(db.exec("ALTER TABLE fp_vip_rule DROP COLUMN content"));
        // All tables and columns are there but no rows: a catalogue that is correct in form and
        // would still leave the user without fonts.
        ASSERT_TRUE(testing_support::writeCatalogue(noFonts, {}));
    }
    // A valid record first: the bad one must take it back with it.
    auto withId = [](const QVariant& fontid) {
        // The identifiers tried are ones a loose conversion would accept: true becomes 1, 7002.5
        // becomes a whole number, and 1 shifted left by 32 is 4294967296, whose low 32 bits are 0.
        QVariantMap bad = record(7002, "bad id");
        bad.insert("fontid", fontid);
        return dataPackage({record(7001, "ok"), bad});
    };
    const struct {
        const char* what;
        bool partial;
        QByteArray package;  // empty: nothing published, the download fails
    } cases[] = {
        {"download fails", true, {}},
        {"download fails (whole)", false, {}},
        {"damaged zip", true, QByteArray("PK\x03\x04 not really a zip")},
        {"no fonts.txt", true, zipBytes({{"other.txt", "[]"}})},
        {"fonts.txt is not JSON", true, zipBytes({{"fonts.txt", "[{\"fontid\": 1,"}})},
        {"fonts.txt is no list", true, zipBytes({{"fonts.txt", "{\"fontid\": 900}"}})},
        {"a record the database refuses", true,
         dataPackage({record(7001, "ok"), QVariantMap{{"fontname", "no id"}}})},
        {"whole package without database", false, zipBytes({{"readme.txt", "x"}})},
        {"whole package with a damaged database", false, wholePackage(garbageDb)},
        {"whole package without the tables", false, wholePackage(noTables)},
        {"whole package whose tables have none of the columns", false, wholePackage(noColumns)},
        {"whole package lacking a column of fp_fonts and of fp_vip_rule", false, wholePackage(lacksColumns)},
        {"whole package without fonts", false, wholePackage(noFonts)},
        {"font id 0", true, withId(0)},
        {"negative font id", true, withId(-4)},
        {"font id true", true, withId(true)},
        {"fractional font id", true, withId(7002.5)},
        {"font id text that is no number", true, withId("7002abc")},
        {"font id beyond the integer range", true, withId(qint64(1) << 32)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Catalogue catalogue;
        const qint64 rows = rowCount(*catalogue.db);
        // Each case gets its own address. A package that stayed on disk after a failure is used
        // again for the same address, so a shared one could feed a case the package of an earlier
        // one.
        const QString name = QStringLiteral("data/fail%1.zip").arg(n++);
        const QString url =
            c.package.isEmpty() ? standin->downloadUrl(name) : publish(standin.server(), name, c.package);
        global().setPartialUpdate(c.partial);
        // The pending update is set by hand, which skips the decision and lets each row name the
        // kind of package it wants.
        global().setUpdateDataDic({{"data_version", "2"}, {"dataUrl", url}});
        UserDefaults::standard().setValue(KXDefaultsKey::dataVersion, "1");
        EXPECT_FALSE(applyPending());
        // In the cases with a good record before the bad one, the unchanged row count shows that
        // font 7001 was rolled back too.
        expectUnchanged(*catalogue.db, rows, c.what);
        // The kind has to survive the failure, because the next attempt chooses its package by it.
        EXPECT_EQ(global().isPartialUpdate(), c.partial);
        // A hidden file beside the catalogue must not remain after a failed replacement.
        EXPECT_FALSE(QFileInfo::exists(catalogue.dir.filePath(".fonts.sqlite.new")));
    }
}

TEST(KXCatalogueDataUpdate, WholePackageSwapsTheDatabaseWhileAReaderRuns) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    Catalogue catalogue;
    KXBaseDBManager& db = *catalogue.db;
    // The reader tells the two catalogues apart by row count alone: the standard count before the
    // swap and exactly 1 after it. Any other number, including that of a failed query, counts as
    // bad.
    const qint64 oldRows = rowCount(db);
    QTemporaryDir dir;
    const QString replacement = dir.filePath("new.sqlite");
    ASSERT_TRUE(testing_support::writeCatalogue(replacement, {record(950, "整库")}));
    // Metadata first and the database in a folder: found by name.
    const QString url =
        publish(standin.server(), "data/whole.zip", wholePackage(replacement, QStringLiteral("pack")));

    std::atomic<bool> stop{false};
    std::atomic<int> sawOld{0}, sawNew{0}, bad{0};
    // The reader goes through the same manager that the swap works on, so the manager has to keep
    // queries and the exchange of the file apart by itself.
    std::thread reader([&] {
        while (!stop) {
            const qint64 n = rowCount(db);
            if (n == oldRows)
                ++sawOld;
            else if (n == 1)
                ++sawNew;
            else
                ++bad;
        }
    });
    // The reader runs before the swap starts and is still reading when it ends.
    const bool readingBefore = waitUntil([&] { return sawOld > 0; });
    // The main thread runs the whole update here while the reader keeps querying without a pause.
    answerBaseData(standin, payload(2, "3", url));
    // The results are kept and asserted only after the join. An ASSERT that returned earlier would
    // destroy a thread that can still be joined, which ends the process.
    const bool checked = runCheck();
    const bool readingAfter = waitUntil([&] { return sawNew > 0; });
    stop = true;
    reader.join();
    ASSERT_TRUE(checked);
    ASSERT_TRUE(readingBefore && readingAfter) << "the reads did not span the swap";
    EXPECT_EQ(bad, 0) << "a reader saw a broken catalogue";
    EXPECT_EQ(rowCount(db), 1);
    EXPECT_EQ(fontName(db, 950), QStringLiteral("整库"));
    // Holds when the write-ahead log is absent or empty. Pages logged for the old file must not
    // stay beside the new one.
    EXPECT_FALSE(QFileInfo::exists(db.path() + "-wal") && QFileInfo(db.path() + "-wal").size() > 0);
    EXPECT_EQ(KXCatalogueDataUpdate::configDataVersion(), QStringLiteral("3"));
    EXPECT_TRUE(global().updateDataDic().isEmpty());
    // The catalogue still takes writes after the swap.
    bool written = false;
    // The flag is read right after the call without a wait, so the callback has to come before
    // updateDataWithdDatas returns.
    db.updateDataWithdDatas({record(951, "after")}, [&](bool ok) { written = ok; });
    EXPECT_TRUE(written);
}

TEST(KXCatalogueDataUpdate, HostilePackageWritesNothingOutsideItsFolder) {
    QTemporaryDir outside;
    const QString absolute = outside.filePath("absolute.txt");
    QTemporaryDir dir;
    const QString work = dir.filePath("work/1700000000");
    const QString zip = dir.filePath("hostile.zip");
    // The third value is the Unix file mode. 0120777 marks a symbolic link, and the entry's
    // content is then the link's target.
    const QList<PackageFile> entries[] = {
        {{"../escape.txt", "x"}, {"fonts.txt", "[]"}},
        {{absolute, "x"}, {"fonts.txt", "[]"}},
        {{"link", "/tmp", 0120777}, {"fonts.txt", "[]"}},
        {{"fonts.sqlite", "/etc/passwd", 0120777}},
    };
    for (const auto& files : entries) {
        SCOPED_TRACE(files.front().name.toStdString());
        Catalogue catalogue;
        QFile out(zip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(zipBytes(files));
        // Closed before use, so that the buffered bytes are in the file when the updater opens it
        // by path.
        out.close();
        QString why;
        // Both ways of applying get the same package. Only the last one has an entry named
        // fonts.sqlite, and that is a link; the first three have no database for the whole update
        // to find.
        EXPECT_FALSE(KXCatalogueDataUpdate::applyIncrementalPackage(zip, work, *catalogue.db, &why));
        EXPECT_FALSE(KXCatalogueDataUpdate::applyWholePackage(zip, *catalogue.db, &why));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("work/escape.txt")));
        EXPECT_FALSE(QFileInfo::exists(absolute));
        // The link itself must not appear, since a later entry written through it would leave the
        // folder.
        EXPECT_FALSE(QFileInfo(work + "/link").isSymLink());
        EXPECT_EQ(fontName(*catalogue.db, 101), QStringLiteral("青柳隶书 常规"));
    }
}

TEST(KXCatalogueDataUpdate, OnlyTheListIsTakenOutOfAnIncrementalPackage) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    Catalogue catalogue;
    // Beside the list, an entry whose data are damaged: never unpacked, it cannot fail the update.
    QByteArray padding(64 * 1024, Qt::Uninitialized);
    // The largest product is 65535 * 7919 = 518971665, which fits a 32-bit int. The shift mixes
    // the bytes enough for the entry to stay well longer than the stretch damaged below.
    for (int i = 0; i < padding.size(); ++i) padding[i] = char((i * 7919) >> 3);
    QByteArray package = zipBytes(
        {{"fonts.txt", Json::write(QVariantList{record(7001, "新字体")})}, {"padding.bin", padding}});
    // The search starts at 4 to pass the signature of the first entry at offset 0, so it finds the
    // local header of padding.bin.
    const qsizetype second = package.indexOf(QByteArray("PK\x03\x04", 4), 4);
    ASSERT_GT(second, 0);
    // The header takes 30 bytes and the name 11, so offset 200 is well inside the entry's data and
    // the archive's structure stays intact. XOR with a value other than zero changes each of the
    // 60 bytes.
    for (qsizetype i = second + 200; i < second + 260; ++i) package[i] = char(package[i] ^ 0x5a);
    const QString url = publish(standin.server(), "data/padded.zip", package);
    global().setPartialUpdate(true);
    global().setUpdateDataDic({{"data_version", "2"}, {"dataUrl", url}});
    EXPECT_TRUE(applyPending());
    EXPECT_EQ(fontName(*catalogue.db, 7001), QStringLiteral("新字体"));
    EXPECT_EQ(KXCatalogueDataUpdate::configDataVersion(), QStringLiteral("2"));
    EXPECT_EQ(downloadsLeft(), QStringList());
}

TEST(KXCatalogueDataUpdate, AnAddressAlreadyBeingFetchedFailsTheAttemptInsteadOfWedgingTheUpdate) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    Catalogue catalogue;
    const QString url = publish(standin.server(), "data/claimed.zip", dataPackage({record(7001, "新字体")}));
    global().setPartialUpdate(true);
    global().setUpdateDataDic({{"data_version", "2"}, {"dataUrl", url}});
    // Registering the address claims it as a running download does, so the updater cannot start
    // its own.
    ASSERT_TRUE(global().registerDownLoadTask(url));  // someone else fetches it now
    EXPECT_FALSE(applyPending());
    global().removeDownLoadTask(url);
    // A missing answer would have given false above as well, so it is this second attempt that
    // shows the updater was not left busy.
    EXPECT_TRUE(applyPending()) << "the next attempt runs";
    EXPECT_EQ(fontName(*catalogue.db, 7001), QStringLiteral("新字体"));
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::dataVersion), QStringLiteral("2"));
}

TEST(KXCatalogueDataUpdate, AVersionThatCannotBeRecordedFailsAndTheRetryUsesThePackageOnDisk) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    Catalogue catalogue;
    const QString url = publish(standin.server(), "data/retry.zip", dataPackage({record(7001, "新字体")}));
    global().setPartialUpdate(true);
    global().setUpdateDataDic({{"data_version", "2"}, {"dataUrl", url}});
    UserDefaults::standard().setValue(KXDefaultsKey::dataVersion, "1");
    // config.plist cannot be written: a file stands where its folder should be.
    ASSERT_TRUE(QDir(KXPaths::dataDir()).removeRecursively());
    {
        QFile blocker(KXPaths::dataDir());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(applyPending());
    // The defaults must not run ahead of config.plist. Were version 2 stored here, the two records
    // would disagree although the update still counts as pending.
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::dataVersion), QStringLiteral("1"));
    EXPECT_FALSE(global().updateDataDic().isEmpty()) << "the update must stay pending";
    // The folder holds exactly one entry, the downloaded package under the name that
    // KXDownloadFolder derives from its address.
    EXPECT_EQ(downloadsLeft(), QStringList{QFileInfo(KXDownloadFolder::fileForUrl(url)).fileName()})
        << "the package stays for the retry, its working folder goes";

    // With the blocking file gone, writing version 1 brings config.plist back, so the retry starts
    // from the same state as the first attempt.
    ASSERT_TRUE(QFile::remove(KXPaths::dataDir()));
    ASSERT_TRUE(KXCatalogueDataUpdate::writeConfigDataVersion(QStringLiteral("1")));
    EXPECT_TRUE(applyPending());
    // One download for both attempts: the second took the package that the first had left on disk.
    EXPECT_EQ(standin->downloadCount("data/retry.zip"), 1) << "no second download of the package on disk";
    EXPECT_EQ(KXCatalogueDataUpdate::configDataVersion(), QStringLiteral("2"));
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::dataVersion), QStringLiteral("2"));
    EXPECT_TRUE(global().updateDataDic().isEmpty());
    EXPECT_EQ(fontName(*catalogue.db, 7001), QStringLiteral("新字体"));
    EXPECT_EQ(downloadsLeft(), QStringList());
}

TEST(KXCatalogueDataUpdate, APackageAddressNamedLikeAFileOfTheProgramLeavesThatFileAlone) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    // The files carry a short marker text instead of valid contents, so any write to them shows.
    // The real catalogue path can be among them because the Catalogue fixture keeps its database
    // in a temporary folder.
    const QStringList ownFiles = {KXPaths::fontsDownloadDir() + "/fontsPlist.plist",
                                  KXPaths::fontsDownloadDir() + "/localfonts.sqlite",
                                  KXPaths::fontsDownloadDir() + "/tempFonts.plist", KXPaths::catalogueFile()};
    for (const QString& file : ownFiles) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    int version = 2;
    // The name config.plist is tried too but is not among the guarded files, since each successful
    // update writes its version there; the version check below covers it.
    for (const QString& name : QStringList{"fontsPlist.plist", "localfonts.sqlite", "tempFonts.plist",
                                           "fonts.sqlite", "config.plist"}) {
        SCOPED_TRACE(name.toStdString());
        Catalogue catalogue;
        // The file name doubles as the font name, so each pass proves that its own package was
        // applied.
        const QString url = publish(standin.server(), name, dataPackage({record(7001, name)}));
        global().setPartialUpdate(true);
        global().setUpdateDataDic({{"data_version", QString::number(version)}, {"dataUrl", url}});
        EXPECT_TRUE(applyPending());
        EXPECT_EQ(fontName(*catalogue.db, 7001), name);
        // The comparison uses the current number and raises it afterwards, so the five packages
        // carry versions 2 to 6.
        EXPECT_EQ(KXCatalogueDataUpdate::configDataVersion(), QString::number(version++));
        for (const QString& own : ownFiles) {
            QFile f(own);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == "kept") << own.toStdString();
        }
    }
}

namespace {

// Run alone in a mount namespace of its own (see below): the catalogue and
// the working folder on a small file system, full, then read-only. A package
// that cannot be unpacked there says the disk has no room and where, is kept
// for the next attempt (the package is not at fault), and the catalogue
// stays as it was.
TEST(KXCatalogueDataUpdateOnAFullDisk, DISABLED_TheCatalogueAndThePackageStay) {
    // The packages are kept off the small disk, so filling it or making it read-only does not
    // affect reading them.
    QTemporaryDir outside;
    const QString disk = testing_support::testHome() + "/disk";
    ASSERT_TRUE(QDir().mkpath(disk));
    const QByteArray native = QFile::encodeName(disk);
    // The limit of 4 MiB leaves room for the catalogue and lets the filler use up the rest
    // quickly.
    ASSERT_EQ(::mount("tmpfs", native.constData(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
    auto db = std::make_unique<KXBaseDBManager>(catalogueWith(disk + "/fonts.sqlite"));
    const qint64 rows = rowCount(*db);
    const QString incremental = outside.filePath("incremental.zip");
    const QString whole = outside.filePath("whole.zip");
    for (const auto& [path, bytes] :
         {std::pair{incremental, dataPackage({record(7001, "新字体")})},
          std::pair{whole,
                    wholePackage(catalogueWith(outside.filePath("new.sqlite"), {record(7001, "新字体")}))}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    {
        QFile filler(disk + "/filler");
        // Unbuffered, so that each write reaches the file system and reports at once that the disk
        // is full. With blocks of 4096 bytes the loop ends after 1024 rounds at the latest.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) > 0) {
        }
    }
    // The full pass has to come first, since the second one makes the disk read-only with the
    // filler still on it.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        if (readOnly)
            ASSERT_EQ(::mount("tmpfs", native.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m"), 0)
                << std::strerror(errno);
        QString why;
        // Starts as false and must stay so: a full disk says nothing against the package, which
        // can be tried again.
        bool unusable = false;
        if (!readOnly) {  // a read-only disk takes no working folder: that is said first
            EXPECT_FALSE(KXCatalogueDataUpdate::applyIncrementalPackage(incremental, disk + "/work/1", *db,
                                                                        &why, &unusable));
            // An incremental package needs room in its working folder, so the message names that
            // folder. A whole package needs it beside the catalogue, and the message further down
            // names the catalogue's folder.
            EXPECT_EQ(why, "no room on the disk: " + disk + "/work/1");
            EXPECT_FALSE(unusable);
        }
        why.clear();
        EXPECT_FALSE(KXCatalogueDataUpdate::applyWholePackage(whole, *db, &why, &unusable));
        EXPECT_EQ(why, "no room on the disk: " + disk);
        EXPECT_FALSE(unusable);
        // Hidden files are listed so that a temporary copy with a leading dot would be found.
        // Folders are not, and QDir sorts by name, which puts filler first.
        QStringList left = QDir(disk).entryList(QDir::Files | QDir::Hidden);
        left.removeAll("fonts.sqlite-wal");  // the catalogue's own, as it reads
        left.removeAll("fonts.sqlite-shm");
        EXPECT_EQ(left, (QStringList{"filler", "fonts.sqlite"})) << "nothing half-written stays";
    }
    // With room again, the catalogue reads as it did.
    ASSERT_EQ(::mount("tmpfs", native.constData(), "tmpfs", MS_REMOUNT, "size=4m"), 0)
        << std::strerror(errno);
    ASSERT_TRUE(QFile::remove(disk + "/filler"));
    // The same manager has stayed open through both remounts, so this also shows that its
    // connection still works.
    EXPECT_EQ(rowCount(*db), rows);
    EXPECT_EQ(fontName(*db, 101), QStringLiteral("青柳隶书 常规"));
    EXPECT_EQ(fontName(*db, 7001), QString());
}

TEST(KXCatalogueDataUpdateOnAFullDisk, TheCatalogueAndThePackageStay) {
    // The test above is named DISABLED_ so that a normal run passes over it: it mounts over a
    // folder and needs a process and mount namespace of its own. This one starts it by its full
    // name in a child process and takes over its result.
    if (!testing_support::canMountInAChild())
        GTEST_SKIP() << "a file system is mounted for the test: root only";
    QProcess child;
    testing_support::startAloneWithOwnMounts(
        child, "KXCatalogueDataUpdateOnAFullDisk.DISABLED_TheCatalogueAndThePackageStay");
    testing_support::expectPassedAlone(child, 60000);
}

}  // namespace
