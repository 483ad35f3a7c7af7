// The SQLite wrapper: values in and out, failures reported, transactions
// that roll back unless committed.

#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Sqlite/SqliteTransaction.h"

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <thread>

namespace {
// The checks in here are EXPECT because gtest's ASSERT returns without a value and so cannot be
// used in a function that returns one.
SqliteDatabase openScratch() {
    SqliteDatabase db;
    // A file of the running test's own, made afresh: the rows of earlier tests and runs stay out.
    const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const QString path = KXPaths::ensureDir(KXPaths::dataDir()) + "/scratch-" + name + ".sqlite";
    QFile::remove(path);
    EXPECT_TRUE(db.open(path, SqliteDatabase::Mode::ReadWriteCreate));
    EXPECT_TRUE(db.exec("CREATE TABLE IF NOT EXISTS t (n INTEGER, s TEXT)"));
    return db;
}

// The first step moves onto the single result row; a column can be read only after it.
int count(SqliteDatabase& db) {
    SqliteStatement stmt = db.prepare("SELECT count(*) FROM t");
    EXPECT_EQ(stmt.step(), SqliteStatement::Step::Row);
    return stmt.intValue(0);
}
}  // namespace

TEST(Sqlite, ValuesRoundTripAndNullStaysDistinctFromEmpty) {
    SqliteDatabase db = openScratch();
    // Six values fill three rows: (7, text), (null, empty text) and (2^40, null). The last number
    // is 1099511627776, too large for 32 bits, so it is read back with int64Value.
    ASSERT_TRUE(db.run("INSERT INTO t VALUES (?, ?), (?, ?), (?, ?)",
                       {7, "青柳", QVariant(), "", qint64(1) << 40, QVariant()}));
    SqliteStatement stmt = db.prepare("SELECT n, s FROM t ORDER BY rowid");
    ASSERT_EQ(stmt.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(stmt.intValue(0), 7);
    EXPECT_EQ(stmt.textValue(1), "青柳");
    // The column was selected as "s": the lookup ignores case.
    EXPECT_EQ(stmt.columnIndex("S"), 1);
    ASSERT_EQ(stmt.step(), SqliteStatement::Step::Row);
    EXPECT_TRUE(stmt.isNull(0));
    EXPECT_TRUE(stmt.textValue(1).isEmpty());
    // An empty SQL text comes back as an empty QString that is not null; an SQL NULL, in the third
    // row, as a null one.
    EXPECT_FALSE(stmt.textValue(1).isNull());
    ASSERT_EQ(stmt.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(stmt.int64Value(0), qint64(1) << 40);
    EXPECT_TRUE(stmt.textValue(1).isNull());
    EXPECT_EQ(stmt.step(), SqliteStatement::Step::Done);
}

TEST(Sqlite, FailuresAreReportedNotThrown) {
    SqliteDatabase db = openScratch();
    EXPECT_FALSE(db.prepare("SELECT nope FROM t").isValid());
    EXPECT_TRUE(db.lastError().contains("nope")) << db.lastError().toStdString();
    SqliteStatement stmt = db.prepare("SELECT * FROM t WHERE n = ?");
    // The statement has one placeholder and gets two values.
    EXPECT_FALSE(stmt.bindAll({1, 2})) << "a wrong number of values is refused";
    EXPECT_FALSE(db.run("INSERT INTO missing VALUES (1)"));

    SqliteDatabase closed;
    // Opened without the create mode, so the missing file is an error and is not made.
    EXPECT_FALSE(closed.open(KXPaths::dataDir() + "/absent.sqlite"));
    EXPECT_FALSE(closed.prepare("SELECT 1").isValid());
}

TEST(Sqlite, TransactionsRollBackUnlessCommitted) {
    SqliteDatabase db = openScratch();
    {
        // The block ends without a commit, so the transaction's destructor undoes the insert and
        // the count is 0.
        SqliteTransaction transaction(db);
        ASSERT_TRUE(transaction.isActive());
        ASSERT_TRUE(db.run("INSERT INTO t VALUES (1, 'a')"));
    }
    EXPECT_EQ(count(db), 0);
    {
        SqliteTransaction transaction(db);
        ASSERT_TRUE(db.run("INSERT INTO t VALUES (2, 'b')"));
        EXPECT_TRUE(transaction.commit());
    }
    // Just the committed row: the one rolled back earlier has not returned.
    EXPECT_EQ(count(db), 1);
}

TEST(Sqlite, OpeningWaitsForAnotherConnectionThatIsWriting) {
    const QString path = KXPaths::ensureDir(KXPaths::cacheDir()) + "/busy.sqlite";
    QFile::remove(path);  // made by an earlier run
    SqliteDatabase writer;
    ASSERT_TRUE(writer.open(path, SqliteDatabase::Mode::ReadWriteCreate));
    ASSERT_TRUE(writer.exec("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(writer.exec("CREATE TABLE t (x INTEGER)"));
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        writer.exec("COMMIT");
    });
    // A second connection reads the schema while the first still holds its lock.
    SqliteDatabase reader;
    // The result is kept and checked after the join. Leaving the test earlier would destroy a
    // thread that is still joinable, which ends the program, and would take away the connection
    // that thread commits on.
    const bool opened = reader.open(path, SqliteDatabase::Mode::ReadWriteCreate);
    commit.join();
    EXPECT_TRUE(opened) << reader.lastError().toStdString();
}
