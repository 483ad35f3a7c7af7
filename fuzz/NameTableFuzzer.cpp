// libFuzzer target of the 'name' table reader: the input is taken both as a
// whole font file and as a bare 'name' table.

#include "TTFFontsAnalysis/KXFontNameTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t characters = 0;
    if (const auto table = KXFontNameTable::nameTableOfFirstFont(input))
        for (const auto& r : KXFontNameTable::parse(*table))
            characters += KXFontNameTable::decodeUtf16BE(r.bytes).size();
    for (const auto& r : KXFontNameTable::parse(input))
        characters += KXFontNameTable::decodeUtf16BE(r.bytes).size();
    return characters == size_t(-1);  // keeps the work from being optimised away
}
