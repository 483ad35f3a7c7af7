// The filter vocabulary: who is offered which tags and groups, the tag
// dictionary's toggle and its sharing with the process-wide selection, the
// reset marker, loading with the stored answer as fallback and the licence
// counts that follow it, the filter report, and hostile ids kept out of SQL.

#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testing_support::firstIds;
using V = KXFilterVocabulary;

namespace {

// Keys in extra are inserted after the two defaults, so an extra tagname or tagid would replace
// the default instead of standing beside it.
QVariantMap tag(const QString& id, const QVariantMap& extra = {}) {
    QVariantMap t{{"tagname", "标签" + id}, {"tagid", id}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) t.insert(it.key(), it.value());
    return t;
}

// Fields not set here, such as tagRowTag, keep the defaults of V::Viewer, so these viewers start
// with nothing chosen in the tag row.
V::Viewer viewer(quint32 type, bool loggedIn, const QString& vip = {}) {
    V::Viewer v;
    v.userType = type;
    v.loggedIn = loggedIn;
    v.vipType = vip;
    return v;
}

// Each row is asked twice, under the default rules and under Rules::TagRow. The answers differ in
// two rows: use_type 1 for a viewer who is not enterprise, and vip_type 0 for enterprise on tab
// 10. Both are refused by the sheet and let through by the tag row, so merging the two rule sets
// would break one of the callers.
TEST(FilterVocabularyTest, VisibilityFollowsUserKindTabAndTagKeys) {
    // User type 16 is the one the rows call enterprise. The signed-out viewer has no vipType, and
    // the "common" one is signed in without a membership.
    const V::Viewer nobody = viewer(1, false), common = viewer(2, true), member = viewer(4, true, "4"),
                    firm = viewer(16, true, "16");
    // The field sheet holds the answer expected from the default rules, tagRow the one expected
    // from Rules::TagRow. Values such as use_type come both as numbers and as text, because both
    // forms must be read alike.
    struct Case {
        const char* what;
        QVariantMap tag;
        V::Viewer who;
        int tab;
        bool sheet, tagRow;
    } cases[] = {
        {"plain tag for everybody", tag("1"), nobody, 0, true, true},
        {"use_type 2 hidden from enterprise", tag("1", {{"use_type", 2}}), firm, 0, false, false},
        {"use_type 2 shown to others", tag("1", {{"use_type", 2}}), member, 0, true, true},
        {"use_type 1 only for enterprise", tag("1", {{"use_type", 1}}), firm, 0, true, true},
        {"use_type 1 hidden from others (sheet rule)", tag("1", {{"use_type", "1"}}), common, 0, false, true},
        {"vip_type hidden from enterprise on its tab", tag("1", {{"vip_type", 0}}), firm, 10, false, true},
        {"vip_type shown to enterprise elsewhere", tag("1", {{"vip_type", 0}}), firm, 0, true, true},
        {"vip_type shown to others on tab 10", tag("1", {{"vip_type", 1}}), member, 10, true, true},
        {"notlogin list, signed out", tag("1", {{"support_vip_type", QVariantList{"notlogin"}}}), nobody, 0,
         true, true},
        {"common list, signed out", tag("1", {{"support_vip_type", QVariantList{"common"}}}), nobody, 0,
         false, false},
        {"common list, no membership", tag("1", {{"support_vip_type", QVariantList{"common"}}}), common, 0,
         true, true},
        {"member kind from defaults", tag("1", {{"support_vip_type", QVariantList{"common", "4"}}}), member,
         0, true, true},
        {"member kind not listed", tag("1", {{"support_vip_type", QVariantList{"8"}}}), member, 0, false,
         false},
        {"empty support list is everybody", tag("1", {{"support_vip_type", QVariantList{}}}), nobody, 0, true,
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(V::isTagOffered(c.tag, c.who, c.tab), c.sheet) << c.what;
        EXPECT_EQ(V::isTagOffered(c.tag, c.who, c.tab, V::Rules::TagRow), c.tagRow) << c.what;
    }

    // The tag chosen in the list's tag row is never offered again by a sheet.
    V::Viewer chose = member;
    // The choice is compared with the tagid: with "7" chosen, tag 7 is refused and tag 8 still
    // passes for the same member on the same tab.
    chose.tagRowTag = "7";
    EXPECT_FALSE(V::isTagOffered(tag("7"), chose, 0));
    EXPECT_TRUE(V::isTagOffered(tag("8"), chose, 0));
}

// A group is dropped when three things meet: user type 16, tab 10 and a vip_type of 0. Group C has
// no vip_type and must stay, so a missing key may not be read as the 0 that a plain toInt() would
// give.
TEST(FilterVocabularyTest, EnterpriseTabLeavesOutGroupsMarkedZero) {
    const QVariantList groups{QVariantMap{{"classname", "A"}, {"vip_type", 0}},
                              QVariantMap{{"classname", "B"}, {"vip_type", "1"}},
                              QVariantMap{{"classname", "C"}}};
    // Reducing groups to their names in list order lets the comparisons below check the order as
    // well as the membership.
    auto names = [](const QVariantList& list) {
        QStringList n;
        for (const QVariant& g : list) n << g.toMap().value("classname").toString();
        return n;
    };
    EXPECT_EQ(names(V::offeredGroups(groups, 16, 10)), (QStringList{"B", "C"}));
    EXPECT_EQ(names(V::offeredGroups(groups, 16, 0)), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(names(V::offeredGroups(groups, 4, 10)), (QStringList{"A", "B", "C"}));

    // An own tag arrives with the keys tag_name and id, and its id is a number. The personal group
    // rewrites it to tagname and tagid with the id as text, 55 becoming "55", so it has the same
    // shape as the other tags.
    const QVariantList own{QVariantMap{{"tag_name", "我的"}, {"id", 55}}};
    // The personal group goes between the enterprise groups and the common ones. Group A is still
    // in the result although its vip_type is 0: this call joins the lists and leaves that
    // filtering to offeredGroups.
    const QVariantList tab = V::enterpriseTabGroups({QVariantMap{{"classname", "E"}}}, own, groups);
    EXPECT_EQ(names(tab), (QStringList{"E", "个人标签", "A", "B", "C"}));
    const QVariantMap personal = tab.at(1).toMap();
    EXPECT_EQ(personal.value("classkey"), "个人标签");
    EXPECT_EQ(personal.value("line").toInt(), 3);
    EXPECT_EQ(personal.value("data").toList(),
              (QVariantList{QVariantMap{{"tagname", "我的"}, {"tagid", "55"}}}));
}

TEST(FilterVocabularyTest, ToggleRemovesEmptyGroupsAndLicenceScopeKeepsOneChoice) {
    QVariantMap tags;
    // The return value tells the new state of the id: true when the click added it, false when it
    // took it away. Ids keep the order in which they were clicked.
    EXPECT_TRUE(V::toggle(tags, "风格", "3"));
    EXPECT_TRUE(V::toggle(tags, "风格", "5"));
    EXPECT_EQ(tags.value("风格").toList(), (QVariantList{"3", "5"}));
    EXPECT_FALSE(V::toggle(tags, "风格", "3"));
    EXPECT_FALSE(V::toggle(tags, "风格", "5"));
    EXPECT_TRUE(tags.isEmpty()) << "a group without ids is removed";

    // With the last argument true the group holds one id at most. Choosing 13 replaces 12 and
    // still returns true, while a second click on 13 clears the group and removes its key.
    EXPECT_TRUE(V::toggle(tags, "授权范围", "12", true));
    EXPECT_TRUE(V::toggle(tags, "授权范围", "13", true));
    EXPECT_EQ(tags.value("授权范围").toList(), (QVariantList{"13"}));
    EXPECT_FALSE(V::toggle(tags, "授权范围", "13", true));
    EXPECT_TRUE(tags.isEmpty());
}

TEST(FilterVocabularyTest, SelectionSharesTheProcessWideChoiceOnceStored) {
    // The choice is process-wide and outlives a test, and a selection built while one exists
    // adopts it. It has to be emptied before fresh is constructed.
    global().setFilterD({});
    KXFilterSelection fresh;
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_TRUE(global().filterD().isEmpty()) << "nothing stored before the first change";
    fresh.toggle("风格", "3");
    EXPECT_TRUE(global().filterD().isEmpty()) << "a fresh view is not the shared choice until stored";
    // From here on the selection and the global choice are one dictionary: the toggle of "4" below
    // shows up in filterD() without a second store().
    fresh.store();
    fresh.toggle("风格", "4");
    EXPECT_EQ(global().filterD().value("风格").toList(), (QVariantList{"3", "4"}));

    // A view opened over a choice works on it directly.
    KXFilterSelection adopted;
    // "3" was already in the adopted choice, so this click removes it and the shared list goes
    // from 3, 4 to just 4.
    adopted.toggle("风格", "3");
    EXPECT_EQ(global().filterD().value("风格").toList(), (QVariantList{"4"}));

    // A reset gives the view its own empty dictionary again.
    adopted.reset();
    // The reset lets go of the shared dictionary without emptying it, so the global choice still
    // holds "4" until the view stores its own.
    EXPECT_TRUE(adopted.isEmpty());
    EXPECT_FALSE(global().filterD().isEmpty());
}

TEST(FilterVocabularyTest, OwnerSeesResetMarkerOnlyWhileToldOfEmptyChoice) {
    global().setFilterD({});
    KXFilterSelection selection;
    QString marker;
    QStringList seen;
    // The owner reads marker by reference during the call, which is the moment that matters:
    // tellOwner sets it before calling and clears it before returning. One group gives "1:", the
    // emptied choice gives "0:重置".
    auto owner = [&](const QVariantMap& tags) {
        seen << QStringLiteral("%1:%2").arg(tags.size()).arg(marker);
    };
    selection.toggle("风格", "3");
    selection.store();
    selection.tellOwner(marker, owner);
    selection.toggle("风格", "3");
    selection.tellOwner(marker, owner);
    EXPECT_EQ(seen, (QStringList{"1:", "0:重置"}));
    EXPECT_EQ(marker, "");

    // An owner that puts its own choice in place of the empty one keeps it;
    // the view's next click starts from its own dictionary.
    selection.tellOwner(marker, [](const QVariantMap&) {
        // The owner writes the global choice while tellOwner is still running. Whatever tellOwner
        // does after the callback must therefore not put the view's empty dictionary back over it.
        global().setFilterD({{"字体标签", QVariantList{"9"}}});
    });
    EXPECT_EQ(global().filterD().value("字体标签").toList(), (QVariantList{"9"}));
    selection.toggle("风格", "4");
    // Storing replaces the global choice as a whole and merges nothing: the owner's 字体标签 group is
    // gone and only 风格 with "4" remains.
    selection.store();
    EXPECT_EQ(global().filterD(), (QVariantMap{{"风格", QVariantList{"4"}}}));
}

class FilterVocabularyLoadTest : public ::testing::Test {
  protected:
    // The catalogue is installed before the context over it becomes current, as the licence counts
    // are taken from it.
    void SetUp() override {
        ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
        KXCatalogueContext::setCurrent(context);
        global().setFamilyFontState(false);
        // The tests take a non-empty dictionary as the sign that counting has finished, so counts
        // left by an earlier test would end their wait too early.
        global().setCopyrightCountDic({});
        ASSERT_TRUE(standin.isRunning());
    }
    // The current context is process-wide, so it is withdrawn here before the fixture's own
    // pointer goes away.
    void TearDown() override { KXCatalogueContext::setCurrent(nullptr); }

    // Loads as the main window does; answers the payload the list received.
    std::optional<QVariantMap> load() {
        // An optional keeps "no callback yet" apart from an answer with an empty payload. If the
        // wait runs out, the caller gets nullopt and its ASSERT stops the test.
        std::optional<QVariantMap> listPayload;
        // This local QObject hides the fixture member of the same name. It lives until the wait
        // below is over, so the request has its context object for that time.
        QObject context;
        V::setUPFilterData(&context, [&](const QVariantMap& p) { listPayload = p; });
        waitUntil([&] { return listPayload.has_value(); });
        return listPayload;
    }

    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    ScopedStandin standin;
};

// One good answer must reach three places with the same content: the list's callback, bigTagInfo
// and the stored archive.
TEST_F(FilterVocabularyLoadTest, GoodAnswerIsKeptStoredAndCounted) {
    const std::optional<QVariantMap> payload = load();
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(standin->lastRequest("getTagV2")->form.value("tag"), "166");
    EXPECT_EQ(KXUserCenterConfig::sharedKXUserCenterConfig().bigTagInfo(), *payload);
    EXPECT_EQ(payload->value("tags").toList().size(), 3);
    EXPECT_EQ(V::storedPayload(), *payload);

    // Licence counts of the last group, counted off the main thread on the fixture.
    ASSERT_TRUE(waitUntil([] { return !global().copyrightCountDic().isEmpty(); }));
    // The payload arrives before the counts do, so the dictionary is read only after the wait. It
    // is keyed by tag id as text, and an entry holds the count and the tag's name.
    const QVariantMap counts = global().copyrightCountDic();
    EXPECT_EQ(counts.value("12").toMap(), (QVariantMap{{"count", 2}, {"name", "免费商用"}}));
    EXPECT_EQ(counts.value("13").toMap().value("count").toInt(), 0);
}

TEST_F(FilterVocabularyLoadTest, ErrorAnswerFallsBackToTheStoredCopyAndItsCounts) {
    const QVariantMap licence{{"classname", "授权范围"},
                              {"classkey", "copyright"},
                              {"data", QVariantList{QVariantMap{{"tagid", "11"}, {"tagname", "商用"}}}}};
    const QVariantMap stored{{"tags", QVariantList{licence}}};
    // The archive holds the whole answer with its errcode and message around the payload, whereas
    // storedPayload() returns just the inner map. Writing the inner map alone would not match what
    // the loader unwraps.
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(
        {{"errcode", 0}, {"message", "ok"}, {"quorvel_data", stored}}, V::kArchiveKey);

    // The server does answer here, but with an error. The list gets the stored payload, the
    // archive stays as it was, and the counts are made for licence 11 of the stored copy.
    standin->scriptAnswer("getTagV2", StandinReply::error(500, "忙"));
    std::optional<QVariantMap> payload = load();
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(*payload, stored);
    EXPECT_EQ(V::storedPayload(), stored) << "an error answer is never stored";
    ASSERT_TRUE(waitUntil([] { return !global().copyrightCountDic().isEmpty(); }));
    EXPECT_EQ(global().copyrightCountDic().value("11").toMap().value("count").toInt(), 2);

    // A transport failure uses the stored copy too, but starts no count.
    global().setCopyrightCountDic({});
    // Counts and tag info are emptied so that the checks below speak about the second load:
    // bigTagInfo has to be filled anew, and the counts have to stay empty.
    KXUserCenterConfig::sharedKXUserCenterConfig().setBigTagInfo({});
    standin->clearRequests();
    standin->scriptAnswer("getTagV2", StandinReply::reset());
    payload = load();
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(KXUserCenterConfig::sharedKXUserCenterConfig().bigTagInfo(), stored);
    // Waiting for a condition cannot show that something did not happen. The requests are settled
    // first and the pool after them, since an answer may hand work to the pool, and only then does
    // an empty dictionary prove that no count was started.
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the refused answer has come and been handled
    EXPECT_TRUE(global().copyrightCountDic().isEmpty());
}

TEST_F(FilterVocabularyLoadTest, FilterReportSendsTheClickAsOneElementArray) {
    KXHTTPBUSINESS api;
    V::sendFilterReport(api, "宋体", 3);
    // The report is sent without blocking, so the request is looked at only once the server has
    // recorded it. Until then lastRequest() is empty and must not be dereferenced.
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("fontDuration").has_value(); }));
    const StandinRequest r = *standin->lastRequest("fontDuration");
    EXPECT_EQ(r.form.value("type"), "4");
    EXPECT_EQ(r.form.value("tag"), "150");
    // These two fields have to be absent from the form altogether, which is stricter than being
    // sent empty.
    EXPECT_FALSE(r.form.contains("total"));
    EXPECT_FALSE(r.form.contains("client_name"));
    // The field extend_info carries JSON text inside the form. It is an array even for one click,
    // so the name and key are read from its first element.
    const QVariant info = Json::parse(r.form.value("extend_info").toString().toUtf8());
    ASSERT_EQ(info.toList().size(), 1);
    EXPECT_EQ(info.toList().first().toMap().value("name"), "宋体");
    EXPECT_EQ(Json::toInt(info.toList().first().toMap().value("key")), 3);
}

