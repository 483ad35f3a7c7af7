// The names index the search answers from while the user types: it must find
// exactly what the file's LIKE finds, in the same order and families, and
// forget what the file no longer holds.

#include "Home/HomeData/KXCatalogueSql.h"
#include "Home/HomeData/KXSearchData.h"
#include "Home/HomeData/KXSearchQueries.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "support/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <QThread>

using testing_support::entryIds;
using testing_support::firstIds;

namespace {

// Each test asks one text of two readers and compares the font ids entry by entry: the names
// index, directly or through the suggestions built on it, and a LIKE query on the catalogue file.
// The fixture writes a fresh catalogue before each test and installs a memory context, which a
// test can change to mark fonts as recommended. Folding of families is a flag in a shared object,
// so it reaches both readers at once. Several tests make the index first and then change the file,
// the flag or the context, to show that an answer made earlier is not handed out stale.
QVariantMap named(int fontid, const QVariant& name, const QVariant& family = {}, int isDefault = 0) {
    return {{"fontid", fontid},
            {"fontname", name},
            {"sort_name", family},
            {"is_sort_default", isDefault},
            {"codeid", 1}};
}

class NameIndexTest : public ::testing::Test {
  protected:
    // Font 40 has a null name and font 50 an empty one. LIKE '%%' matches an empty string but
    // never a null, so the empty text must list 50 and leave out 40.
    void SetUp() override {
        // Rows lie in the table in this order, which is not the id order.
        ASSERT_TRUE(testing_support::writeCatalogue(
            KXPaths::catalogueFile(),
            {named(30, "Wave Sans Bold", "wave"), named(10, "wave sans regular", "wave", 1),
             named(20, "WAVE SERIF", "waveserif"), named(40, QVariant()), named(50, ""),
             named(60, "Élan Display", "elan"), named(70, "élan text", "elan"),
             named(80, "青柳隶书 常规", "qingliu"), named(90, "青柳隶书 粗", "qingliu", 1),
             named(95, "100% Grotesk"), named(96, "snake_case mono"), named(97, "Qa"), named(98, "bQ")}));
        KXCatalogueContext::setCurrent(context);
    }
    void TearDown() override {
        // The current context and the family flag both outlive the fixture. Left as they are, a
        // flag still on would fold the entries of the next test, which expects its fonts apart.
        KXCatalogueContext::setCurrent(nullptr);
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);
    }

    static KXBaseDBManager& db() { return KXBaseDBManager::shareDBManager(); }

    // What the file's LIKE answers, as the search read it before it had the index.
    static KXFontEntryList fromTheFile(const QString& text) {
        // The text is bound as a value, yet a % or _ inside it still works as a wildcard: "100%"
        // is asked as '%100%%'.
        KXSqlQuery query{QStringLiteral("SELECT %1, rowid AS kx_row FROM fp_fonts WHERE fontname LIKE ?")
                             .arg(KXCatalogueSql::recordColumns()),
                         {'%' + text + '%'}};
        // The expected ids are listed as the rows lie in the table, so "w" gives 30, 10, 20 and
        // not 10, 20, 30.
        query.order = KXSqlQuery::Order::TableOrder;
        return db().soringDataBySqlString(query);
    }

    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
};

TEST_F(NameIndexTest, FindsWhatTheFilesLikeFindsInItsOrderAndFamilies) {
    struct Case {
        const char* text;
        QList<int> ids;  // in table order
    };
    // SQLite's LIKE folds only ASCII letters, so "LAN" finds both 60 and 70 while "É" finds 60
    // alone. "ab" guards the edge between neighbours: fonts 97 "Qa" and 98 "bQ" would hold it if
    // their names were searched as one run of text.
    const Case cases[] = {
        {"w", {30, 10, 20}},  // ASCII letters in either case
        {"WAVE s", {30, 10, 20}},
        {"sans", {30, 10}},
        {"É", {60}},  // other letters only as they are
        {"élan", {70}},
        {"LAN", {60, 70}},
        {"青柳", {80, 90}},
        {"隶书 粗", {90}},
        {"ab", {}},  // never across two names
        {"zzz", {}},
        {"", {30, 10, 20, 50, 60, 70, 80, 90, 95, 96, 97, 98}},  // every named font, the empty name too
    };
    for (const bool families : {false, true}) {
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(families);
        for (const Case& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            const std::optional<KXFontEntryList> found = db().fontsWithNameContaining(text);
            ASSERT_TRUE(found.has_value()) << c.text;
            QList<int> ids;
            for (const QList<int>& entry : entryIds(*found)) ids << entry;
            // The literal ids hold only while the families are apart. Folding moves fonts next to
            // their family, 10 ahead of 30 for example, so the folded round is checked against the
            // file alone.
            if (!families) EXPECT_EQ(ids, c.ids) << c.text;
            EXPECT_EQ(entryIds(*found), entryIds(fromTheFile(text)))
                << c.text << (families ? " (families)" : "");
        }
    }
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    // Fonts 30 and 10 share the family "wave" and 10 is its default, so they make one entry, {10,
    // 30}. Font 20 belongs to "waveserif" and stays an entry of its own.
    EXPECT_EQ(entryIds(*db().fontsWithNameContaining("wave s")), (QList<QList<int>>{{10, 30}, {20}}))
        << "a family's default font first";
}

