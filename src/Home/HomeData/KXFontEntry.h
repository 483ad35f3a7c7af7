#pragma once
// One entry of a catalogue result list: a single record, or a family of two or
// more records whose first record carries the family size in familyNum.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/Dispatch/Dispatch.h"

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

// Frees a list that a newer one replaced on a pool thread: tens of thousands
// of records take tens of milliseconds to free, too long for the main thread.
// Records that rows still hold stay alive with them.
inline void releaseFontEntryListInBackground(KXFontEntryList list) {
    if (list.empty()) return;
    auto doomed = std::make_shared<KXFontEntryList>(std::move(list));
    Dispatch::async(Dispatch::Priority::Background,
                    [doomed = std::move(doomed)]() mutable { doomed.reset(); });
}
