// What a font search shows: the service's records with the machine's fonts
// after them, duplicates dropped, the font count, a lone family opened; the
// history file's rules; the word-button layout and the generations of requests.

#include "Home/HomeData/KXSearchHistory.h"
#include "Home/HomeData/KXSearchQueries.h"
#include "Home/HomeData/KXSearchResults.h"
#include "Home/HomeData/KXSearchWordLayout.h"
#include "Platform/PropertyList/PropertyList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// A service record has its PostScript name in ps_name, whereas machineFont() puts it in pName;
// matching by name compares across the two fields.
KXFontBaseModelPtr font(int id, const QString& name, const QString& ps = {}) {
    auto m = std::make_shared<KXFontBaseModel>();
    m->fontid = id;
    m->fontname = name;
    m->ps_name = ps;
    return m;
}

KXFontBaseModelPtr machineFont(int id, const QString& name, const QString& ps, const QString& path) {
    auto m = font(id, name);
    m->pName = ps;
    m->ttfPath = path;
    m->isMyfontsSearch = true;
    return m;
}

// One entry with several fonts is a family. The ids run on from firstId, so family(10, 4) holds
// 10, 11, 12 and 13.
KXFontEntry family(int firstId, int size) {
    KXFontEntry e;
    for (int i = 0; i < size; ++i) e.fonts.push_back(font(firstId + i, QStringLiteral("家族%1").arg(i)));
    return e;
}

QList<int> ids(const std::vector<KXFontBaseModelPtr>& records) {
    QList<int> out;
    for (const auto& r : records) out << r->fontid;
    return out;
}

}  // namespace

TEST(SearchResults, TwoSinglesAFamilyOfFourAndTwoMachineFontsOneADuplicateCountSeven) {
    // The count is of fonts, not rows: 1 + 1 + 4 from the service and one machine font left over
    // make 7, in four rows. Machine font 2 has the id of a service font and adds nothing.
    const KXFontEntryList server = {KXFontEntry(font(1, "甲")), KXFontEntry(font(2, "乙")), family(10, 4)};
    std::vector<KXFontBaseModelPtr> local = {machineFont(2, "乙", "Yi", "/fonts/yi.ttf"),
                                             machineFont(900, "丙", "Bing", "/fonts/bing.ttf")};
    const KXSearchResult result = KXSearchResults::merge(server, local);

    EXPECT_EQ(result.fontnum, 7);
    ASSERT_EQ(result.rows.size(), 4u);
    EXPECT_EQ(result.rows[2].count(), 4u);
    EXPECT_EQ(result.rows[3].first()->fontid, 900) << "only the other machine font is appended";
    // The dropped machine font leaves its mark on the service's record, which takes over its path
    // and becomes local. That is how the row knows that the font is installed.
    const KXFontBaseModelPtr& installed = result.rows[1].first();
    EXPECT_TRUE(installed->isLocalFont);
    EXPECT_EQ(installed->ttfPath, "/fonts/yi.ttf");
    EXPECT_EQ(installed->cellType, 1u);
    // A service font without a machine counterpart must stay unmarked.
    EXPECT_FALSE(result.rows[0].first()->isLocalFont);
}

TEST(SearchResults, DuplicatesAreMatchedByIdOrByNameWithTheSamePostScriptName) {
    struct Case {
        const char* what;
        std::vector<KXFontBaseModelPtr> local;
        QList<int> left;
    };
    const KXFontEntryList server = {KXFontEntry(font(5, "思源", "SourceHan"))};
    // The service has the single font 5 in each case, so at most one machine font goes. What is
    // left keeps its order. In the last case 70 matches by name and stands first, but 5 matches by
    // id and is the one removed.
    const Case cases[] = {
        {.what = "same name and PostScript name, other id",
         .local = {machineFont(77, "思源", "SourceHan", "/a.ttf")},
         .left = {}},
        {.what = "same name, other PostScript name",
         .local = {machineFont(77, "思源", "SourceHanX", "/a.ttf")},
         .left = {77}},
        {.what = "two machine fonts with the catalogue id: only the first goes",
         .local = {machineFont(5, "a", "", "/a.ttf"), machineFont(5, "b", "", "/b.ttf")},
         .left = {5}},
        {.what = "an id match wins over an earlier name match",
         .local = {machineFont(70, "思源", "SourceHan", "/n.ttf"), machineFont(5, "x", "", "/i.ttf")},
         .left = {70}},
    };
    for (const Case& c : cases) {
        // A match can write to the service's record, as the merge above shows with isLocalFont and
        // ttfPath, so each case gets a new one.
        const KXFontEntryList fresh = {KXFontEntry(font(5, "思源", "SourceHan"))};
        EXPECT_EQ(ids(KXSearchResults::removeDuplicateLocalFont(c.local, fresh)), c.left) << c.what;
    }
    // With either side empty nothing can match, and the machine fonts come back as they were.
    EXPECT_EQ(ids(KXSearchResults::removeDuplicateLocalFont({}, server)), QList<int>{});
    EXPECT_EQ(ids(KXSearchResults::removeDuplicateLocalFont({machineFont(5, "a", "", "")}, {})),
              QList<int>{5});
}

