#pragma once
// One entry of a catalogue result list: a single record, or a family of two or
// more records whose first record carries the family size in familyNum.

#include "Home/HomeData/KXFontBaseModel.h"

#include <vector>

class KXFontEntry {
  public:
    KXFontEntry() = default;
    explicit KXFontEntry(KXFontBaseModelPtr font) { fonts.push_back(std::move(font)); }

    bool isFamily() const { return fonts.size() > 1; }
    const KXFontBaseModelPtr& first() const { return fonts.front(); }
    // Number of records: a family counts its records, a single record 1.
    size_t count() const { return fonts.size(); }

    std::vector<KXFontBaseModelPtr> fonts;
};

using KXFontEntryList = std::vector<KXFontEntry>;
