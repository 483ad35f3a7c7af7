#include "Platform/Zip/ZipArchive.h"

#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace testing_support;

namespace {

QString archivePath(const QString& name) {
    return testHome() + "/zips/" + name;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ZipArchive, ListsEntriesAndExtractsThem) {
    const QString path = archivePath("plain.zip");
    ASSERT_TRUE(writeZip(
        path, {{"folder/a.ttf", "font bytes"}, {"folder/", {}}, {"b.txt", QByteArray(100000, 'x')}}));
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
    EXPECT_EQ(readAll(out), QByteArray(100000, 'x'));
    EXPECT_FALSE(zip.extractTo(1, testHome() + "/out/dir"));  // a folder entry is no file
}

TEST(ZipArchive, EntryNamesThatLeaveTheirFolderAreUnsafe) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"font.ttf", true},     {"a/b/font.ttf", true},   {"./font.ttf", true},  {"a..b.ttf", true},
        {"../font.ttf", false}, {"a/../../f.ttf", false}, {"/etc/f.ttf", false}, {"..", false},
        {"..\\f.ttf", false},   {"C:/f.ttf", false},      {"c:f.ttf", false},    {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ZipArchive::isSafeEntryName(c.name), c.safe) << c.name;
}

TEST(ZipArchive, UnsafeEntriesAreRefusedWhenExtracted) {
    const QString path = archivePath("hostile.zip");
    ASSERT_TRUE(writeZip(path, {{"../escape.ttf", "x"}}));
    ZipArchive zip;
    ASSERT_TRUE(zip.open(path));
    QString error;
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
    for (int i = 60; i < 80; ++i) bytes[i] = char(bytes[i] ^ 0x5a);  // inside the compressed data
    f.seek(0);
    f.write(bytes);
    f.close();

    ZipArchive zip;
    ASSERT_TRUE(zip.open(path));
    QString error;
    EXPECT_FALSE(zip.extractTo(0, testHome() + "/out/f.ttf", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(testHome() + "/out/f.ttf"));

    const QString notZip = archivePath("not.zip");
    QFile n(notZip);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write("this is no archive");
    n.close();
    EXPECT_FALSE(zip.open(notZip, &error));
    EXPECT_FALSE(zip.open(archivePath("missing.zip"), &error));
    EXPECT_TRUE(error.contains("does not exist"));
}

}  // namespace
