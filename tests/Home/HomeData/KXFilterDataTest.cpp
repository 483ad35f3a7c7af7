// Tag filters, the filter order, id-list selections and the licence-tag counts.

#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXSortingData.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "support/CatalogueFixture.h"
#include "support/FileOpenings.h"
#include "support/SqliteStatementRuns.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using testing_support::firstIds;

namespace {

// Shared ground for the tests: a fresh standard catalogue, a context held in memory that the tests
// fill with recommendations and web lists, and family grouping switched off. With one font in each
// entry, the first ids of a result name the whole result, so tests can compare plain id lists. A
// test that needs families switches them on itself.
class FilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An ASSERT that fails in SetUp keeps the test body from running, so no test compares its
        // lists against a catalogue that was not written.
        ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
        KXCatalogueContext::setCurrent(context);
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);  // one entry per font
    }
    // The current context is process-wide, so it is taken away here; otherwise the next test would
    // start with this one's recommendations and marks.
    void TearDown() override { KXCatalogueContext::setCurrent(nullptr); }

    // Takes the choices by value: the call below removes the font-tag group from the map it is
    // given, and the tables of cases are const.
    QList<int> filter(QVariantMap tags, const QString& webOrder = {}) {
        return firstIds(KXFilterData().dataByTagsDictionaryWithWebOrder(tags, webOrder));
    }

    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
};

}  // namespace

