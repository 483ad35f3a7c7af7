/*
 * Finds the 'name' table of an sfnt font, or of the first font in a collection, and splits it into
 * records whose strings are decoded separately. The search asks a reader callback for small byte
 * ranges, so a caller need not load the whole file; the in-memory overload supplies such a
 * callback over a view. Parsing works on the returned table, and its records are views into it.
 * The big-endian helpers check no bounds, so the size is established before they are called.
 */
#include "TTFFontsAnalysis/KXFontNameTable.h"

#include <algorithm>

namespace {

constexpr uint32_t tag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

constexpr uint32_t kCollectionTag = tag('t', 't', 'c', 'f');
constexpr uint32_t kNameTag = tag('n', 'a', 'm', 'e');
constexpr uint32_t kSfntHeaderSize = 12;
constexpr uint32_t kTableRecordSize = 16;
constexpr uint32_t kNameHeaderSize = 6;
constexpr uint32_t kNameRecordSize = 12;
// Nothing a name table addresses lies beyond its 65535 records or beyond the
// three 16-bit offsets and lengths of its strings, so a longer claim is read
// only that far.
constexpr uint32_t kLongestUsefulNameTable = kNameHeaderSize + kNameRecordSize * 0xFFFFu;

// Needs at + 1 inside b. The uint8_t casts keep a byte of 0x80 or more from being sign-extended;
// the bytes 08 04 give 0x0804, which is 2052.
uint16_t u16(std::string_view b, size_t at) {
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

uint32_t u32(std::string_view b, size_t at) {
    return (uint32_t(u16(b, at)) << 16) | u16(b, at + 2);
}

bool isSfntVersion(uint32_t v) {
    return v == 0x00010000u || v == tag('O', 'T', 'T', 'O') || v == tag('t', 'r', 'u', 'e') ||
           v == tag('t', 'y', 'p', '1');
}

}  // namespace

std::optional<std::string> KXFontNameTable::nameTableOfFirstFont(const Reader& read) {
    std::optional<std::string> head = read(0, kSfntHeaderSize);
    if (!head) return std::nullopt;
    uint64_t fontOffset = 0;
    if (u32(*head, 0) == kCollectionTag) {
        // Collection header: tag, version, number of fonts, then their offsets.
        const std::optional<std::string> ttc = read(0, 16);
        if (!ttc || u32(*ttc, 8) == 0) return std::nullopt;
        // The first font's offset stands at byte 12, after tag, version and count, which is why 16
        // bytes were read.
        fontOffset = u32(*ttc, 12);
        head = read(fontOffset, kSfntHeaderSize);
        if (!head) return std::nullopt;
    }
    if (!isSfntVersion(u32(*head, 0))) return std::nullopt;
    const uint16_t numTables = u16(*head, 4);
    if (numTables == 0) return std::nullopt;
    const std::optional<std::string> dir = read(fontOffset + kSfntHeaderSize, numTables * kTableRecordSize);
    if (!dir) return std::nullopt;
    for (uint32_t i = 0; i < numTables; ++i) {
        const size_t at = size_t(i) * kTableRecordSize;
        if (u32(*dir, at) != kNameTag) continue;
        // Counted from the start of the file, in a collection too, so fontOffset is not added.
        const uint32_t offset = u32(*dir, at + 8);
        const uint32_t length = u32(*dir, at + 12);
        // An empty table is a valid answer, distinct from the nothing returned for an unreadable
        // one.
        if (length == 0) return std::string();
        // The whole claimed extent must exist, even when only its start is useful.
        if (length > kLongestUsefulNameTable && !read(uint64_t(offset) + length - 1, 1)) return std::nullopt;
        return read(offset, std::min(length, kLongestUsefulNameTable));
    }
    return std::nullopt;
}

std::optional<std::string> KXFontNameTable::nameTableOfFirstFont(std::string_view file) {
    return nameTableOfFirstFont([file](uint64_t offset, uint32_t length) -> std::optional<std::string> {
        // Comparing with the space left avoids a sum that could wrap, and the first test keeps the
        // subtraction from going below zero.
        if (offset > file.size() || length > file.size() - offset) return std::nullopt;
        return std::string(file.substr(size_t(offset), length));
    });
}

std::vector<KXFontNameTable::Record> KXFontNameTable::parse(std::string_view table) {
    std::vector<Record> records;
    if (table.size() < kNameHeaderSize) return records;
    const uint16_t count = u16(table, 2);
    const uint32_t storage = u16(table, 4);
    // Bounded by what fits: a 30-byte table claiming 65535 records reserves (30 - 6) / 12 = 2.
    records.reserve(std::min<size_t>(count, (table.size() - kNameHeaderSize) / kNameRecordSize));
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kNameHeaderSize + size_t(i) * kNameRecordSize;
        if (at + kNameRecordSize > table.size()) break;
        Record r;
        r.platformID = u16(table, at);
        r.encodingID = u16(table, at + 2);
        r.languageID = u16(table, at + 4);
        r.nameID = u16(table, at + 6);
        const size_t length = u16(table, at + 8);
        const size_t start = size_t(storage) + u16(table, at + 10);
        // A misplaced string costs only its own record, while a record past the end stops the
        // loop, since later ones lie further out.
        if (start > table.size() || length > table.size() - start) continue;
        r.bytes = table.substr(start, length);
        records.push_back(r);
    }
    return records;
}

std::u16string KXFontNameTable::decodeUtf16BE(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Five bytes give two units; surrogate pairs pass through as two units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(char16_t(u16(bytes, i)));
    return text;
}
