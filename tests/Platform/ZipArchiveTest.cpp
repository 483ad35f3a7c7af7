/*
 * Exercises listing, name checks, extraction and the size limits of ZipArchive on archives that
 * the tests write themselves. Each archive is written with writeZip, in some tests altered byte by
 * byte, then opened, and its entries are extracted by their index in the list. Refusals are
 * checked twice, by the error text and by the absence of an output file. The test home can outlive
 * a run and the setting overrides outlive a test, so stale output is removed or avoided and
 * overrides are reset.
 */
#include "Platform/Zip/ZipArchive.h"

#include "Platform/Config/AppConfig.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

using namespace testing_support;

namespace {

QString archivePath(const QString& name) {
    return testHome() + "/zips/" + name;
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes also fails
// when the file is missing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes that deflate hardly shrinks, as fonts and databases do not shrink a hundredfold.
QByteArray noise(int size) {
    QByteArray data(size, Qt::Uninitialized);
    // The seed must not be zero, since shifts and XORs would then yield zeros for ever. Being
    // fixed, it gives the same bytes in every run.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    return data;
}

TEST(ZipArchive, ListsEntriesAndExtractsThem) {
    const QString path = archivePath("plain.zip");
    const QByteArray b = noise(100000);
    ASSERT_TRUE(writeZip(path, {{"folder/a.ttf", "font bytes"}, {"folder/", {}}, {"b.txt", b}}));
    ZipArchive zip;
    ASSERT_TRUE(zip.open(path));
    const QList<ZipArchive::Entry> entries = zip.entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, "folder/a.ttf");
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_EQ(entries[2].size, 100000);

    const QString out = testHome() + "/out/deep/b.txt";
    ASSERT_TRUE(zip.extractTo(2, out));
    EXPECT_EQ(readAll(out), b);
    EXPECT_FALSE(zip.extractTo(1, testHome() + "/out/dir"));  // a folder entry is no file
}

TEST(ZipArchive, EntryNamesThatLeaveTheirFolderAreUnsafe) {
    // Dots count only as a whole path part, so a..b.ttf passes, while a/../../f.ttf goes into a,
    // back out, and then one folder too far. Backslashes and drive letters are refused on any
    // platform.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"font.ttf", true},     {"a/b/font.ttf", true},   {"./font.ttf", true},  {"a..b.ttf", true},
        {"../font.ttf", false}, {"a/../../f.ttf", false}, {"/etc/f.ttf", false}, {"..", false},
        {"..\\f.ttf", false},   {"C:/f.ttf", false},      {"c:f.ttf", false},    {"", false},
    };
    // This name cannot stand in the table below: as a C string it would end at the zero character
    // and be tested as plain f.ttf.
    EXPECT_FALSE(ZipArchive::isSafeEntryName(QString("f.ttf") + QChar(0) + "x"));
    for (const auto& c : cases) EXPECT_EQ(ZipArchive::isSafeEntryName(c.name), c.safe) << c.name;
}

TEST(ZipArchive, UnsafeEntriesAreRefusedWhenExtracted) {
    const QString path = archivePath("hostile.zip");
    ASSERT_TRUE(writeZip(path, {{"../escape.ttf", "x"}}));
    ZipArchive zip;
    ASSERT_TRUE(zip.open(path));
    QString error;
    // The refusal depends on the name stored in the archive, not on the destination: the path
    // asked for here is an ordinary one inside the test home.
    EXPECT_FALSE(zip.extractTo(0, testHome() + "/out/escape.ttf", {}, &error));
    EXPECT_TRUE(error.contains("refused"));
    EXPECT_FALSE(QFileInfo::exists(testHome() + "/out/escape.ttf"));
}

