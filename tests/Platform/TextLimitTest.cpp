/*
 * Runs cutToUtf16Units over a table of texts and compares what comes back with the text expected.
 * The limit counts UTF-16 units, the units of a QString, while the cut has to respect whole
 * visible characters, so a result can be shorter than its limit. The constants hold clusters built
 * from several code points, and many cases put the limit inside such a cluster or exactly at its
 * end.
 */
#include <gtest/gtest.h>

#include "Platform/Text/TextLimit.h"
#include "support/TestSupport.h"

namespace {

struct CutCase {
    const char* name;
    QString text;
    int maxUnits;
    QString expected;
};

const QString kFlagCN = QStringLiteral("\U0001F1E8\U0001F1F3");                        // 4 units
const QString kThumbDark = QStringLiteral("\U0001F44D\U0001F3FF");                     // 4 units
// Three emoji of two units each and two joiners of one: 3 * 2 + 2 = 8.
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // 8 units
const QString kEAcute = QStringLiteral("e\u0301");                                     // 2 units

}  // namespace

// Cuts never split a character the reader sees as one; the cut lands before it.
TEST(TextLimit, CutsOnGraphemeBoundaries) {
    // Several limits fall between two code points, where keeping surrogate pairs together would
    // not be enough. In "a" + kFlagCN, 3 units end after the first half of the flag (1 + 2), so
    // only "a" may stay; 5 units take it whole (1 + 4).
    const CutCase cases[] = {
        {.name = "short text stays", .text = "abc", .maxUnits = 12, .expected = "abc"},
        {.name = "exact length stays", .text = "abcdef", .maxUnits = 6, .expected = "abcdef"},
        {.name = "plain cut", .text = "abcdefgh", .maxUnits = 5, .expected = "abcde"},
        {.name = "zero", .text = "abc", .maxUnits = 0, .expected = ""},
        {.name = "negative", .text = "abc", .maxUnits = -3, .expected = ""},
        {.name = "chinese",
         .text = QStringLiteral("输入内容即时预览"),
         .maxUnits = 3,
         .expected = QStringLiteral("输入内")},
        {.name = "surrogate pair dropped whole",
         .text = "ab" + QStringLiteral("\U0001F600") + "c",
         .maxUnits = 3,
         .expected = "ab"},
        {.name = "surrogate pair kept whole",
         .text = "ab" + QStringLiteral("\U0001F600") + "c",
         .maxUnits = 4,
         .expected = "ab" + QStringLiteral("\U0001F600")},
        {.name = "flag not split into letters", .text = "a" + kFlagCN + "b", .maxUnits = 3, .expected = "a"},
        {.name = "flag kept whole", .text = "a" + kFlagCN + "b", .maxUnits = 5, .expected = "a" + kFlagCN},
        {.name = "two flags: second dropped", .text = kFlagCN + kFlagCN, .maxUnits = 6, .expected = kFlagCN},
        {.name = "skin tone stays on its emoji", .text = "a" + kThumbDark, .maxUnits = 3, .expected = "a"},
        {.name = "joined family not split", .text = "ab" + kFamily, .maxUnits = 7, .expected = "ab"},
        {.name = "joined family kept whole",
         .text = "ab" + kFamily + "c",
         .maxUnits = 10,
         .expected = "ab" + kFamily},
        {.name = "combining accent stays", .text = "ab" + kEAcute, .maxUnits = 3, .expected = "ab"},
        {.name = "one cluster longer than the limit", .text = kFamily, .maxUnits = 5, .expected = ""},
    };
    for (const CutCase& c : cases) {
        // Names the case in a failure, since EXPECT_EQ lets the loop go on.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutToUtf16Units(c.text, c.maxUnits), c.expected);
    }
}
