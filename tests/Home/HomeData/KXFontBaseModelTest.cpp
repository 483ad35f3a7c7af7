// The font record: its copies, its identifier, the dictionary mapper and the
// reading of its marketing marks.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Home/HomeData/KXMarketingMarks.h"
#include "Platform/Notifications/KXNotificationCenter.h"

#include <gtest/gtest.h>

// A copy keeps the font's data, its progress and familyNum, but not the active, member and
// purchased flags or show_img. The code list and the progress key are shared with the source and
// not duplicated.
TEST(KXFontBaseModel, CopiesLeaveUserStateBehindAndShareTheProgressObserversAndCodeList) {
    KXFontBaseModel source;
    source.fontid = 7;
    source.fontname = "青柳隶书";
    source.sort_name = "qingliu";
    source.progress = 0.5;
    source.familyNum = 3;
    source.isActivedFont = true;
    source.isMemberFont = true;
    source.isPurchased = true;
    source.setShow_img("show.png");
    QList<double> seen;
    // Only the address of this variable matters: it identifies the observer when it is added and
    // again when it is removed.
    int owner = 0;
    // The observer is registered for the source's progress key, so it hears reports made under
    // that key and not those of unrelated records.
    KXNotificationCenter::defaultCenter().addObserver(
        KXFontBaseModel::kProgressNotification, &owner,
        [&](const KXNotification& n) { seen << n.userInfo.value("progress").toDouble(); },
        source.progressKey());
    const auto codes = source.codeidArray();

    const KXFontBaseModelPtr copy = source.copy();
    EXPECT_EQ(copy->fontid, 7);
    EXPECT_EQ(copy->fontname, "青柳隶书");
    EXPECT_EQ(copy->progress, 0.5);
    EXPECT_EQ(copy->familyNum, 3u);
    EXPECT_FALSE(copy->isActivedFont);
    EXPECT_FALSE(copy->isMemberFont);
    EXPECT_FALSE(copy->isPurchased);
    EXPECT_TRUE(copy->show_img().isNull());
    EXPECT_EQ(copy->codeidArray(), codes) << "the same list object";
    // The copy reports under its source's key, which is why the observer of the source sees 1.0.
    // The record other has a key of its own, so its 0.25 does not reach the list.
    copy->reportProgress(1);
    EXPECT_EQ(copy->progress, 1.0);
    KXFontBaseModel other;
    other.reportProgress(0.25);
    EXPECT_EQ(seen, QList<double>{1.0}) << "the copy reports to its source's observers, no other record does";
    // The handler refers to a local list and the centre outlives this test, so the observer has to
    // be removed before the list goes away.
    KXNotificationCenter::defaultCenter().removeObserver(&owner);

    // Unlike copy(), mutableCopy() does not carry familyNum: 3 in the source becomes 0, while
    // sort_name comes along.
    EXPECT_EQ(source.mutableCopy()->familyNum, 0u);
    EXPECT_EQ(source.mutableCopy()->sort_name, "qingliu");
}

TEST(KXFontBaseModel, IdentifierIsTheRecordsOwnAndIgnoresTheSetter) {
    KXFontBaseModel a;
    KXFontBaseModel b;
    EXPECT_EQ(a.identifier(), a.identifier());
    EXPECT_NE(a.identifier(), b.identifier());
    // The setter can be called but has no effect, so an identifier cannot be made to collide with
    // another record's by assigning it.
    a.setIdentifier("mine");
    EXPECT_NE(a.identifier(), "mine");
    // Repeated calls return the same list object, and it exists, empty, from the start, so callers
    // can use it without a null check.
    EXPECT_EQ(a.codeidArray(), a.codeidArray());
    EXPECT_TRUE(a.codeidArray()->isEmpty());
}

TEST(KXFontBaseModel, MapperFillsOnlyNamedKeysAndToleratesNumbersAsTextAndBack) {
    const KXFontBaseModelPtr m =
        KXFontBaseModel::modelWithDictionary({{"fontid", "12"}, {"fontname", 345}, {"tags", ",1,vip,"}});
    EXPECT_EQ(m->fontid, 12);
    EXPECT_EQ(m->fontname, "345");
    EXPECT_EQ(m->tags(), ",1,vip,");
    // Fields the dictionary does not name are compared with an untouched record, because their
    // defaults come from the class and need not be zero.
    const KXFontBaseModel blank;
    EXPECT_TRUE(m->download_url.isNull());
    EXPECT_EQ(m->is_install, blank.is_install);
    EXPECT_EQ(m->is_like, blank.is_like);

    // Flags accept the text "true" as well as the number 1, whole numbers accept "42" and 3.0, and
    // a key the record does not know is ignored.
    const KXFontBaseModelPtr flags = KXFontBaseModel::modelWithDictionary(
        {{"praise", "true"}, {"isPurchased", 1}, {"praise_num", "42"}, {"is_sell", 3.0}, {"unknown", "x"}});
    EXPECT_TRUE(flags->isPraise());
    EXPECT_TRUE(flags->isPurchased);
    EXPECT_EQ(flags->praise_num, 42);
    EXPECT_EQ(flags->is_sell, 3);

    // An entry that is not a dictionary is skipped, but an empty dictionary still makes a blank
    // record, so three entries give two.
    const auto list =
        KXFontBaseModel::modelsWithList({QVariantMap{{"fontid", 1}}, "not a record", QVariantMap{}});
    EXPECT_EQ(list.size(), 2u);

    // Local and transfer state never comes from an answer.
    const KXFontBaseModelPtr sent = KXFontBaseModel::modelWithDictionary({{"fontid", 7},
                                                                          {"ttfPath", "/etc/passwd"},
                                                                          {"isLocalFont", 1},
                                                                          {"progress", 1.0},
                                                                          {"isLoading", true},
                                                                          {"cellType", 10},
                                                                          {"is_seleted", 1},
                                                                          {"rowNum", 3},
                                                                          {"localTitle", "x"},
                                                                          {"isCollected", 1},
                                                                          {"is_family_Expand", 1}});
    // The fontid proves that the dictionary was read at all; without it, the defaults below could
    // just mean that nothing was mapped.
    EXPECT_EQ(sent->fontid, 7);
    EXPECT_TRUE(sent->ttfPath.isEmpty());
    EXPECT_FALSE(sent->isLocalFont);
    EXPECT_DOUBLE_EQ(sent->progress, 0);
    EXPECT_FALSE(sent->isLoading);
    EXPECT_EQ(sent->cellType, 0u);
    EXPECT_FALSE(sent->is_seleted);
    EXPECT_EQ(sent->rowNum, 0);
    EXPECT_TRUE(sent->localTitle.isEmpty());
    EXPECT_FALSE(sent->isCollected);
    EXPECT_EQ(sent->is_family_Expand, 0);
}

