/*
 * Takes one face out of a font file and writes it again as a standalone font whose name table
 * carries the given names. renamedFace finds the face's table directory, copies its tables into a
 * map sorted by tag, swaps in the result of nameTable, adjusts the weight and writes header,
 * directory and data in one pass. The file checksum comes last, because it covers all the bytes
 * before it. Reads go through be16 and be32, which give nullopt past the end, so a truncated input
 * ends in an empty result instead of a read out of bounds.
 */
#include "standin/StandinFaceNames.h"

#include <QMap>
#include <QtEndian>
#include <algorithm>
#include <optional>
#include <tuple>

namespace {

std::optional<quint32> be32(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 4 > data.size()) return std::nullopt;
    return qFromBigEndian<quint32>(data.constData() + at);
}

std::optional<quint16> be16(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 2 > data.size()) return std::nullopt;
    return qFromBigEndian<quint16>(data.constData() + at);
}

void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// Adds the data up as big-endian 32-bit words, wrapping at 2^32. A short last word counts as if
// filled with zeros: the bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001. renamedFace pads
// its tables the same way, so a table adds the same amount to the sum of the whole file.
quint32 checksum(const QByteArray& data) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? quint8(data.at(i + k)) : 0);
        sum += word;
    }
    return sum;
}

struct NameRecord {
    quint16 platform, encoding, language, id;
    QByteArray text;
    // The name table format wants its records in this order: platform, encoding, language, then
    // name id.
    bool operator<(const NameRecord& o) const {
        return std::tie(platform, encoding, language, id) <
               std::tie(o.platform, o.encoding, o.language, o.id);
    }
};

// The names that say which font a file is: family, style, unique and full
// names, PostScript name, typographic and WWS names, variations prefix.
bool namesTheFont(quint16 id) {
    return id == 1 || id == 2 || id == 3 || id == 4 || id == 6 || id == 16 || id == 17 || id == 18 ||
           id == 21 || id == 22 || id == 25;
}

QByteArray utf16be(const QString& text) {
    QByteArray out;
    // A QChar is already one UTF-16 unit, so a character outside the basic plane goes out as its
    // two surrogates.
    for (const QChar c : text) put16(out, c.unicode());
    return out;
}

// The name table with the face's other records (copyright, licence, …) and
// names for Windows in US English, the records every reader takes.
std::optional<QByteArray> nameTable(const QByteArray& old, const StandinFaceNames::Names& names) {
    QList<NameRecord> records;
    const auto format = be16(old, 0), count = be16(old, 2), storage = be16(old, 4);
    // An empty or too short old table fails here, and the result then holds just the five new
    // names.
    if (format && count && storage) {
        for (int i = 0; i < *count; ++i) {
            const qsizetype at = 6 + qsizetype(i) * 12;
            const auto platform = be16(old, at), encoding = be16(old, at + 2), language = be16(old, at + 4),
                       id = be16(old, at + 6), length = be16(old, at + 8), offset = be16(old, at + 10);
            // The offset is the last field of the 12-byte record, so when it can be read the five
            // fields before it can be too, and they may be dereferenced below.
            if (!offset) return std::nullopt;
            // Language tags (format 1) are not carried over, nor the records that name one.
            if (namesTheFont(*id) || *language >= 0x8000) continue;
            const qsizetype from = qsizetype(*storage) + *offset;
            // A record whose text runs past the table is dropped; the rest of the table stays
            // usable.
            if (from + *length > old.size()) continue;
            records.append({*platform, *encoding, *language, *id, old.mid(from, *length)});
        }
    }
    const QList<std::pair<quint16, QString>> ours = {
        {1, names.family}, {2, names.style}, {3, names.postScript}, {4, names.full}, {6, names.postScript}};
    for (const auto& [id, text] : ours) records.append({3, 1, 0x409, id, utf16be(text)});
    std::sort(records.begin(), records.end());

    QByteArray table;
    put16(table, 0);
    put16(table, quint16(records.size()));
    // The texts start after the 6-byte header and 12 bytes for each record: five records put them
    // at 66.
    put16(table, quint16(6 + records.size() * 12));
    QByteArray strings;
    for (const NameRecord& r : std::as_const(records)) {
        // Length and offset of a text are 16-bit fields, so the texts together may take no more
        // than 65535 bytes.
        if (strings.size() + r.text.size() > 0xFFFF) return std::nullopt;
        put16(table, r.platform);
        put16(table, r.encoding);
        put16(table, r.language);
        put16(table, r.id);
        put16(table, quint16(r.text.size()));
        put16(table, quint16(strings.size()));
        strings += r.text;
    }
    return table + strings;
}

quint32 tag(const char* name) {
    return qFromBigEndian<quint32>(name);
}

}  // namespace

