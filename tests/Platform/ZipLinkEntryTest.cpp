/*
 * Checks that ZipArchive reads Unix file modes from an archive, lists symbolic links as such and
 * refuses to extract them, while an ordinary entry beside them still extracts.
 */
#include "Platform/Zip/ZipArchive.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

TEST(ZipArchive, LinkEntriesAreListedAsLinksAndNeverExtracted) {
    QTemporaryDir dir;
    const QString zip = dir.filePath("links.zip");
    // The fourth field is the Unix mode in octal: 0120000 marks a symbolic link and 0100000 a
    // regular file, so masking 0100755 with 0777 leaves 0755.
    ASSERT_TRUE(testing_support::writeZip(
        zip,
        {{"bin/tool", "#!/bin/sh\n", {}, 0100755}, {"etc", "/etc", {}, 0120777}, {"plain.txt", "text"}}));
    ZipArchive archive;
    ASSERT_TRUE(archive.open(zip));
    const auto entries = archive.entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries[0].isSymlink);
    EXPECT_EQ(entries[0].unixMode & 0777, 0755u);
    EXPECT_TRUE(entries[1].isSymlink);
    EXPECT_EQ(entries[2].unixMode, 0u);  // not made on Unix

    QString error;
    EXPECT_FALSE(archive.extractTo(1, dir.filePath("out/etc"), {}, &error));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/etc")));
    EXPECT_TRUE(archive.extractTo(0, dir.filePath("out/bin/tool"), {}, &error)) << error.toStdString();
}