TEST(KXFontBaseModel, ValuesKeptApartAreFilledByTheMapperAndCopiedWithTheRecord) {
    const KXFontBaseModelPtr m = KXFontBaseModel::modelWithDictionary({{"ser_name_take", "Server"},
                                                                       {"tags", ",5,"},
                                                                       {"nav_tag", "n"},
                                                                       {"alpha", "A"},
                                                                       {"topicid", 9},
                                                                       {"fName", "F"},
                                                                       {"sName", "S"},
                                                                       {"show_img", "[\"a.png\"]"}});
    EXPECT_EQ(m->ser_name_take(), "Server");
    EXPECT_EQ(m->tags(), ",5,");
    EXPECT_EQ(m->nav_tag(), "n");
    EXPECT_EQ(m->alpha(), "A");
    // The number 9 becomes the text "9", so callers find the same type whichever form the server
    // sends.
    EXPECT_EQ(m->topicid(), "9") << "a number sent for a text";
    EXPECT_EQ(m->fName(), "F");
    EXPECT_EQ(m->sName(), "S");
    EXPECT_EQ(m->show_img(), "[\"a.png\"]");

    // A value copy has its own values; the copy operation carries what it always carried.
    KXFontBaseModel value = *m;
    // Plain C++ copying gives the new record values of its own: tags turns into ",6," here and
    // stays ",5," in m.
    value.setTags(",6,");
    EXPECT_EQ(m->tags(), ",5,");
    EXPECT_EQ(value.alpha(), "A");
    // Assigning a blank record must also clear the values kept apart, or the old tags would
    // survive in it.
    value = KXFontBaseModel();
    EXPECT_TRUE(value.tags().isNull());
    // The copy operation is narrower than a C++ copy: tags and sName come along, while show_img
    // and ser_name_take are left null.
    const KXFontBaseModelPtr copy = m->copy();
    EXPECT_EQ(copy->tags(), ",5,");
    EXPECT_EQ(copy->sName(), "S");
    EXPECT_TRUE(copy->show_img().isNull());
    EXPECT_TRUE(copy->ser_name_take().isNull());

    const KXFontBaseModel blank;
    EXPECT_TRUE(blank.tags().isNull());
    // A record that was not made by copy() uses its own address as the progress key.
    EXPECT_EQ(blank.progressKey(), &blank);
}

// Marks are split at commas, trimmed, and dropped when empty, then compared as whole words. So
// "m5, vip " gives m5 and vip and counts as a member's font, while evip and vipx do not. In the
// same way m3 marks a free font but m30 does not, and one font can be both.
TEST(KXFontBaseModel, OneReadingOfTheMarketingMarksDecidesAMembersFont) {
    const struct {
        const char* marketing;
        QStringList words;
        bool member, free;
    } cases[] = {
        {"vip", {"vip"}, true, false},
        {"m5, vip ", {"m5", "vip"}, true, false},
        {",vip,", {"vip"}, true, false},
        {"m3,vip", {"m3", "vip"}, true, true},
        {"evip,vipx,m30", {"evip", "vipx", "m30"}, false, false},
        {"", {}, false, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.marketing);
        EXPECT_EQ(KXMarketingMarks::words(text), c.words) << c.marketing;
        EXPECT_EQ(KXMarketingMarks::isMemberMarked(text), c.member) << c.marketing;
        EXPECT_EQ(KXMarketingMarks::isFreeMarked(text), c.free) << c.marketing;
        KXFontBaseModel record;
        record.marketing = text;
        EXPECT_EQ(KXMarketingMarks::isMemberFont(record), c.member) << c.marketing;
        // The flag on the record wins over the text: even with empty marks the font then counts as
        // a member's font.
        record.isMemberFont = true;  // a list that knows better (the company's fonts)
        EXPECT_TRUE(KXMarketingMarks::isMemberFont(record)) << c.marketing;
    }
}
