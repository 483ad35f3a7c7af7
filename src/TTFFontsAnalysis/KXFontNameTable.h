#pragma once
// Reader of the OpenType 'name' table. Font files are untrusted input: every
// count, offset and length is checked against the bytes that are really
// there, and anything that would lie outside them is not read. Plain C++ on
// purpose, so the fuzzer builds it alone.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KXFontNameTable {
  public:
    struct Record {
        uint16_t platformID = 0;
        uint16_t encodingID = 0;
        uint16_t languageID = 0;
        uint16_t nameID = 0;
        std::string_view bytes;  // the string, inside the parsed table
    };

    // Gives length bytes at offset of the file, or nothing when the file is shorter.
    using Reader = std::function<std::optional<std::string>(uint64_t offset, uint32_t length)>;

    // The 'name' table of the first font of an sfnt file or a font collection;
    // nothing when the file is neither or has no readable 'name' table.
    static std::optional<std::string> nameTableOfFirstFont(const Reader& read);
    // The same over bytes already in memory.
    static std::optional<std::string> nameTableOfFirstFont(std::string_view file);

    // The records of a 'name' table in table order. Records past the end of the
    // table are dropped, and so are records whose string lies outside it. The
    // records point into table, which must outlive them: a temporary string is
    // refused at compile time.
    static std::vector<Record> parse(std::string_view table);
    static std::vector<Record> parse(std::string&& table) = delete;

    // UTF-16 big-endian to UTF-16; a trailing odd byte is dropped.
    static std::u16string decodeUtf16BE(std::string_view bytes);
};
