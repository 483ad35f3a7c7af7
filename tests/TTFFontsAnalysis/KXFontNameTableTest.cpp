/*
 * Builds 'name' tables and sfnt files byte by byte and checks that the parser hands out just what
 * lies inside the bytes it was given. The builders write counts, offsets and lengths as the test
 * states them, so these can contradict the real size. Parsed records are views into the caller's
 * bytes, which is why each table stays in a named variable while its records are in use. The same
 * bounds are then checked over a folder of stored inputs.
 */
#include "TTFFontsAnalysis/KXFontNameTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Font files store numbers with the high byte first. The conversion to char keeps eight bits of
// each part, so anything above 16 bits is dropped: 0x12345 writes 23 45. put32 relies on this for
// its low half.
void put16(std::string& b, uint32_t v) {
    b.push_back(char(v >> 8));
    b.push_back(char(v));
}

void put32(std::string& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v);
}

// Both length and offset count bytes, and offset starts at the string storage, not at the table.
struct RawRecord {
    uint16_t nameID, length, offset;
};

// A name table whose header and records say what the test wants, true or not.
std::string nameTable(uint16_t count, uint16_t storageOffset, const std::vector<RawRecord>& records,
                      const std::string& storage) {
    // Six header bytes, then twelve for each record, then the strings. With two records the
    // storage begins at 6 + 24 = 30, a number the callers pass themselves so that they can also
    // pass a wrong one.
    std::string t;
    put16(t, 0);
    put16(t, count);
    put16(t, storageOffset);
    for (const RawRecord& r : records) {
        for (uint16_t v : {uint16_t(3), uint16_t(1), uint16_t(1033), r.nameID, r.length, r.offset})
            put16(t, v);
    }
    return t + storage;
}

// "AB" and "C" in UTF-16BE.
const std::string kStorage("\0A\0B\0C", 6);

TEST(KXFontNameTable, ParsesOnlyWhatLiesInsideTheTable) {
    // The cases turn on single bytes. With two records the table is 36 bytes long and storage
    // starts at 30, so a string at offset 4 with length 4 would end at 38 and its record is
    // dropped. With one record the table has 24 bytes, and the empty string at 18 + 6 = 24 touches
    // the end but reads nothing, so it stays. A count of 40 stops after two, as a third record
    // would need bytes 30 to 41.
    struct Case {
        const char* what;
        std::string table;
        std::vector<uint16_t> nameIDs;  // of the records that are read
    } cases[] = {
        {"well formed", nameTable(2, 6 + 24, {{1, 4, 0}, {2, 2, 4}}, kStorage), {1, 2}},
        {"count larger than the records", nameTable(40, 6 + 24, {{1, 4, 0}, {2, 2, 4}}, kStorage), {1, 2}},
        {"string past the end", nameTable(2, 6 + 24, {{1, 4, 0}, {2, 4, 4}}, kStorage), {1}},
        {"offset past the end", nameTable(2, 6 + 24, {{1, 4, 0xFFFF}, {2, 2, 4}}, kStorage), {2}},
        {"storage past the end", nameTable(2, 0xFFFF, {{1, 4, 0}, {2, 2, 4}}, kStorage), {}},
        {"header only", nameTable(5, 6, {}, ""), {}},
        {"shorter than a header", std::string("\0\0\0", 3), {}},
        {"empty", std::string(), {}},
        {"empty string at the very end", nameTable(1, 6 + 12, {{3, 0, 6}}, kStorage), {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> read;
        for (const auto& r : KXFontNameTable::parse(c.table)) read.push_back(r.nameID);
        EXPECT_EQ(read, c.nameIDs);
    }
    const std::string table = nameTable(2, 6 + 24, {{1, 4, 0}, {2, 2, 4}}, kStorage);
    const auto records = KXFontNameTable::parse(table);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].platformID, 3);
    EXPECT_EQ(records[0].languageID, 1033);
    EXPECT_EQ(KXFontNameTable::decodeUtf16BE(records[0].bytes), u"AB");
    EXPECT_EQ(KXFontNameTable::decodeUtf16BE(records[1].bytes), u"C");
    // Two bytes make one unit, so the odd last byte is left out and not read together with
    // whatever follows it.
    EXPECT_EQ(KXFontNameTable::decodeUtf16BE(std::string("\0A\0", 3)), u"A");
}

// An sfnt file with one table directory entry for 'name'.
std::string sfnt(uint32_t version, uint16_t numTables, uint32_t nameOffset, uint32_t nameLength,
                 const std::string& tail) {
    // The header takes 12 bytes and the single directory entry 16, so tail begins at 28. Three
    // header fields and the entry's checksum stay zero, and the lookup must not depend on them.
    std::string f;
    put32(f, version);
    put16(f, numTables);
    put16(f, 0);
    put16(f, 0);
    put16(f, 0);
    f += "name";
    put32(f, 0);
    put32(f, nameOffset);
    put32(f, nameLength);
    return f + tail;
}