// Tags inside an ordinary group are joined by OR, the groups among themselves by AND, and font
// tags by AND. So font tags 1 and 11 leave 301 and 101, and adding licence tag 12, which neither
// holds, leaves nothing. A group present but empty selects no font, whereas no group at all
// selects every shown font. The text with quotes is just a tag that no font holds.
TEST_F(FilterTest, GroupsMatchAnyOfTheirTagsAndFontTagsMatchAll) {
    // Without an order list: heat ascending (301 10, 201 20, 103 30, 102 40, 101 50, 403 80, 601 90).
    const struct {
        QVariantMap tags;
        QList<int> ids;
    } cases[] = {
        {{{"风格", QVariantList{"2", "3"}}}, {301, 201, 103, 102, 403}},
        {{{"风格", QVariantList{"1"}}, {"授权", QVariantList{"11", "12"}}}, {301, 101}},
        {{{"字体标签", QVariantList{"1", "11"}}}, {301, 101}},
        {{{"字体标签", QVariantList{"1", "11"}}, {"授权", QVariantList{"12"}}}, {}},
        {{{"风格", QVariantList{}}}, {}},
        {{}, {301, 201, 103, 102, 101, 403, 601}},  // hidden 501 and codeid 2/3 never
        {{{"风格", QVariantList{"1' OR '1'='1"}}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(filter(c.tags), c.ids) << c.tags.keys().join('|').toStdString();

    QVariantMap tags{{"字体标签", QVariantList{"1"}}, {"风格", QVariantList{"2"}}};
    // The map is passed by reference and comes back without its font-tag group. A caller that
    // wants to use the same choices twice has to copy them first, as the later tests do.
    KXFilterData().dataByTagsDictionaryWithWebOrder(tags, {});
    EXPECT_EQ(tags.keys(), QStringList{"风格"}) << "the font-tag group is taken out of the caller's choices";
}

TEST_F(FilterTest, RecommendedAndWebOrdersAreJoinedWithOneComma) {
    // The comma is added only between two texts that are not empty and only where the first does
    // not end in one. An empty side adds nothing, neither a leading nor a trailing comma.
    EXPECT_EQ(KXFilterData::joinOrderLists("5,9,4", "12,13,"), "5,9,4,12,13,");
    EXPECT_EQ(KXFilterData::joinOrderLists("5,9,4,", "12,13,"), "5,9,4,12,13,");
    EXPECT_EQ(KXFilterData::joinOrderLists("", "12,13,"), "12,13,");
    EXPECT_EQ(KXFilterData::joinOrderLists("5,9,4", ""), "5,9,4");

    // 601 ends the recommended text and 102 starts the web order: both keep their place.
    context->setRecommendInfo({{"recommend", "403,601"}});
    // Without the joining comma, "403,601" and "102," would run together as 403,601102, and both
    // 601 and 102 would lose their place. The fonts in no list follow in another order than the
    // heat order used without a list: 101 with heat 50 now stands before 301 with heat 10.
    EXPECT_EQ(filter({}, "102,"), (QList<int>{403, 601, 102, 101, 201, 103, 301}));
}

TEST_F(FilterTest, TheWholeCatalogueIsReadOnceUntilTheFileOrTheMarksChange) {
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    auto everything = [] {
        QVariantMap none;
        return KXFilterData().dataByTagsDictionaryWithWebOrder(none, {});
    };
    const KXFontEntryList first = everything();
    ASSERT_FALSE(first.empty());
    // Written into the first list on purpose: if two answers shared their records, the changed
    // name would turn up in the second.
    first.front().first()->fontname = "changed in one list";
    const KXFontEntryList again = everything();
    EXPECT_EQ(testing_support::entryIds(again), testing_support::entryIds(first));
    // The first list is still alive here, so two different addresses really mean two records, not
    // one address used again.
    EXPECT_NE(again.front().first(), first.front().first()) << "records of its own";
    EXPECT_NE(again.front().first()->fontname, "changed in one list");

    // The family qingliu: 101 (its default) first; a recommended font goes before it.
    auto qingliu = [](const KXFontEntryList& rows) {
        // Returns the ids of the entry that holds 101 in the order of the entry, so the checks see
        // the order inside the family and not only who belongs to it. No such entry gives an empty
        // list, which fails the comparison.
        for (const QList<int>& ids : testing_support::entryIds(rows))
            if (ids.contains(101)) return ids;
        return QList<int>();
    };
    EXPECT_EQ(qingliu(again), (QList<int>{101, 103, 102}));
    // The file stays as it was and only the recommendation changes, so an answer kept from before
    // would still begin with 101. Behind the recommended 102 the old order goes on: the default
    // 101, then 103.
    context->setRecommendation({}, "102", {});
    EXPECT_EQ(qingliu(everything()), (QList<int>{102, 101, 103})) << "the marks are part of the answer";

    bool ok = false;
    // Written through the shared manager, so rows read before must stop answering. The result is
    // checked directly after the call, which relies on the callback having run by the time the
    // call returns.
    KXBaseDBManager::shareDBManager().updateDataWithdDatas({QVariantMap{{"fontid", 301}, {"is_show", 0}}},
                                                           [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    for (const QList<int>& ids : testing_support::entryIds(everything())) EXPECT_FALSE(ids.contains(301));
}

namespace {

// Rows whose places hang on ties (equal heat and default_sort, NULLs), on the
// shown mark (0, NULL) and on the character set (NULL, 0, 2), in families
// split by them.
QVariantList tiedFonts() {
    // The columns are QVariants and not numbers so that a case can put NULL in them, which sorts
    // and compares differently from 0.
    auto font = [](int id, const QVariant& family, const QVariant& defaultSort, const QVariant& heat,
                   const QVariant& codeid, const QVariant& shown, int familyDefault) {
        return QVariantMap{{"fontid", id},          {"fontname", QStringLiteral("并列%1").arg(id)},
                           {"sort_name", family},   {"default_sort", defaultSort},
                           {"heat", heat},          {"codeid", codeid},
                           {"is_show", shown},      {"is_sort_default", familyDefault},
                           {"tags", ",1,"},         {"language", ",1,"}};
    };
    const QVariant null;
    // Fonts 701, 702 and 704 share family, default_sort and heat. 702 differs by its NULL
    // character set and by being the family's default, 704 by being hidden, so neither sort column
    // can separate them. 709 joins the family qingliu of the standard catalogue, which mixes the
    // added rows with the existing ones.
    return {font(701, "bing", 55, 45, 1, 1, 0),    font(702, "bing", 55, 45, null, 1, 1),
            font(703, null, 55, 45, 0, null, 0),   font(704, "bing", 55, 45, 1, 0, 0),
            font(705, "wu", 60, 50, 1, 1, 1),      font(706, "wu", 60, 50, 2, 1, 0),
            font(707, "wu", null, null, 1, 1, 0),  font(708, null, 55, 45, 0, 1, 0),
            font(709, "qingliu", 90, 50, 1, 1, 0), font(710, "bing", null, 45, 3, 1, 0)};
}

// Each entry's fonts with their marks and the family size the first carries.
QStringList described(const KXFontEntryList& entries) {
    // One text for each entry, its fonts written as id/marks/familyNum with spaces between.
    // Comparing these lists checks order, grouping, marks and family size at once, and a failure
    // prints readably. The searches for texts such as "706/" rely on the slash after the id.
    QStringList out;
    for (const KXFontEntry& entry : entries) {
        QStringList fonts;
        for (size_t i = 0; i < entry.fonts.size(); ++i)
            fonts << QStringLiteral("%1/%2/%3")
                         .arg(entry.fonts.fontid(i))
                         .arg(int(entry.fonts.slot(i).marks()))
                         .arg(entry.fonts[i]->familyNum);
        out << fonts.join(' ');
    }
    return out;
}

}  // namespace

TEST_F(FilterTest, WithoutATagTheRowsTheHomeListReadAnswerExactlyAsTheFileWould) {
    ASSERT_TRUE(testing_support::writeCatalogue(KXPaths::catalogueFile(),
                                                testing_support::standardCatalogueFonts() + tiedFonts()));
    // Web lists put marks on fonts, and the marks are part of what is compared, so the lists stay
    // the same for both ways of answering.
    context->setWebFontLists({"707", "102"}, {"707", "705", "102"});
    // The file's answer: a manager of its own, which holds no rows read before.
    auto fromFile = [](const KXSqlQuery& query) {
        // The manager is made anew for every query and dropped afterwards, so the expected answer
        // can never come from kept rows.
        return described(KXBaseDBManager(KXPaths::catalogueFile()).soringDataBySqlString(query));
    };
    auto homeFromFile = [](const KXSqlQuery& query) {
        return described(KXBaseDBManager(KXPaths::catalogueFile()).homeBaseDataArrayBySqlStr(query));
    };
    auto clear = [](const QString& webOrder) {
        QVariantMap none;
        return described(KXFilterData().dataByTagsDictionaryWithWebOrder(none, webOrder));
    };
    // The one read of the whole catalogue, as at start.
    ASSERT_FALSE(KXSortingData().homeDataWithWebOrder("707,").empty());
    // The watch starts after the home list has been read, so that read is not counted. If the
    // watch were not running, the zero counts below would prove nothing.
    FileOpenings openings(KXPaths::catalogueFile());
    ASSERT_TRUE(openings.watching());

    const struct {
        QString recommend, webOrder;
        bool families;
    } cases[] = {{"", "", true},          {"", "", false},         {"708,103", "", true},
                 {"708,103", "", false},  {"", "705,702,", true}, {"710,704", "707,702,701,", false}};
    for (const auto& c : cases) {
        const std::string name = (c.recommend + '|' + c.webOrder + '|' + QString::number(c.families)).toStdString();
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(c.families);
        // The expected queries get the recommendation as an argument, while the tested calls find
        // it in the context. Both setters must therefore receive the same text as the queries, and
        // the "1" must equal the one passed to homeQuery.
        context->setRecommendInfo({{"recommend", c.recommend}});
        context->setRecommendation(c.recommend, c.recommend, "1");
        QVariantMap none;
        const QStringList file = fromFile(KXFilterData::tagsQuery(none, c.recommend, c.webOrder));
        const QStringList fileHome = homeFromFile(KXSortingData::homeQuery(c.recommend, "1", c.webOrder));
        // Throws away the openings made by the two fresh managers just above, so the count taken
        // after the comparisons belongs to the tested calls alone.
        openings.take();
        EXPECT_EQ(clear(c.webOrder), file) << name;
        EXPECT_EQ(described(KXSortingData().homeDataWithWebOrder(c.webOrder)), fileHome) << name;
        EXPECT_EQ(openings.take(), 0) << name << ": answered from the rows read at start";
    }

    // Other settings: other fonts, read from the file.
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    context->setRecommendInfo({{"recommend", "708,103"}});
    context->setRecommendation("708,103", "708,103", "1");
    // This setting changes which character sets belong to the list: 706, with codeid 2, now
    // appears. The kept rows were read without it and cannot know such fonts, so the file has to
    // be opened again.
    UserDefaults::standard().setValue(KXDefaultsKey::GB12345Fonts, "1");
    QVariantMap none;
    const QStringList gb = fromFile(KXFilterData::tagsQuery(none, "708,103", "705,"));
    EXPECT_TRUE(gb.join(' ').contains("706/")) << "the traditional-script font";
    openings.take();
    EXPECT_EQ(clear("705,"), gb);
    EXPECT_GT(openings.takeReads(), 0);
    UserDefaults::standard().setValue(KXDefaultsKey::GB12345Fonts, "0");

    // A changed file: the rows read before answer nothing, and a value the
    // kept rows cannot hold leaves the answer to the file.
    bool ok = false;
    // Each change moves a font for a different reason: 701 becomes hidden, 703 goes from NULL to
    // shown, and 708 gets a default_sort of 5000000000, more than 32 bits hold (4294967295 at
    // most).
    KXBaseDBManager::shareDBManager().updateDataWithdDatas(
        {QVariantMap{{"fontid", 701}, {"is_show", 0}}, QVariantMap{{"fontid", 708}, {"default_sort", "5000000000"}},
         QVariantMap{{"fontid", 703}, {"is_show", 1}}},
        [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    // Reading the home list again gives the manager its chance to keep the changed rows; the
    // answer after it must still equal the file's, whether or not they could be kept.
    ASSERT_FALSE(KXSortingData().homeDataWithWebOrder("707,").empty());
    const QStringList changed = fromFile(KXFilterData::tagsQuery(none, "708,103", "705,"));
    EXPECT_FALSE(changed.join(' ').contains("701/"));
    EXPECT_EQ(clear("705,"), changed);
}

// The result follows the order of the id list: personal tag p1 names 101 before 301, yet 301 comes
// first. A chosen personal tag without fonts leaves nothing, while an empty personal group sets no
// limit. The hidden 501 stays in wherever its tags match.
TEST_F(FilterTest, PersonalTagsLimitTheEnterpriseSetInItsOrder) {
    context->setMyfontFilterTags({QVariantMap{{"id", "p1"}, {"fonts", QVariantList{101, 301}}},
                                  QVariantMap{{"id", "p2"}, {"fonts", QVariantList{}}}});
    const QString ids = "301,101,102,501,402";
    const struct {
        QVariantMap tags;
        QList<int> ids;
    } cases[] = {
        {{{"个人标签", QVariantList{"p1"}}}, {301, 101}},
        {{{"个人标签", QVariantList{"p2"}}, {"风格", QVariantList{"1"}}}, {}},
        {{{"个人标签", QVariantList{}}}, {301, 101, 102, 501, 402}},  // no character-set or shown test here
        {{{"字体标签", QVariantList{"1"}}}, {301, 101, 102, 501}},
        {{{"风格", QVariantList{"2", "11"}}}, {301, 101, 102, 501, 402}},
    };
    for (const auto& c : cases) {
        // The call works on a copy, so the group names printed on failure are those the case
        // started with.
        QVariantMap tags = c.tags;
        EXPECT_EQ(firstIds(KXFilterData().filterDataWithFontids(ids, tags)), c.ids)
            << c.tags.keys().join('|').toStdString();
    }
}

TEST_F(FilterTest, IdListSelectionsKeepShownFontsOnly) {
    // The closing comma of the id list adds no entry, and the fonts come back in the order of the
    // list.
    EXPECT_EQ(firstIds(KXFilterData().recentDataWithIDs("301,101,")), (QList<int>{301, 101}));
    EXPECT_EQ(firstIds(KXFilterData().recentDataWithIDs("501,101")), (QList<int>{101})) << "501 is hidden";
    EXPECT_TRUE(KXFilterData().recentDataWithIDs("").empty());
    // Only the number is checked here: one of the three ids, 501, is hidden.
    EXPECT_EQ(KXFilterData().fontDataWithFontID("402,501,103").size(), 2u);
}

TEST_F(FilterTest, LicenceTagCountsArePublishedWhenComplete) {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    // Emptied first because the wait below ends as soon as the map holds anything; counts left by
    // an earlier test would end it at once.
    global.setCopyrightCountDic({});
    // Tag ids may come as text or as number, but the counts are keyed by text in both cases. A tag
    // held by no font, such as 77, still gets its entry with count 0.
    KXFilterData().copyrightDataCountWithCopyrightInfo(
        {{"data", QVariantList{QVariantMap{{"tagid", "11"}, {"tagname", "商用"}},
                               QVariantMap{{"tagid", 12}, {"tagname", "个人"}},
                               QVariantMap{{"tagid", "77"}, {"tagname", "无"}}}}});
    ASSERT_TRUE(waitUntil([&] { return !global.copyrightCountDic().isEmpty(); }));
    // The first map seen that is not empty must already hold all three tags. If the counts were
    // published one by one, the checks below could find some of them missing.
    const QVariantMap counts = global.copyrightCountDic();
    EXPECT_EQ(counts.value("11").toMap(), (QVariantMap{{"count", 2}, {"name", "商用"}}));
    EXPECT_EQ(counts.value("12").toMap().value("count").toInt(), 2);  // 103 and 601
    EXPECT_EQ(counts.value("77").toMap().value("count").toInt(), 0);
}

TEST_F(FilterTest, LicenceTagCountsAfterTheHomeListComeFromItsRows) {
    // A tag text that looks like a pattern counts only where it is held, as instr finds it.
    const QVariantMap info{{"data", QVariantList{QVariantMap{{"tagid", "11"}, {"tagname", "商用"}},
                                                 QVariantMap{{"tagid", 12}, {"tagname", "个人"}},
                                                 QVariantMap{{"tagid", "1%"}, {"tagname", "无"}},
                                                 QVariantMap{{"tagid", "77"}, {"tagname", "无"}}}}};
    // Counted before the home list is read. The other way round both results would come from the
    // kept rows and the comparison would say nothing about the file.
    const QVariantMap fromFile = KXFilterData::copyrightCounts(info);
    KXSortingData().homeDataWithWebOrder(QString());
    FileOpenings openings(KXPaths::catalogueFile());
    ASSERT_TRUE(openings.watching());
    EXPECT_EQ(KXFilterData::copyrightCounts(info), fromFile);
    EXPECT_EQ(openings.take(), 0) << "counted from the file again";
    EXPECT_EQ(fromFile.value("11").toMap().value("count").toInt(), 2);
    EXPECT_EQ(fromFile.value("12").toMap().value("count").toInt(), 2);

    // Under another character-set setting the kept rows do not answer.
    UserDefaults::standard().setValue(KXDefaultsKey::bigFontsSet, 1);
    // The counts themselves are not compared; what matters is that the file was read although rows
    // are being kept.
    KXFilterData::copyrightCounts(info);
    EXPECT_GT(openings.takeReads(), 0);
    // The defaults are shared by the process, so the setting must not stay behind for later tests.
    UserDefaults::standard().remove(KXDefaultsKey::bigFontsSet);
}

TEST_F(FilterTest, FilterResultArrivesOnTheMainThread) {
    QVariantMap tags{{"字体标签", QVariantList{"1", "11"}}};
    // Optional, so that a list which has not come yet can be told from one that came empty.
    std::optional<KXFontEntryList> list;
    KXFilterData().dataByTagsDictionary(tags, [&](KXFontEntryList entries) { list = std::move(entries); });
    // Checked before any waiting: the font-tag group leaves the caller's map during the call
    // itself, not when the result arrives.
    EXPECT_FALSE(tags.contains("字体标签"));
    ASSERT_TRUE(waitUntil([&] { return list.has_value(); }));
    EXPECT_EQ(firstIds(*list), (QList<int>{301, 101}));
}

// The weight bounds are both open: 201 and 299 are in, 200 and 300 are out. For languages, true
// picks tag 1 and false picks tag 2, so 301 with ",1,2," is in both lists. 403 with ",12," is in
// neither, because a tag counts as a whole and not as part of a longer one.
TEST_F(FilterTest, WeightAndLanguageSelectionsLookAtThatColumnAlone) {
    // Shown or not and every character set: only the column decides.
    const QMap<int, QVariantMap> changes{
        {101, {{"font_weight", 250}}},
        {102, {{"font_weight", 200}}},
        {103, {{"font_weight", 299}}},
        {201, {{"language", ",2,"}}},
        {301, {{"language", ",1,2,"}, {"font_weight", 300}}},
        {402, {{"font_weight", 260}}},
        {403, {{"language", ",12,"}}},
        {501, {{"font_weight", 201}}},
    };
    QVariantList fonts;
    for (const QVariant& row : testing_support::standardCatalogueFonts()) {
        QVariantMap font = row.toMap();
        // Inserting one map into another replaces the columns named in the changes and keeps the
        // rest. A font without changes gets an empty map and stays as it was.
        font.insert(changes.value(font.value("fontid").toInt()));
        fonts << font;
    }
    ASSERT_TRUE(testing_support::writeCatalogue(KXPaths::catalogueFile(), fonts));

    KXFilterData filter;
    EXPECT_EQ(firstIds(filter.dataByFontWeight()), (QList<int>{101, 103, 402, 501}));
    EXPECT_EQ(firstIds(filter.dataByLanguage(true)), (QList<int>{101, 102, 103, 301, 401, 402, 501, 601}));
    EXPECT_EQ(firstIds(filter.dataByLanguage(false)), (QList<int>{201, 301}));
    EXPECT_TRUE(filter.getMemberData().empty());
}

namespace {

// Tags texts a substring test could mistake: NULL, empty, a tag inside a
// longer one and at either end of one, no closing comma, another case, wide
// characters, a number; on hidden rows and every character set, in families
// and ties.
QVariantList taggedFonts() {
    const QVariant null;
    const QVariantList tags = {null,      "",    ",1,",       ",11,",   ",21,2,",    ",1,11,", "1,",
                               ",1",      ",a,", ",A,2,",     ",标签,", ",标签2,1,", 1,        ",2,,1,",
                               ",12,31,", ",,",  ",2,21,11,", ",1,2,",  ",11,1,",    ",3,",    ",1,3,"};
    QVariantList fonts;
    // There are 21 tag texts and 42 rows, so each text occurs twice, 21 rows apart, and the cycles
    // of the other columns give many pairs different surroundings. The text ",1," is held by 902,
    // hidden because 2 % 9 is 2, and by 923, which is shown.
    for (int i = 0; i < int(tags.size()) * 2; ++i) {
        const int id = 900 + i;
        // The first condition that fits decides. Row 19 meets both the second and the third (19 %
        // 7 is 5, 19 % 5 is 4) and gets 3, not NULL; row 4 meets only the third and gets NULL.
        const QVariant codeid = i % 7 == 3   ? QVariant(2)
                                : i % 7 == 5 ? QVariant(3)
                                : i % 5 == 4 ? null
                                             : QVariant(1);
        fonts << QVariantMap{{"fontid", id},
                             {"fontname", QStringLiteral("标签%1").arg(id)},
                             {"sort_name", i % 3 == 0 ? null : QVariant(i % 3 == 1 ? "bing" : "wu")},
                             {"default_sort", i % 4 == 0 ? null : QVariant(50 + i % 3)},
                             {"heat", i % 6 == 0 ? null : QVariant(40 + i % 2)},
                             {"codeid", codeid},
                             {"is_show", i % 9 == 2    ? QVariant(0)
                                         : i % 11 == 6 ? null
                                                       : QVariant(1)},
                             {"is_sort_default", i % 8 == 1 ? 1 : 0},
                             {"tags", tags[i % tags.size()]},
                             {"language", ",1,"}};
    }
    return fonts;
}

}  // namespace

TEST_F(FilterTest, TagChoicesFromTheRowsReadAtStartAnswerExactlyAsTheFileWould) {
    ASSERT_TRUE(testing_support::writeCatalogue(
        KXPaths::catalogueFile(), testing_support::standardCatalogueFonts() + tiedFonts() + taggedFonts()));
    context->setWebFontLists({"707", "905"}, {"707", "705", "905", "912"});
    auto fromFile = [](const KXSqlQuery& query) {
        return described(KXBaseDBManager(KXPaths::catalogueFile()).soringDataBySqlString(query));
    };
    ASSERT_FALSE(KXSortingData().homeDataWithWebOrder("707,").empty());
    FileOpenings openings(KXPaths::catalogueFile());
    ASSERT_TRUE(openings.watching());

    // The choices aim at the places where text comparison and SQL could part: upper and lower
    // case, wide characters, an empty group, an empty tag and quotes. In the last one 935, shown
    // and holding ",12,31,", has the font tag 31 and one of 12 and 2.
    const QVariantMap choices[] = {
        {{"字体标签", QVariantList{"1"}}},
        {{"字体标签", QVariantList{"11"}}},
        {{"字体标签", QVariantList{"1", "11"}}},
        {{"字体标签", QVariantList{"2"}}, {"风格", QVariantList{"1", "21"}}},
        {{"风格", QVariantList{"a", "标签"}}},
        {{"风格", QVariantList{"1"}}, {"授权", QVariantList{"3", "标签2"}}},
        {{"风格", QVariantList{}}},
        {{"字体标签", QVariantList{""}}},
        {{"字体标签", QVariantList{"1' OR '1'='1"}}},
        {{"字体标签", QVariantList{"31"}}, {"风格", QVariantList{"12", "2"}}},
    };
    const struct {
        QString recommend, webOrder;
        bool families;
    } orders[] = {{"", "", true}, {"", "", false}, {"912,708", "905,", true}, {"", "910,702,", false}};
    // Adds up the rows of the expected answers. Two empty lists are also equal, so without the
    // check after the loop the test could pass without comparing anything.
    int rows = 0;
    for (const auto& o : orders) {
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(o.families);
        context->setRecommendInfo({{"recommend", o.recommend}});
        context->setRecommendation(o.recommend, o.recommend, "1");
        for (size_t c = 0; c < std::size(choices); ++c) {
            const QVariantMap& choice = choices[c];
            const std::string name =
                "choice " + std::to_string(c) + " order " + (o.recommend + '|' + o.webOrder).toStdString();
            // The file query and the tested call each get a copy of their own, since a map that
            // has lost its font-tag group would ask for something else.
            QVariantMap forFile = choice;
            const QStringList file = fromFile(KXFilterData::tagsQuery(forFile, o.recommend, o.webOrder));
            rows += int(file.size());
            openings.take();
            QVariantMap tags = choice;
            EXPECT_EQ(described(KXFilterData().dataByTagsDictionaryWithWebOrder(tags, o.webOrder)), file)
                << name;
            EXPECT_EQ(openings.take(), 0) << name << ": answered from the rows read at start";
        }
    }
    EXPECT_GT(rows, 100) << "the choices leave rows to compare";

    // After a change the file answers, with the change.
    bool ok = false;
    // Font 901 starts with an empty tags text, so it can appear under tag 1 only if the change has
    // been seen.
    KXBaseDBManager::shareDBManager().updateDataWithdDatas(
        {QVariantMap{{"fontid", 901}, {"tags", ",1,"}, {"is_show", 1}, {"codeid", 1}, {"heat", 45}}},
        [&](bool r) { ok = r; });
    ASSERT_TRUE(ok);
    QVariantMap one{{"字体标签", QVariantList{"1"}}};
    QVariantMap forFile = one;
    // The empty order lists fit the state the loop ends in: its last case leaves the
    // recommendation empty and families off, and the web order is passed with each call.
    const QStringList changed = fromFile(KXFilterData::tagsQuery(forFile, {}, {}));
    EXPECT_TRUE(changed.join(' ').contains("901/"));
    EXPECT_EQ(described(KXFilterData().dataByTagsDictionaryWithWebOrder(one, {})), changed);
}

TEST_F(FilterTest, ALongTableReadInPartsAnswersAsTheFileReadInOneWould) {
    // Enough rowids between the first and the last that the home list's read
    // of every font is cut into parts read beside each other; the rowids run
    // in an order of their own, and families, ties, hidden fonts and other
    // character sets lie in every part.
    QVariantList fonts = testing_support::standardCatalogueFonts() + tiedFonts() + taggedFonts();
    for (int i = 0; i < 3000; ++i) {
        const int id = 20000 + i;
        // The family names repeat after 997 rows, so members lie far apart: 20005, 21002, 21999
        // and 22996 all belong to f5. Every fifth font is hidden, every seventeenth has the other
        // character set, and the few sort values make many ties.
        fonts << QVariantMap{
            {"fontid", id},
            {"fontname", QStringLiteral("长%1").arg(id)},
            {"sort_name", i % 50 == 0 ? QVariant() : QVariant(QStringLiteral("f%1").arg(i % 997))},
            {"default_sort", (i * 37) % 100},
            {"is_sort_default", i % 7 == 0 ? 1 : 0},
            {"heat", i % 13},
            {"codeid", i % 17 == 0 ? 2 : 1},
            {"is_show", i % 5 == 0 ? 0 : 1},
            {"tags", QStringLiteral(",%1,%2,").arg(i % 3).arg(i % 11 + 20)}};
    }
    const QString file = KXPaths::catalogueFile();
    ASSERT_TRUE(testing_support::writeCatalogue(file, fonts));
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(file));
        const qint64 rows = fonts.size();
        // First all rowids are made negative. The next statement gives out positive ones, and row
        // by row it could otherwise hit a rowid that another row still holds.
        ASSERT_TRUE(db.exec("UPDATE fp_fonts SET rowid = -rowid"));
        // Negating gives back the old rowid. 7919 is prime and larger than the modulus, which is
        // near 6100 here, so the products stay distinct; the factor 97 then stretches the table
        // and leaves gaps between the rows.
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE fp_fonts SET rowid = ((-rowid) * 7919 % %1) * 97 + 5")
                                .arg(rows * 2 + 1)));  // an odd modulus above the count: no two alike
        // A row on the first and the last rowid of every part, whether the read
        // is cut in two, three or four: a part that leaves out an edge loses a row.
        qint64 low = 0, length = 0;
        {
            SqliteStatement span =
                db.prepare(QStringLiteral("SELECT min(rowid), max(rowid) - min(rowid) + 1 FROM fp_fonts"));
            ASSERT_EQ(span.step(), SqliteStatement::Step::Row);
            low = span.int64Value(0);
            length = span.int64Value(1);
        }
        std::set<qint64> edges;
        // Each cut gives two edges, the last rowid of one part and the first of the next. With low
        // 5 and length 1200, two parts meet at 604 and 605, and three parts at 404, 405 and 804,
        // 805. The middle cut of four parts is the cut of two, and the set keeps it once.
        for (qint64 parts = 2; parts <= 4; ++parts)
            for (qint64 cut = 1; cut < parts; ++cut) {
                edges.insert(low + length * cut / parts - 1);
                edges.insert(low + length * cut / parts);
            }
        // Rows from the start of the table move onto the edges.
        qint64 from = low;
        QStringList edgeList;
        for (const qint64 edge : edges) {
            {
                SqliteStatement next =
                    db.prepare(QStringLiteral("SELECT min(rowid) FROM fp_fonts WHERE rowid > ?"));
                ASSERT_TRUE(next.bindInt(1, from));
                ASSERT_EQ(next.step(), SqliteStatement::Step::Row);
                from = next.int64Value(0);
            }
            // A row may be taken only from below the first edge; beyond it, the loop could pick up
            // a row it has just placed and leave that edge empty.
            ASSERT_LT(from, *edges.begin());
            // IGNORE covers an edge that already holds a row: the update then does nothing, and
            // the edge is occupied anyway. The count below confirms a row on every edge.
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE OR IGNORE fp_fonts SET rowid = %1 WHERE rowid = %2")
                                    .arg(edge)
                                    .arg(from)));
            edgeList << QString::number(edge);
        }
        SqliteStatement onEdges = db.prepare(
            QStringLiteral("SELECT count(*) FROM fp_fonts WHERE rowid IN (%1)").arg(edgeList.join(',')));
        ASSERT_EQ(onEdges.step(), SqliteStatement::Step::Row);
        ASSERT_EQ(onEdges.int64Value(0), qint64(edges.size()));
    }
    context->setWebFontLists({"20007", "905"}, {"20007", "705", "905", "20300"});
    context->setRecommendInfo({{"recommend", "20400,708,20011"}});
    context->setRecommendation("20400,708,20011", "20400,708,20011", "1");
    // The same statement read in one, by a manager that holds no rows read before.
    auto inOne = [&](KXSqlQuery query, bool home) {
        // The query is a copy, so clearing this member makes only the expected answer a read in
        // one; the tested calls build their own queries.
        query.whole = {};
        KXBaseDBManager fresh(file);
        return described(home ? fresh.homeBaseDataArrayBySqlStr(query) : fresh.soringDataBySqlString(query));
    };
    const QString webOrder = "20300,702,20007,";
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    const QStringList home = inOne(KXSortingData::homeQuery("20400,708,20011", "1", webOrder), true);
    // Makes sure the comparison covers a long list and not a few entries.
    ASSERT_GT(home.size(), 1000);

    {
        // Read in parts: each part its own statement over a range of rowids, on
        // a connection of its own (the first on the reading one).
        testing_support::SqliteStatementRuns parts("rowid BETWEEN");
        EXPECT_EQ(described(KXSortingData().homeDataWithWebOrder(webOrder)), home);
        // At least two such statements must have run. Without this check the lists could be equal
        // simply because the table was read in one.
        EXPECT_GE(parts.take(), 2) << "the home list was not read in parts";
    }
    FileOpenings openings(file);
    ASSERT_TRUE(openings.watching());

    // The rows the parts read answer the lists after it as the file would.
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);
    // The third choice needs tag 2 together with 25 or 31. Font 20038 has it: 38 % 3 is 2, 38 % 11
    // + 20 is 25, and it is shown. No font made in the loop reaches 31, as their second tag ends
    // at 30.
    const QVariantMap choices[] = {{},
                                   {{"字体标签", QVariantList{"1"}}},
                                   {{"字体标签", QVariantList{"2"}}, {"风格", QVariantList{"25", "31"}}}};
    for (size_t c = 0; c < std::size(choices); ++c) {
        QVariantMap forFile = choices[c];
        const QStringList file = inOne(KXFilterData::tagsQuery(forFile, "20400,708,20011", webOrder), false);
        ASSERT_FALSE(file.isEmpty()) << c;
        openings.take();
        QVariantMap tags = choices[c];
        EXPECT_EQ(described(KXFilterData().dataByTagsDictionaryWithWebOrder(tags, webOrder)), file) << c;
        EXPECT_EQ(openings.take(), 0) << c << ": answered from the rows read in parts";
    }
}
