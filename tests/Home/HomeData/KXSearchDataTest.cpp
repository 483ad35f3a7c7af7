// The local searches: by name, by keyword and by an id list.

#include "Home/HomeData/KXSearchData.h"
#include "Home/HomeData/KXSearchQueries.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "support/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <QSet>

using testing_support::firstIds;

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);
    }
};

TEST_F(SearchTest, NameSearchFindsEveryFontWithTheCharacterHiddenAndAllCharacterSetsIncluded) {
    const QList<int> ids = firstIds(KXSearchData().searchDataByKeyword("体"));
    EXPECT_EQ(QSet<int>(ids.cbegin(), ids.cend()), (QSet<int>{201, 301, 401, 501}));
    EXPECT_TRUE(KXSearchData().searchDataByKeyword("x' OR '1'='1").empty()) << "the text is a value, not SQL";
}

TEST_F(SearchTest, KeywordRowsBecomeRecordsNamedByTheirKeyword) {
    const KXFontEntryList entries = KXSearchData().searchDataByParticipleword("黑");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first()->fontname, "黑体");
    EXPECT_EQ(entries[0].first()->fontid, 0);
}

TEST_F(SearchTest, IdListSearchKeepsTheListsOrder) {
    EXPECT_EQ(firstIds(KXSearchData().searchDataByword("301,101,999,501")), (QList<int>{301, 101, 501}));
    EXPECT_TRUE(KXSearchData().searchDataByword("").empty());
}

TEST_F(SearchTest, SuggestionNamesAreTheNameSearchsFontsInItsOrder) {
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    const KXFontEntryList full = KXSearchData().searchDataByKeyword("");  // every font, families too
    const KXFontEntryList names = KXSearchData().suggestionDataByKeyword("");
    EXPECT_EQ(testing_support::entryIds(names), testing_support::entryIds(full));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0].first()->fontname, full[0].first()->fontname);
}

TEST_F(SearchTest, SuggestionsHandOverTheirRowsWithoutMakingRecords) {
    // The page makes the records of the rows it shows; a suggestion list of
    // tens of thousands of fonts must not make them all on every keystroke.
    const KXFontEntryList rows = KXSearchQueries::suggestions("体");
    ASSERT_FALSE(rows.empty());
    for (const KXFontEntry& e : rows)
        for (size_t i = 0; i < e.fonts.size(); ++i)
            EXPECT_FALSE(e.fonts.made(i)) << "font " << e.fonts.fontid(i);
}
