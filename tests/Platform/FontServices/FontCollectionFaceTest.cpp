/*
 * Checks the extraction of one face from a font collection as a standalone font, and the refusals
 * when that can't be done. The first test takes faces of a fixture, writes each to a temporary
 * file and opens it beside its original. The later tests work on bytes in memory: a fixture
 * damaged in chosen places, then collections built by hand whose table directories repeat, overlap
 * or fit. A refusal is an empty optional, with the reason in the error string when one is passed.
 */
#include "Platform/FontServices/FontCollectionFace.h"
#include "Platform/FontServices/FontFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using testing_support::fixture;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FontCollectionFace, EachFaceBecomesAFontOfItsOwn) {
    const QString collection = fixture("fonts/collection.ttc");
    EXPECT_TRUE(FontCollectionFace::isCollection(collection));
    EXPECT_FALSE(FontCollectionFace::isCollection(fixture("fonts/zh-en.ttf")));
    QTemporaryDir folder;
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const std::optional<QByteArray> face = FontCollectionFace::extract(collection, index);
        ASSERT_TRUE(face);
        // The loop below reads whole four-byte words, so the length has to divide by four.
        EXPECT_EQ(face->size() % 4, 0);
        // A single font's whole-file checksum, as its head table's adjustment makes it.
        quint32 sum = 0;
        // The unsigned sum wraps at 32 bits, as the font format's checksum does.
        for (qsizetype i = 0; i < face->size(); i += 4) sum += qFromBigEndian<quint32>(face->constData() + i);
        EXPECT_EQ(sum, 0xB1B0AFBAu);

        const QString path = folder.filePath(QString("face%1.ttf").arg(index));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*face);
        // Closing flushes the bytes to disk before the file is opened again by its path.
        out.close();
        const auto single = FontFile::open(path);
        const auto original = FontFile::open(collection, index);
        ASSERT_TRUE(single);
        ASSERT_TRUE(original);
        EXPECT_EQ(single->faceCount(), 1);
        EXPECT_EQ(single->postScriptName(), original->postScriptName());
        EXPECT_EQ(single->nameTable(), original->nameTable());
        EXPECT_EQ(single->glyphCount(), original->glyphCount());
    }
}

TEST(FontCollectionFace, NothingForAMissingFaceOrTablesOutsideTheFile) {
    const QByteArray collection = readAll(fixture("fonts/collection.ttc"));
    // An unreadable fixture comes back from readAll as an empty array, which would be refused for
    // that alone; the write at byte 16 also needs real bytes.
    ASSERT_FALSE(collection.isEmpty());
    QByteArray farFace = collection;
    // The header takes 12 bytes and the first face's offset four more, so the second offset sits
    // at byte 16. It now points just past the last byte.
    qToBigEndian<quint32>(quint32(collection.size()), farFace.data() + 16);  // the second face's offset
    const struct {
        const char* name;
        QByteArray bytes;
        int index;
    } cases[] = {
        {"a third face", collection, 2},
        {"a negative index", collection, -1},
        {"a single font", readAll(fixture("fonts/zh-en.ttf")), 0},
        {"cut inside the tables", collection.left(collection.size() - 8), 1},
        {"a face past the end", farFace, 1},
        {"the header alone", collection.left(12), 0},
        {"empty", QByteArray(), 0},
    };
    for (const auto& c : cases) EXPECT_FALSE(FontCollectionFace::extractFrom(c.bytes, c.index)) << c.name;
    // Only the second offset was changed, so the first face still comes out of the same bytes.
    EXPECT_TRUE(FontCollectionFace::extractFrom(farFace, 0));
}

// A hostile collection: one face whose table directory names the same bytes
// again and again, or tables that overlap. The copy would be that many times
// the file; it is refused, saying why.
QByteArray collectionOfOneFace(const QList<std::pair<quint32, quint32>>& tables, qsizetype extra) {
    // The face starts after the 12-byte header and its single offset, at 16. Its directory is 12
    // bytes plus 16 for each table: with two tables that is 44, so table data can start at byte
    // 60.
    const qsizetype face = 16, directory = 12 + 16 * tables.size();
    QByteArray file(face + directory + extra, '\x5a');
    auto put16 = [&](qsizetype at, quint16 v) { qToBigEndian<quint16>(v, file.data() + at); };
    auto put32 = [&](qsizetype at, quint32 v) { qToBigEndian<quint32>(v, file.data() + at); };
    // Four bytes replace four, so the positions worked out above still hold.
    file.replace(0, 4, "ttcf");
    put32(4, 0x00010000);
    put32(8, 1);
    put32(12, face);
    put32(face, 0x00010000);
    put16(face + 4, quint16(tables.size()));
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const qsizetype at = face + 12 + 16 * i;
        put32(at, 0x676C7966);  // 'glyf'
        put32(at + 4, 0);
        put32(at + 8, tables[i].first);
        put32(at + 12, tables[i].second);
    }
    return file;
}

TEST(FontCollectionFace, TablesNamedOverAndOverAreRefusedNotCopied) {
    constexpr int repeats = 1024;
    // This is the file's full length, 17436 bytes. Each entry names all of it from byte 0, so each
    // lies within the file on its own, yet 1024 copies would come to 17854464 bytes.
    const qsizetype size = 16 + 12 + 16 * repeats + 1024;
    const QList<std::pair<quint32, quint32>> repeated(repeats, {0u, quint32(size)});
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"one table named 1024 times", collectionOfOneFace(repeated, 1024)},
        {"tables that overlap", collectionOfOneFace({{0u, 60000u}, {4u, 59996u}, {8u, 59992u}}, 60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(FontCollectionFace::extractFrom(c.bytes, 0, &error));
        EXPECT_TRUE(error.contains("repeated or overlapping")) << error.toStdString();

        QTemporaryDir folder;
        const QString path = folder.filePath("hostile.ttc");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        // Cleared so that the message checked next can only come from the call that takes a path.
        error.clear();
        EXPECT_FALSE(FontCollectionFace::extract(path, 0, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Tables that fit the file side by side are copied.
    const QByteArray fair = collectionOfOneFace({{60u, 1000u}, {1060u, 1000u}}, 2000);
    const std::optional<QByteArray> copied = FontCollectionFace::extractFrom(fair, 0);
    ASSERT_TRUE(copied);
    // The result is the 2060-byte input less its 16-byte collection header: 12 for the font
    // header, 32 for two directory entries and 2000 of table data, which needs no padding as 1000
    // divides by four.
    EXPECT_EQ(copied->size(), 12 + 2 * 16 + 2000);
}

}  // namespace