TEST_F(NameIndexTest, LikesWildcardsAreLeftToTheFile) {
    for (const char* text : {"%", "100%", "e_c", "_"}) {
        // No value means "ask the file", which is different from an empty list, the answer for a
        // plain text that no name holds. The suggestions must then still come out as LIKE gives
        // them.
        EXPECT_FALSE(db().fontsWithNameContaining(QString::fromUtf8(text)).has_value()) << text;
        EXPECT_EQ(entryIds(KXSearchData().suggestionDataByKeyword(QString::fromUtf8(text))),
                  entryIds(fromTheFile(QString::fromUtf8(text))))
            << text;
    }
    EXPECT_EQ(firstIds(KXSearchData().suggestionDataByKeyword("e_c")), (QList<int>{96}));
}

TEST_F(NameIndexTest, AnUpdateOrANewFileIsFoundAtTheNextLetter) {
    // With the index made beforehand, the update below meets one that already holds "WAVE SERIF"
    // for font 20.
    ASSERT_TRUE(db().prepareNameIndex());
    EXPECT_EQ(firstIds(KXSearchData().suggestionDataByKeyword("serif")), (QList<int>{20}));

    bool ok = false;
    // Font 20 is in the table and gets a new name, while 99 is a new row. "serif" must therefore
    // move from 20 to 99. The result is checked straight after the call, so the callback has to
    // have run by the time it returns.
    db().updateDataWithdDatas({QVariantMap{{"fontid", 20}, {"fontname", "Wave Slab"}},
                               QVariantMap{{"fontid", 99}, {"fontname", "Serifa"}, {"codeid", 1}}},
                              [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    EXPECT_EQ(firstIds(KXSearchData().suggestionDataByKeyword("serif")), (QList<int>{99}));
    EXPECT_EQ(firstIds(KXSearchData().suggestionDataByKeyword("slab")), (QList<int>{20}));

    const QString fresh = KXPaths::catalogueFile() + ".new";
    ASSERT_TRUE(testing_support::writeCatalogue(fresh, {named(7, "Serif Nouveau")}));
    // The new file holds font 7 alone, so both names found by the update, 99 for "serif" and 20
    // for "slab", have to vanish with the old file.
    ASSERT_TRUE(db().replaceDatabaseFile(fresh));
    EXPECT_EQ(firstIds(KXSearchData().suggestionDataByKeyword("serif")), (QList<int>{7}));
    EXPECT_TRUE(KXSearchData().suggestionDataByKeyword("slab").empty());
}

TEST_F(NameIndexTest, ASuggestionIsTheKeywordsWhenOneHoldsTheTextAndTheNamesOtherwise) {
    // The catalogue's keywords: "黑体", "楷书" and "Wave"; the names index knows them once made.
    {
        // The keyword has to be in the file before prepareNameIndex runs, since that is when the
        // keywords are read. The block ends this separate handle's life first.
        SqliteDatabase file;
        ASSERT_TRUE(file.open(KXPaths::catalogueFile()));
        ASSERT_TRUE(file.run("INSERT INTO fp_keyword (keyword) VALUES (?)", {QStringLiteral("Wave")}));
    }
    // The answer is a "may": until the keywords are known even "zzz" gets true, so that no keyword
    // is missed. Once they are known the same text gets false.
    EXPECT_TRUE(db().keywordsMayHold("zzz")) << "not known before the index is made";
    ASSERT_TRUE(db().prepareNameIndex());
    struct Case {
        const char* text;
        bool keywords;  // answered by the keywords
    };
    // "Wave S" is longer than the keyword "Wave", so no keyword holds it and the names answer.
    // "体楷" would be found only by reading "黑体" and "楷书" as one text.
    for (const Case& c : {Case{"黑", true}, Case{"楷书", true}, Case{"WAV", true}, Case{"ave", true},
                          Case{"", true}, Case{"Wave S", false}, Case{"体楷", false}, Case{"sans", false},
                          Case{"zzz", false}}) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(db().keywordsMayHold(text), c.keywords) << c.text;
        const KXFontEntryList fromKeywords = KXSearchData().searchDataByParticipleword(text);
        EXPECT_EQ(fromKeywords.empty(), !c.keywords) << c.text;
        const KXFontEntryList expected = c.keywords ? fromKeywords : fromTheFile(text);
        EXPECT_EQ(entryIds(KXSearchQueries::suggestions(text)), entryIds(expected)) << c.text;
    }
    EXPECT_TRUE(db().keywordsMayHold("%")) << "a wildcard is left to the file";
}

TEST_F(NameIndexTest, ALongCataloguesNamesLookedThroughInPiecesFindWhatTheFileFinds) {
    // Long enough for its names to be looked through in several pieces at
    // once; names that match lie on both sides of every piece's edge, and a
    // match may not run from one name into the next.
    constexpr int kFonts = 70000;
    // Even i gives "x0y", "x2y" and so on, odd i gives "Font 1", "Font 3", and the id is i + 1.
    // "Font 6999" thus matches i = 6999 and also 69991, 69993, 69995, 69997 and 69999 near the
    // table's end, far apart in the list.
    QVariantList fonts;
    for (int i = 0; i < kFonts; ++i)
        fonts << named(i + 1, i % 2 ? QStringLiteral("Font %1").arg(i) : QStringLiteral("x%1y").arg(i));
    ASSERT_TRUE(testing_support::writeCatalogue(KXPaths::catalogueFile(), fonts));
    for (const char* text : {"", " ", "34999", "35000", "y", "yx", "Font 6999", "x0y"}) {
        const std::optional<KXFontEntryList> found = db().fontsWithNameContaining(QString::fromUtf8(text));
        ASSERT_TRUE(found.has_value()) << text;
        EXPECT_EQ(entryIds(*found), entryIds(fromTheFile(QString::fromUtf8(text)))) << '"' << text << '"';
    }
    // Only i = 35000 has these digits in its name, "x35000y", and its id is one higher.
    EXPECT_EQ(firstIds(*db().fontsWithNameContaining("35000")), (QList<int>{35001}));
}

TEST_F(NameIndexTest, TheAnswerOfEveryNameMadeAheadIsTheFilesAtTheTimeItIsAsked) {
    // Made while the families are apart and nothing is recommended.
    ASSERT_TRUE(db().prepareNameIndex());
    // The flag changes after the answer was prepared, so one kept with the families apart no
    // longer fits.
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    EXPECT_EQ(entryIds(*db().fontsWithNameContaining("")), entryIds(fromTheFile(""))) << "families folded since";

    ASSERT_TRUE(db().prepareNameIndex());
    context->setRecommendation(QString(), QStringLiteral("30"), QString());
    const KXFontEntryList recommended = *db().fontsWithNameContaining("");
    EXPECT_EQ(entryIds(recommended), entryIds(fromTheFile(""))) << "a font recommended since";
    // Without the recommendation the default font would lead, as {10, 30}. The entry comes first
    // in the list because font 30 is the table's first row.
    EXPECT_EQ(entryIds(recommended).first(), (QList<int>{30, 10})) << "the recommended font leads its family";

    // Prepared once more, so that the added font outdates an answer that already takes the
    // recommendation into account.
    ASSERT_TRUE(db().prepareNameIndex());
    bool ok = false;
    db().updateDataWithdDatas({QVariantMap{{"fontid", 99}, {"fontname", "Serifa"}, {"codeid", 1}}},
                              [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    const KXFontEntryList updated = *db().fontsWithNameContaining("");
    EXPECT_EQ(entryIds(updated), entryIds(fromTheFile(""))) << "a font added since";
    EXPECT_TRUE(firstIds(updated).contains(99));

    // Asked again at once and after the next one is made: the same answer.
    ASSERT_TRUE(db().prepareNameIndex());
    for (int ask = 0; ask < 3; ++ask) {
        EXPECT_EQ(entryIds(*db().fontsWithNameContaining("")), entryIds(fromTheFile(""))) << "ask " << ask;
        // Asks 0 and 1 follow each other directly. The pause after ask 1 leaves time for work in
        // the background before ask 2.
        QThread::msleep(ask == 1 ? 800 : 0);
    }
}

}  // namespace
