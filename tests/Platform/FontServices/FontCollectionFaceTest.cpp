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
        EXPECT_EQ(face->size() % 4, 0);
        // A single font's whole-file checksum, as its head table's adjustment makes it.
        quint32 sum = 0;
        for (qsizetype i = 0; i < face->size(); i += 4) sum += qFromBigEndian<quint32>(face->constData() + i);
        EXPECT_EQ(sum, 0xB1B0AFBAu);

        const QString path = folder.filePath(QString("face%1.ttf").arg(index));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*face);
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
    ASSERT_FALSE(collection.isEmpty());
    QByteArray farFace = collection;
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
    EXPECT_TRUE(FontCollectionFace::extractFrom(farFace, 0));
}

}  // namespace