namespace StandinFaceNames {

Names ofCatalogueFont(const QString& fontname, const QString& family, const QString& psName, int weight) {
    Names names{.family = family, .style = {}, .full = fontname, .postScript = psName, .weight = weight};
    const QString name = fontname.simplified();
    // The added space makes the family match whole words: "Foo" leads "Foo Bold Italic", leaving
    // the style "Bold Italic", but does not lead "Foobar Bold". A family that does not match is
    // replaced by one cut from the name, so that "Foo Bold Italic" becomes "Foo Bold" and
    // "Italic".
    if (!family.isEmpty() && name.startsWith(family + u' ')) {
        names.style = name.mid(family.size() + 1);
    } else if (const qsizetype space = name.lastIndexOf(u' '); space > 0) {
        names.family = name.left(space);
        names.style = name.mid(space + 1);
    } else {
        names.family = name;
        names.style = QStringLiteral("Regular");
    }
    return names;
}

QByteArray renamedFace(const QByteArray& file, int index, const Names& names) {
    // The face's table directory: at the start of a single font, at its offset in a collection.
    qsizetype face = 0;
    if (file.startsWith("ttcf")) {
        const auto count = be32(file, 8);
        if (!count || index < 0 || quint32(index) >= *count) return {};
        // The collection header has its face offsets from byte 12 on, four bytes each, so face 2
        // is read at 20.
        const auto offset = be32(file, 12 + qsizetype(index) * 4);
        if (!offset) return {};
        face = *offset;
    } else if (index != 0) {
        return {};
    }
    const std::optional<quint32> version = be32(file, face);
    const std::optional<quint16> count = be16(file, face + 4);
    if (!version || !count || *count == 0) return {};
    if (*version != 0x00010000 && *version != tag("OTTO") && *version != tag("true")) return {};

    QMap<quint32, QByteArray> tables;  // by tag: the directory is sorted by tag
    for (int i = 0; i < *count; ++i) {
        const qsizetype at = face + 12 + qsizetype(i) * 16;
        const auto t = be32(file, at), offset = be32(file, at + 8), length = be32(file, at + 12);
        // Table offsets count from the start of the file, in a collection too, so the face's own
        // offset is not added. The entry's old checksum at byte 4 is skipped, since it is computed
        // anew when writing.
        if (!t || !offset || !length || qsizetype(*offset) + qsizetype(*length) > file.size()) return {};
        // A signature would no longer hold for the changed tables.
        if (*t != tag("DSIG")) tables.insert(*t, file.mid(*offset, *length));
    }
    // The checksum adjustment takes bytes 8 to 11 of head and is written twice below, so a shorter
    // head is refused here.
    if (!tables.contains(tag("head")) || tables[tag("head")].size() < 12) return {};
    const std::optional<QByteArray> name = nameTable(tables.value(tag("name")), names);
    if (!name) return {};
    tables.insert(tag("name"), *name);
    // The lookup inserts an empty OS/2 when the face has none; the last branch takes it out again,
    // so no empty table is written. The weight class sits at byte 4, and a weight of 1200 is
    // stored as 1000.
    if (QByteArray& os2 = tables[tag("OS/2")]; names.weight > 0 && os2.size() >= 6)
        qToBigEndian(quint16(std::clamp(names.weight, 1, 1000)), os2.data() + 4);
    else if (os2.isEmpty())
        tables.remove(tag("OS/2"));
    QByteArray& head = tables[tag("head")];
    // The field must be zero while head and the whole file are summed.
    qToBigEndian(quint32(0), head.data() + 8);  // checkSumAdjustment, set once the file is whole

    const quint16 n = quint16(tables.size());
    quint16 power = 1, log = 0;
    // Finds the largest power of two not above n for the directory's search fields. Ten tables
    // give power 8 and log 3, so the header gets 128, 3 and 160 - 128 = 32.
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    put32(out, *version);
    put16(out, n);
    put16(out, quint16(power * 16));
    put16(out, log);
    put16(out, quint16(n * 16 - power * 16));
    // Header and directory together are a multiple of four (172 for ten tables), so padding the
    // data alone keeps the tables aligned in the file.
    qsizetype offset = 12 + qsizetype(n) * 16;
    QByteArray data;
    qsizetype headAt = 0;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        if (it.key() == tag("head")) headAt = offset + data.size();
        put32(out, it.key());
        put32(out, checksum(it.value()));
        put32(out, quint32(offset + data.size()));
        // The directory holds the length without the padding that follows the table.
        put32(out, quint32(it.value().size()));
        data += it.value();
        while (data.size() % 4 != 0) data.append('\0');
    }
    out += data;
    // With this value in head, the finished file sums to 0xB1B0AFBA modulo 2^32; the subtraction
    // may wrap.
    qToBigEndian(quint32(0xB1B0AFBAu - checksum(out)), out.data() + headAt + 8);
    return out;
}

QString suffixOf(const QByteArray& face) {
    return face.startsWith("OTTO") ? QStringLiteral(".otf") : QStringLiteral(".ttf");
}

}  // namespace StandinFaceNames
