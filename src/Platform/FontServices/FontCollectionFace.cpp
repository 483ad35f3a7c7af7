/*
 * Builds a single font from one face of a collection held in memory. The face's directory is
 * checked in full before anything is copied; then a new directory is written and the tables are
 * appended behind it with new offsets. Sizes read from the file are added up in 64 bits, because a
 * sum of two 32-bit fields could wrap and pass a check it should fail.
 */
#include "Platform/FontServices/FontCollectionFace.h"

#include <QFile>
#include <QtEndian>
#include <vector>

namespace {

constexpr char kCollectionTag[] = "ttcf";
constexpr qsizetype kOffsetTableSize = 12;
constexpr qsizetype kTableRecordSize = 16;
constexpr quint32 kHeadTag = 0x68656164;  // 'head'
constexpr qsizetype kHeadAdjustmentOffset = 8;
constexpr quint32 kChecksumMagic = 0xB1B0AFBA;

quint16 read16(const QByteArray& data, qsizetype at) {
    return qFromBigEndian<quint16>(data.constData() + at);
}

quint32 read32(const QByteArray& data, qsizetype at) {
    return qFromBigEndian<quint32>(data.constData() + at);
}

void put16(QByteArray& data, qsizetype at, quint16 value) {
    qToBigEndian<quint16>(value, data.data() + at);
}

void put32(QByteArray& data, qsizetype at, quint32 value) {
    qToBigEndian<quint32>(value, data.data() + at);
}

// The sum of the data as big-endian 32-bit words (its size a multiple of 4).
quint32 checksum(const QByteArray& data) {
    quint32 sum = 0;
    for (qsizetype i = 0; i + 4 <= data.size(); i += 4) sum += read32(data, i);
    return sum;
}

struct Table {
    quint32 tag, checksum, offset, length;
};

// Lets each check report its reason and return no font in one statement; error may be null.
std::optional<QByteArray> refuse(QString* error, const QString& why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

bool FontCollectionFace::isCollection(const QString& path) {
    QFile file(path);
    // A file shorter than four bytes gives a shorter array, which does not match the tag.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray(kCollectionTag);
}

std::optional<QByteArray> FontCollectionFace::extract(const QString& path, int index, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refuse(error, QStringLiteral("cannot be read"));
    // peek leaves the position at the start, so readAll below still returns the tag with the rest,
    // and a large file of another kind is not read whole.
    if (file.peek(4) != QByteArray(kCollectionTag))
        return refuse(error, QStringLiteral("not a font collection"));
    return extractFrom(file.readAll(), index, error);
}

std::optional<QByteArray> FontCollectionFace::extractFrom(const QByteArray& collection, int index,
                                                          QString* error) {
    const qint64 size = collection.size();
    if (size < kOffsetTableSize || !collection.startsWith(kCollectionTag))
        return refuse(error, QStringLiteral("not a font collection"));
    const quint32 faces = read32(collection, 8);
    if (index < 0 || quint32(index) >= faces)
        return refuse(error, QStringLiteral("the collection has no face %1").arg(index));
    if (kOffsetTableSize + 4 * qint64(faces) > size)
        return refuse(error, QStringLiteral("the collection's face list runs past its end"));
    // Face offsets count from the start of the collection, as do the table offsets in a face's
    // records.
    const qint64 face = read32(collection, kOffsetTableSize + 4 * qsizetype(index));
    if (face + kOffsetTableSize > size)
        return refuse(error, QStringLiteral("face %1 lies past the end").arg(index));
    const quint16 count = read16(collection, face + 4);
    // A face with 12 tables needs 12 + 16 * 12 = 204 bytes from its offset on.
    if (count == 0 || face + kOffsetTableSize + kTableRecordSize * qint64(count) > size)
        return refuse(error, QStringLiteral("face %1 has no complete table directory").arg(index));

    // A face's tables are parts of the file: together they cannot be larger
    // than it. Records that repeat or overlap would copy the file over and over.
    const qint64 directory = kOffsetTableSize + kTableRecordSize * qint64(count);
    // For a file of 1000 bytes and 10 tables the directory takes 172 and the bound is 1172. Two
    // records of 600 bytes each lie inside the file, but the total goes 172, 772, 1372 and the
    // second is refused.
    const qint64 bound = size + directory;
    qint64 total = directory;
    std::vector<Table> tables;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = face + kOffsetTableSize + kTableRecordSize * i;
        const Table t{read32(collection, at), read32(collection, at + 4), read32(collection, at + 8),
                      read32(collection, at + 12)};
        if (qint64(t.offset) + qint64(t.length) > size)
            return refuse(error, QStringLiteral("face %1 names a table outside the file").arg(index));
        // Counted with its padding, as it will be appended: a length of 5 counts as 8.
        total += (qint64(t.length) + 3) / 4 * 4;
        if (total > bound)
            return refuse(error, QStringLiteral("face %1 names more table data than the file holds "
                                                "(repeated or overlapping tables)")
                                     .arg(index));
        tables.push_back(t);
    }

    // The offset table: the face's own version, the search fields made for its table count.
    QByteArray font(kOffsetTableSize + kTableRecordSize * count, '\0');
    font.replace(0, 4, collection.mid(face, 4));
    quint16 power = 1, selector = 0;
    // Finds the largest power of two not above count, and its exponent. For 12 tables power is 8
    // and selector 3, so the fields below become 128, 3 and 192 - 128 = 64.
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    put16(font, 4, count);
    put16(font, 6, quint16(power * 16));
    put16(font, 8, selector);
    put16(font, 10, quint16(count * 16 - power * 16));
    qsizetype head = -1;
    for (quint16 i = 0; i < count; ++i) {
        const Table& t = tables[i];
        const qsizetype record = kOffsetTableSize + kTableRecordSize * i;
        put32(font, record, t.tag);
        put32(font, record + 4, t.checksum);
        // The table is appended at the present end of the font, so the size before the append is
        // its offset. The records must therefore be filled in the same loop that copies the
        // tables.
        put32(font, record + 8, quint32(font.size()));
        put32(font, record + 12, t.length);
        // The adjustment field takes bytes 8 to 11, so a shorter table is copied but not patched.
        if (t.tag == kHeadTag && t.length >= kHeadAdjustmentOffset + 4) head = font.size();
        font.append(collection.constData() + t.offset, t.length);
        font.append((4 - font.size() % 4) % 4, '\0');  // each table starts on a 4-byte boundary
    }
    // The whole font's checksum as a single font carries it.
    if (head >= 0) {
        // The field must be zero while the sum is taken, or the collection's old value would count
        // in it. The sum covers the whole font because the padding made its size a multiple of 4;
        // both the sum and the subtraction wrap at 32 bits.
        put32(font, head + kHeadAdjustmentOffset, 0);
        put32(font, head + kHeadAdjustmentOffset, kChecksumMagic - checksum(font));
    }
    return font;
}