TEST_F(FilterVocabularyLoadTest, HostileTagIdsStayValuesOfTheStatement) {
    // Between them the ids close a list bracket, close a quoted text, add a bare condition, act as
    // a wildcard and end the statement. If one were pasted into the SQL, a condition like 1=1
    // would match rows, so an empty result shows that it was compared as a plain value.
    const QStringList hostile{"3') OR 1=1 --", "' OR '1'='1", "1 OR 1", "%", "'; DROP TABLE fp_fonts; --"};
    QVariantList list;
    for (const QString& id : hostile) list << id;

    QVariantMap tags{{"风格", list}, {"字体标签", QVariantList{"' OR ''='"}}};
    EXPECT_TRUE(KXFilterData().dataByTagsDictionaryWithWebOrder(tags, {}).empty());
    // The same ids are tried again as the sole group, so that the empty result above cannot be
    // owed to the second group alone.
    tags = {{"风格", list}};
    EXPECT_TRUE(KXFilterData().dataByTagsDictionaryWithWebOrder(tags, {}).empty());

    // The enterprise road: hostile font ids and hostile fonts of an own tag.
    KXUserCenterConfig::sharedKXUserCenterConfig().setMyfontFilterTags(
        {QVariantMap{{"id", "1"}, {"fonts", QVariantList{"0) OR 1=1 --"}}}});
    // The choice itself is the harmless id "1". The hostile text sits in that tag's font list in
    // the user configuration, so values looked up there need the same care as the ids passed in.
    QVariantMap personal{{"个人标签", QVariantList{"1"}}};
    EXPECT_TRUE(KXFilterData().filterDataWithFontids("101,102", personal).empty());
    // With no tag chosen, the font id text is the one thing left that can narrow the result.
    QVariantMap none;
    EXPECT_TRUE(KXFilterData().filterDataWithFontids("0) OR 1=1 --", none).empty());

    const QVariantMap hostileTag{{"tagid", "11') OR 1=1 --"}, {"tagname", "x"}};
    // The counts are keyed by the tag id exactly as given, hostile text included. A condition that
    // took effect would count fonts, so the expected count is 0.
    const QVariantMap counts = KXFilterData::copyrightCounts({{"data", QVariantList{hostileTag}}});
    EXPECT_EQ(counts.value("11') OR 1=1 --").toMap().value("count").toInt(), 0);

    // The catalogue is whole afterwards, and a real id still filters.
    QVariantMap real{{"风格", QVariantList{"1"}}};
    // This also gives the empty results above their meaning: the same filter does return fonts for
    // an id that exists.
    EXPECT_FALSE(KXFilterData().dataByTagsDictionaryWithWebOrder(real, {}).empty());
}

}  // namespace