TEST(KXFontNameTable, FindsTheNameTableOnlyWhereTheFileHasIt) {
    const std::string table = nameTable(1, 6 + 12, {{1, 4, 0}}, kStorage);
    const uint32_t at = 12 + 16;
    const std::string good = sfnt(0x00010000, 1, at, uint32_t(table.size()), table);
    // The refused files below are variations of this one. If it were refused as well, their
    // refusals would prove nothing.
    ASSERT_EQ(KXFontNameTable::nameTableOfFirstFont(good), table);

    std::string collection;
    // Tag, version, font count and one offset make 16 bytes, so the first font starts there. Table
    // offsets inside a collection count from the start of the file, hence 16 + 28 = 44 for the
    // table.
    collection += "ttcf";
    put32(collection, 0x00010000);
    put32(collection, 1);
    put32(collection, 16);
    collection += sfnt(0x4F54544F /* OTTO */, 1, 16 + at, uint32_t(table.size()), table);
    EXPECT_EQ(KXFontNameTable::nameTableOfFirstFont(collection), table);

    std::string emptyCollection = collection;
    // Bytes 8 to 11 hold the font count, high byte first, so clearing the last one turns 1 into 0.
    emptyCollection[11] = 0;  // no fonts
    std::string farCollection = collection;
    // This is the top byte of the first font's offset, which goes from 16 to 0x7F000010.
    farCollection[12] = char(0x7F);  // first font far past the end

    // "Table past the end" misses by one byte: 29 + 24 = 53 in a file of 52. The huge values catch
    // a sum made in 32 bits: 28 + 0xFFFFFFF0 wraps round to 12, which would look as if it fitted.
    struct Case {
        const char* what;
        std::string file;
    } refused[] = {
        {"not an sfnt", "GIF89a and then some bytes"},
        {"empty", ""},
        {"table past the end", sfnt(0x00010000, 1, at + 1, uint32_t(table.size()), table)},
        {"huge length", sfnt(0x00010000, 1, at, 0xFFFFFFF0u, table)},
        {"huge offset", sfnt(0x00010000, 1, 0xFFFFFFF0u, uint32_t(table.size()), table)},
        {"directory past the end", sfnt(0x00010000, 0xFFFF, at, uint32_t(table.size()), table)},
        {"no tables", sfnt(0x00010000, 0, at, uint32_t(table.size()), table)},
        {"collection without fonts", emptyCollection},
        {"collection pointing past the end", farCollection},
        {"truncated header", good.substr(0, 10)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(KXFontNameTable::nameTableOfFirstFont(c.file).has_value());
    }
}

// Every record a parse hands out lies inside the bytes it was given.
void expectRecordsInside(std::string_view table) {
    for (const auto& r : KXFontNameTable::parse(table)) {
        // Comparing addresses also shows that the record points into the table and is not a copy
        // of it.
        EXPECT_GE(r.bytes.data(), table.data());
        EXPECT_LE(r.bytes.data() + r.bytes.size(), table.data() + table.size());
        EXPECT_EQ(KXFontNameTable::decodeUtf16BE(r.bytes).size(), r.bytes.size() / 2);
    }
}

// Hostile inputs (made by make_fuzz_regressions.py, plus what the fuzzer
// found), each read as a font file and as a bare 'name' table.
TEST(KXFontNameTable, FuzzerRegressionInputs) {
    const QDir dir(testing_support::fixture("fonts/fuzz-regressions"));
    const QStringList names = dir.entryList(QDir::Files);
    // Without this, a wrong path or an empty folder would let the loop pass with nothing checked.
    ASSERT_FALSE(names.isEmpty()) << "no inputs in " << dir.path().toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const std::string_view view(bytes.constData(), size_t(bytes.size()));
        // Either answer is accepted, since many inputs are not fonts. What counts is that a table
        // that is found fits in the file and that its records fit in the table.
        if (const auto table = KXFontNameTable::nameTableOfFirstFont(view)) {
            EXPECT_LE(table->size(), view.size());
            expectRecordsInside(*table);
        }
        expectRecordsInside(view);
    }
}

// Records point into the parsed bytes, so a temporary table cannot be parsed.
template <typename T>
concept Parsable = requires(T&& table) {
    // std::forward passes on the kind of argument: T = std::string arrives as a temporary, T =
    // const std::string& as a named object. A call without it would treat both as named and the
    // third assertion below could not tell them apart.
    KXFontNameTable::parse(std::forward<T>(table));
};
static_assert(Parsable<std::string_view>);
static_assert(Parsable<const std::string&>);
static_assert(!Parsable<std::string>, "parsing a temporary would leave the records dangling");

}  // namespace