TEST(SearchResults, OnlyMachineFontsMatchingGiveTheirCount) {
    // Without service records there is nothing to match against, so each machine font becomes a
    // row and counts once.
    const KXSearchResult result =
        KXSearchResults::merge({}, {machineFont(1, "a", "", "/a"), machineFont(2, "b", "", "/b")});
    EXPECT_EQ(result.fontnum, 2);
    EXPECT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(KXSearchResults::merge({}, {}).fontnum, 0);
}

TEST(SearchResults, ALoneFamilyIsShownOpenedAndNothingElseIs) {
    KXFontEntryList rows = {family(10, 3)};
    // The rows are changed in place: one family row of three becomes three rows. The first still
    // holds the whole family and stands for font 10, so only 11 and 12 get rows of their own.
    ASSERT_TRUE(KXSearchResults::autoExpandFamilyFont(rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].isFamily());
    EXPECT_EQ(rows[1].first()->fontid, 11);
    EXPECT_EQ(rows[2].first()->fontid, 12);
    // The mark is set on each font of the family, not just on the one that heads the row.
    for (const auto& m : rows[0].fonts) EXPECT_EQ(m->is_family_Expand, 1);

    // A second row of whatever kind is enough to leave the family closed.
    KXFontEntryList two = {family(10, 3), KXFontEntry(font(1, "a"))};
    EXPECT_FALSE(KXSearchResults::autoExpandFamilyFont(two));
    EXPECT_EQ(two.size(), 2u);
    KXFontEntryList single = {KXFontEntry(font(1, "a"))};
    EXPECT_FALSE(KXSearchResults::autoExpandFamilyFont(single));
}

TEST(SearchResults, ScopeWordsAndTheIdsOfAnAnswer) {
    // 2 and 10 have words of their own; 1 gives the "cloud" word.
    EXPECT_EQ(KXSearchResults::scopeWord(2), "myfont");
    EXPECT_EQ(KXSearchResults::scopeWord(10), "enterprisevip");
    EXPECT_EQ(KXSearchResults::scopeWord(1), "cloud");
    // The ids are nested one map down and handed on as the service wrote them, order included. An
    // answer without that map gives an empty string, not an error.
    EXPECT_EQ(KXSearchResults::fidsOfAnswer({{"quorvel_data", QVariantMap{{"fids", "3,1"}}}}), "3,1");
    EXPECT_EQ(KXSearchResults::fidsOfAnswer({{"errcode", 0}}), "");
}

TEST(SearchHistory, RecordingKeepsTwentyNewestFirstWithoutRepeats) {
    auto numbered = [](int n) {
        QStringList list;
        for (int i = 0; i < n; ++i) list << QStringLiteral("w%1").arg(i);
        return list;
    };
    struct Case {
        const char* what;
        QStringList before;
        QString text;
        QStringList after;
    };
    // A new text takes the front and the list is cut to 20, so of 20 old entries w0 to w18 remain.
    // With 25 old entries the result is the same, w19 to w24 being dropped.
    QStringList twentyNew = numbered(19);
    twentyNew.prepend("new");
    QStringList moved = numbered(20);
    moved.removeAll("w7");
    moved.prepend("w7");
    // A text already in the list only moves to the front, and no cut follows: 25 entries stay 25,
    // although w22 lies beyond the twentieth place.
    QStringList longMoved = numbered(25);
    longMoved.removeAll("w22");
    longMoved.prepend("w22");
    const Case cases[] = {
        {.what = "A, B and a search for B", .before = {"A", "B"}, .text = "B", .after = {"B", "A"}},
        {.what = "20 entries and a new text", .before = numbered(20), .text = "new", .after = twentyNew},
        {.what = "20 entries including the text", .before = numbered(20), .text = "w7", .after = moved},
        {.what = "25 entries and a new text", .before = numbered(25), .text = "new", .after = twentyNew},
        {.what = "25 entries including the text", .before = numbered(25), .text = "w22", .after = longMoved},
        {.what = "texts compare exactly", .before = {"a"}, .text = "A", .after = {"A", "a"}},
    };
    for (const Case& c : cases) {
        // record() changes the list it is given, so it works on a copy of the constant case.
        QStringList history = c.before;
        KXSearchHistory::record(history, c.text);
        EXPECT_EQ(history, c.after) << c.what;
    }
}

