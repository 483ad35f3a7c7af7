#pragma once
// The marketing marks of a catalogue font: words separated by "," ("vip" a
// members' font, "m3" free for commercial use, "m5" new). Every list, road and
// core reads them here, so a members' font is recognised the same way
// everywhere and never lands in the user's font folder.

#include "Home/HomeData/KXFontBaseModel.h"

#include <QStringList>

class KXMarketingMarks {
  public:
    // The words of a marketing text, trimmed; empty ones are dropped.
    static QStringList words(const QString& marketing);
    // Whether the text holds the mark as a whole word ("m20" is not "m2").
    static bool has(const QString& marketing, QLatin1StringView mark);

    static bool isMemberMarked(const QString& marketing) { return has(marketing, kMember); }
    static bool isFreeMarked(const QString& marketing) { return has(marketing, kFree); }
    // A members' font: flagged (an enterprise list, a page that knows) or marked "vip".
    static bool isMemberFont(const KXFontBaseModel& record) {
        return record.isMemberFont || isMemberMarked(record.marketing);
    }

    static constexpr QLatin1StringView kMember{"vip"};
    static constexpr QLatin1StringView kFree{"m3"};
    static constexpr QLatin1StringView kNew{"m5"};
};