TEST(ZipArchive, PasswordProtectedEntries) {
    const QString path = archivePath("locked.zip");
    ASSERT_TRUE(writeZip(path, {{"f.ttf", QByteArray(5000, 'f'), "s3cret"}}));
    ZipArchive zip;
    ASSERT_TRUE(zip.open(path));
    EXPECT_TRUE(zip.entries().first().encrypted);
    const QString out = testHome() + "/out/f.ttf";
    QFile::remove(out);  // extracted by an earlier run

    QString error;
    EXPECT_FALSE(zip.extractTo(0, out, {}, &error));
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(zip.extractTo(0, out, "wrong", &error));
    EXPECT_FALSE(QFileInfo::exists(out)) << "no partial file";
    EXPECT_TRUE(zip.extractTo(0, out, "s3cret", &error)) << error.toStdString();
    EXPECT_EQ(readAll(out), QByteArray(5000, 'f'));
}

TEST(ZipArchive, DamagedDataAndNonArchivesFail) {
    const QString path = archivePath("damaged.zip");
    ASSERT_TRUE(writeZip(path, {{"f.ttf", QByteArray(20000, 'q') + QByteArray("tail")}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // XOR with a non-zero value changes every byte it touches, whatever was there. The file keeps
    // its length and still opens, so the damage shows only on extraction.
    for (int i = 60; i < 80; ++i) bytes[i] = char(bytes[i] ^ 0x5a);  // inside the compressed data
    f.seek(0);
    f.write(bytes);
    f.close();

    ZipArchive zip;
    ASSERT_TRUE(zip.open(path));
    QString error;
    // A path of its own: an earlier test of the process extracted to out/f.ttf.
    const QString out = testHome() + "/out/damaged/f.ttf";
    EXPECT_FALSE(zip.extractTo(0, out, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out));

    const QString notZip = archivePath("not.zip");
    QFile n(notZip);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write("this is no archive");
    n.close();
    EXPECT_FALSE(zip.open(notZip, &error));
    EXPECT_FALSE(zip.open(archivePath("missing.zip"), &error));
    EXPECT_TRUE(error.contains("does not exist"));
}

// Makes the archive declare another uncompressed size for its only entry, in
// the local header and in the central directory alike, as a hostile archive would.
bool declareSize(const QString& path, quint32 size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = f.readAll();
    const qsizetype local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    // The central signature must occur exactly once. A second match means another entry, or the
    // same four bytes by chance in the compressed data, and then the function gives up rather than
    // patch the wrong place.
    if (local != 0 || central < 0 || bytes.indexOf(QByteArray("PK\x01\x02", 4), central + 4) >= 0)
        return false;
    // In the zip format the uncompressed size, four little-endian bytes, lies 22 bytes into a
    // local header and 24 bytes into a central one.
    qToLittleEndian(size, bytes.data() + local + 22);
    qToLittleEndian(size, bytes.data() + central + 24);
    return f.seek(0) && f.write(bytes) == bytes.size();
}

// The files in dir, hidden ones (a half-written entry) included.
QStringList filesIn(const QString& dir) {
    // A folder that does not exist gives an empty list too, so callers need not care whether a
    // failed extraction created it.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

TEST(ZipArchive, AnEntryStopsAtItsDeclaredSize) {
    // Not compressible to nothing, so the real data are plainly longer than declared.
    QByteArray data;
    // The product stays within int: the last one is 199999 * 7919 = 1583792081, below 2147483647.
    // A longer loop or larger factor could overflow.
    for (int i = 0; i < 200000; ++i) data.append(char((i * 7919) >> 5));
    const struct {
        const char* what;
        QByteArray password;
    } cases[] = {{"plain", {}}, {"encrypted", "pw"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = archivePath(QString("short-%1.zip").arg(c.what));
        ASSERT_TRUE(writeZip(path, {{"f.ttf", data, c.password}}));
        ASSERT_TRUE(declareSize(path, 1000));
        ZipArchive zip;
        ASSERT_TRUE(zip.open(path));
        ASSERT_EQ(zip.entries().first().size, 1000);
        const QString outDir = testHome() + "/short-" + c.what;
        QString error;
        // Data running past the declared 1000 bytes must make the extraction fail; a file cut off
        // at 1000 bytes would not do.
        EXPECT_FALSE(zip.extractTo(0, outDir + "/f.ttf", c.password, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(filesIn(outDir), QStringList()) << "no partial file";
    }
}

TEST(ZipArchive, EntriesLargerThanTheLimitAreRefused) {
    const QString path = archivePath("zeros.zip");
    const QByteArray zeros(1 << 20, '\0');
    ASSERT_TRUE(writeZip(path, {{"small.ttf", QByteArray(10000, 's')}, {"zeros.ttf", zeros}}));
    ASSERT_LT(QFileInfo(path).size(), 16 * 1024);  // a thousandfold on unpacking
    const QString outDir = testHome() + "/limited";
    // The limit is 65536 bytes, so small.ttf with 10000 passes and zeros.ttf with 1048576 does
    // not.
    AppConfig::setOverride("zip_entry_max_bytes", 64 * 1024);
    ZipArchive zip;
    ASSERT_TRUE(zip.open(path));
    QString error;
    EXPECT_TRUE(zip.extractTo(0, outDir + "/small.ttf", {}, &error)) << error.toStdString();
    EXPECT_FALSE(zip.extractTo(1, outDir + "/zeros.ttf", {}, &error));
    EXPECT_TRUE(error.contains("zeros.ttf") && error.contains("limit")) << error.toStdString();
    EXPECT_EQ(filesIn(outDir), QStringList{"small.ttf"});
    // An invalid QVariant brings the default limit back. The total budget is a hundred times the
    // archive's size, so zeros.ttf would need an archive of at least 10486 bytes, and a mebibyte
    // of zeros deflates to far less.
    AppConfig::setOverride("zip_entry_max_bytes", QVariant());
    // Within the per-entry limit now, but a thousandfold is beyond the archive's budget.
    EXPECT_FALSE(zip.extractTo(1, outDir + "/zeros.ttf", {}, &error));
    EXPECT_TRUE(error.contains("zeros.ttf") && error.contains("unpack limit")) << error.toStdString();
    EXPECT_EQ(filesIn(outDir), QStringList{"small.ttf"});

    // An entry that claims gigabytes (what a zip64 bomb does) is refused before anything is written.
    const QString bomb = archivePath("claims.zip");
    ASSERT_TRUE(writeZip(bomb, {{"big.ttf", zeros}}));
    // The claim is 3 GiB against a real mebibyte. It fits the 32-bit size field but not a signed
    // 32-bit integer, so reading it as one would make it negative and slip under a limit.
    ASSERT_TRUE(declareSize(bomb, 0xC0000000u));
    ASSERT_TRUE(zip.open(bomb));
    EXPECT_FALSE(zip.extractTo(0, outDir + "/big.ttf", {}, &error));
    EXPECT_TRUE(error.contains("limit")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(outDir + "/big.ttf"));
}

TEST(ZipArchive, AllEntriesTogetherStayWithinAHundredfoldTheArchive) {
    // Twelve entries that each pass the per-entry limit and together far exceed the budget.
    QList<ZipEntrySpec> entries;
    for (int i = 0; i < 12; ++i)
        entries.append(ZipEntrySpec{QString("f%1.ttf").arg(i), QByteArray(2 << 20, char('a' + i))});
    const QString path = archivePath("many.zip");
    ASSERT_TRUE(writeZip(path, entries));
    const qint64 budget = ZipArchive::unpackBudget(QFileInfo(path).size());
    ASSERT_EQ(budget, QFileInfo(path).size() * 100);
    // The twelve entries unpack to 24 MiB, so the budget must be smaller for one to be refused. It
    // must also cover the first 2 MiB, which takes an archive of at least 20972 bytes.
    ASSERT_LT(budget, 24 << 20);
    ZipArchive zip;
    ASSERT_TRUE(zip.open(path));
    const QString outDir = testHome() + "/budget";
    QDir(outDir).removeRecursively();  // filled by an earlier run
    qint64 written = 0;
    int refused = -1;
    for (int i = 0; i < 12 && refused < 0; ++i) {
        QString error;
        if (zip.extractTo(i, outDir + QString("/f%1.ttf").arg(i), {}, &error)) {
            written += 2 << 20;
        } else {
            refused = i;
            EXPECT_TRUE(error.contains("unpack limit")) << error.toStdString();
        }
    }
    EXPECT_GT(refused, 0) << "the first entries fit, a later one does not";
    EXPECT_LE(written, budget);
    // Entries 0 to refused - 1 were written, one file each, so the index of the refused entry is
    // also the expected count. Files left in the folder from before would break this.
    EXPECT_EQ(filesIn(outDir).size(), refused) << "the refused entry left no file";
    // Opening it again starts another unpack, with a budget of its own.
    ASSERT_TRUE(zip.open(path));
    EXPECT_TRUE(zip.extractTo(0, outDir + "/again.ttf"));

    // The budget is capped at 1 GiB: 10 MiB gives 1000 MiB and stays below it, while 11 MiB would
    // give 1100 MiB and gets 1024.
    const struct {
        qint64 archive;
        qint64 budget;
    } cases[] = {
        {0, 0},
        {1000, 100000},
        {3 << 20, 300LL << 20},
        {10LL << 20, 1000LL << 20},
        {11LL << 20, 1LL << 30},
        {5LL << 30, 1LL << 30},
    };
    for (const auto& c : cases) EXPECT_EQ(ZipArchive::unpackBudget(c.archive), c.budget) << c.archive;
}

TEST(ZipArchive, ArchivesOfTooManyEntriesOrOverlongNamesDoNotOpen) {
    const QString many = archivePath("10001.zip");
    QList<ZipEntrySpec> entries;
    for (int i = 0; i < ZipArchive::kMaxEntries; ++i)
        entries.append(ZipEntrySpec{QString("e%1").arg(i), "x"});
    ASSERT_TRUE(writeZip(many, entries));
    ZipArchive zip;
    QString error;
    EXPECT_TRUE(zip.open(many, &error)) << "exactly the limit opens";
    entries.append(ZipEntrySpec{"one-more", "x"});
    ASSERT_TRUE(writeZip(many, entries));
    EXPECT_FALSE(zip.open(many, &error));
    EXPECT_TRUE(error.contains("more than 10000 entries")) << error.toStdString();
    // The same object listed 10000 entries a moment ago; a failed open must not leave them behind.
    EXPECT_TRUE(zip.entries().isEmpty());

    // Names are read with their length: one of 4096 bytes or more once overran the reading buffer.
    const struct {
        int length;
        bool opens;
    } cases[] = {{1024, true}, {1025, false}, {4095, false}, {4096, false}, {5000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The four characters of the suffix are part of the length, so 1024 means 1020 times n
        // plus .ttf. All are ASCII, which makes characters and bytes the same count.
        const QString name = QString(c.length - 4, 'n') + ".ttf";
        const QString path = archivePath(QString("name%1.zip").arg(c.length));
        ASSERT_TRUE(writeZip(path, {{name, "font"}}));
        EXPECT_EQ(zip.open(path, &error), c.opens) << error.toStdString();
        if (c.opens) {
            ASSERT_EQ(zip.entries().size(), 1);
            EXPECT_EQ(zip.entries().first().name, name);
        } else {
            EXPECT_TRUE(error.contains("longer than 1024 bytes")) << error.toStdString();
        }
    }
}

TEST(ZipArchive, TheLimitIsASetting) {
    EXPECT_EQ(ZipArchive::entryMaxBytes(), ZipArchive::kDefaultEntryMaxBytes);
    // Text that is no positive number falls back to the default. Zero therefore does not switch
    // the limit off, nor does it refuse every entry.
    for (const char* bad : {"", "many", "-5", "0"}) {
        AppConfig::setOverride("zip_entry_max_bytes", bad);
        EXPECT_EQ(ZipArchive::entryMaxBytes(), ZipArchive::kDefaultEntryMaxBytes) << bad;
    }
    AppConfig::setOverride("zip_entry_max_bytes", "1048576");
    EXPECT_EQ(ZipArchive::entryMaxBytes(), 1048576);
    AppConfig::setOverride("zip_entry_max_bytes", QVariant());
}

}  // namespace