TEST(SearchHistory, FileRoundTripAndUnreadableFilesAreAnEmptyHistory) {
    const QString path = testing_support::testHome() + "/KXFonts/fontsearch.plist";
    EXPECT_EQ(KXSearchHistory::filePath().section('/', -2), "KXFonts/fontsearch.plist");
    EXPECT_TRUE(KXSearchHistory::read(path).isEmpty()) << "missing file";
    ASSERT_TRUE(KXSearchHistory::write({"B", "A"}, path));
    EXPECT_EQ(KXSearchHistory::read(path), (QStringList{"B", "A"}));
    ASSERT_TRUE(KXSearchHistory::write({}, path));
    // The file is read directly here because KXSearchHistory::read() gives an empty list for a
    // missing file as well and could not tell whether the array was written.
    EXPECT_EQ(PropertyList::read(path), QVariant(QVariantList{})) << "cleared: an empty array";
    ASSERT_TRUE(PropertyList::write(path, QVariantMap{{"a", "b"}}));
    EXPECT_TRUE(KXSearchHistory::read(path).isEmpty()) << "root not an array";
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a plist");
    // Closing writes out the buffered text; otherwise the read below might still find an empty
    // file.
    junk.close();
    EXPECT_TRUE(KXSearchHistory::read(path).isEmpty());
}

TEST(SearchWordLayout, TwoNarrowWordsSitOnOneLineAndMeasure34) {
    const auto narrow = [](const QString&) { return 40.0; };
    // A word of 40 gets 20 of padding, making 60. The first starts at 10, the second at 10 + 60 +
    // 10 = 80 and ends at 140, inside the 150.
    const auto frames = KXSearchWordLayout::layout({"宋体", "黑体"}, 150, narrow);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], QRectF(10, 10, 60, 24));
    EXPECT_EQ(frames[1], QRectF(80, 10, 60, 24));
    // One line measures the top margin of 10 plus the height of 24. The measurement is given no
    // width, unlike the layout.
    EXPECT_EQ(KXSearchWordLayout::measuredHeight({"宋体", "黑体"}, narrow), 34);
    // No words give no height at all, which a caller must tell apart from a height of 0.
    EXPECT_FALSE(KXSearchWordLayout::measuredHeight({}, narrow).has_value());
}

TEST(SearchWordLayout, AWideWordIsCappedInTheLayoutButNotInTheMeasurement) {
    const auto width = [](const QString& w) { return w == "wide" ? 200.0 : 40.0; };
    // The first two words end at 70 and 140, so the third starts at 150; capped at 110 it ends at
    // 260.
    const auto frames = KXSearchWordLayout::layout({"a", "b", "wide"}, 300, width);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2], QRectF(150, 10, 110, 24)) << "110 wide, fits on the first line of 300";
    // The measurement counts 210 at x 150 against 268: it wraps to a second line.
    EXPECT_EQ(KXSearchWordLayout::measuredHeight({"a", "b", "wide"}, width), 66);
    // A narrow row wraps in the layout too.
    const auto narrow = KXSearchWordLayout::layout({"a", "b", "c"}, 150, width);
    // The third word would run from 150 to 210, past the width of 150, so it starts a new line at
    // 10 + 24 + 8 = 42. The same step of 32 takes the measured height from 34 to 66.
    EXPECT_EQ(narrow[2], QRectF(10, 42, 60, 24));
}

TEST(SearchGenerations, AnOlderAnswerNeverReplacesANewerOne) {
    KXSearchGenerations g;
    const quint64 typed = g.beginAction();
    const quint64 search = g.beginAction();
    // Beginning the second action is enough to outdate the first: its answer is refused although
    // no newer one has been accepted yet.
    EXPECT_FALSE(g.accept(typed)) << "answer for an older text";
    EXPECT_TRUE(g.accept(search));

    // One click sends two requests: both apply in the order they arrive, unless
    // the newer one arrived first.
    const quint64 suggestion = g.beginAction();
    // issue() numbers another request of the same action, so the suggestion's number stays
    // acceptable; a second beginAction() here would have refused it.
    const quint64 clickSearch = g.issue();
    EXPECT_TRUE(g.accept(suggestion));
    EXPECT_TRUE(g.accept(clickSearch));
    const quint64 s2 = g.beginAction();
    const quint64 c2 = g.issue();
    // Accepting the newer number closes the door on the older one, even within one action.
    EXPECT_TRUE(g.accept(c2));
    EXPECT_FALSE(g.accept(s2));
    // Accepting an answer does not use its number up: it stays current until another action
    // begins.
    EXPECT_TRUE(g.isCurrent(c2));
    g.beginAction();  // e.g. the other side of the results switch
    EXPECT_FALSE(g.isCurrent(c2));
}
