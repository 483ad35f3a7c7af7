// The data of the licence purchase: price classes, the brand index and row
// heights, the hover placement of the price pop-up, and the order model
// (what each brand covers and the order text sent to the service).

#include "Home/Licences/KXSaleAuthData.h"
#include "Home/Licences/KXSaleBrandViews.h"
#include "Home/Licences/KXSaleOrder.h"

#include <gtest/gtest.h>

using namespace KXSaleAuth;

namespace {

// Without a name the brand is called 品牌 followed by its id. Two calls with the same id therefore
// give equal maps, which lets the tests compare whole records.
QVariantMap brand(const QString& id, const QString& name = {}) {
    return {{"brand_id", id}, {"brand_name", name.isEmpty() ? QStringLiteral("品牌") + id : name}};
}

QVariantMap kind(const QString& name, const KXBrandList& brands) {
    QVariantList list;
    for (const auto& b : brands) list << b;
    return {{"auth_name", name}, {"brand_data", list}};
}

}  // namespace

// The table's order decides, not the order inside the text: "m20,m2" is Base although m20 stands
// first. A mark counts only as a whole item between commas, so "m200" and "xm1" give None.
TEST(SaleDataTest, PriceClassIsTheFirstWholeMarkInTableOrder) {
    const struct {
        const char* marketing;
        PriceClass expected;
        const char* caption;
    } cases[] = {
        {"m1", PriceClass::Quality, "【精品字】"},
        {"m2", PriceClass::Base, "【基础字】"},
        {"m20", PriceClass::Heart, "【晴岚字】"},
        {"m20,m2", PriceClass::Base, "【基础字】"},
        {"m2,vip", PriceClass::Base, "【基础字】"},
        {"vip,m1,m2", PriceClass::Quality, "【精品字】"},
        {"m200", PriceClass::None, ""},
        {"xm1", PriceClass::None, ""},
        {"", PriceClass::None, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(priceClass(QString::fromUtf8(c.marketing)), c.expected) << c.marketing;
        EXPECT_EQ(priceClassCaption(priceClass(QString::fromUtf8(c.marketing))), QString::fromUtf8(c.caption))
            << c.marketing;
    }
    EXPECT_EQ(priceClassTagImage(PriceClass::Heart), "salelistheartTag");
    EXPECT_TRUE(priceClassTagImage(PriceClass::None).isEmpty());
}

TEST(SaleDataTest, ValuesPromotionsIndexAndRowHeights) {
    EXPECT_EQ(wholePart(QStringLiteral("0.80")), 0);
    EXPECT_EQ(wholePart(88), 88);
    EXPECT_EQ(wholePart(QVariant()), 0);
    EXPECT_EQ(text(199), "199");
    EXPECT_EQ(text(QStringLiteral("0.80")), "0.80");
    // None of these four amounts makes a promotion. "0.5" is refused like a plain 0, in line with
    // wholePart, which cuts "0.80" to 0, while "1" below is enough.
    for (const QVariant& none : {QVariant(0), QVariant(), QVariant::fromValue(nullptr), QVariant("0.5")})
        EXPECT_FALSE(hasPromotion({{"activity_price", none}})) << none.toString().toStdString();
    EXPECT_TRUE(hasPromotion({{"activity_price", "1"}}));

    // Two kinds carry brand 7: the later kind's record is indexed.
    QVariantMap later = brand("7", "后来的");
    const QVariantList kinds{kind("甲", {brand("7", "先来的"), brand("8")}), kind("乙", {later})};
    const KXBrandIndex index = buildBrandIndex(kinds);
    // Three records under the two ids 7 and 8 leave two entries.
    EXPECT_EQ(index.size(), 2);
    EXPECT_EQ(index.value("7"), later);

    // An accepted answer without kinds still carries the announcement.
    QVariantList got{QVariant(1)};
    QString info;
    EXPECT_TRUE(
        readAuthAnswer({{"errorcode", 0},
                        {"quorvel_data", QVariantMap{{"auth_data", QVariantList{}}, {"sell_info", "八折"}}}},
                       &got, &info));
    // The list went in with one entry, so finding it empty shows that the call replaced it and did
    // not merely leave it alone.
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(info, "八折");
    EXPECT_FALSE(readAuthAnswer({{"errcode", 0}, {"quorvel_data", QVariantMap{}}}, &got, &info));

    // The height is 100 plus 40 for each full three brands, by whole division: 5 / 3 is 1 and
    // gives 140, 6 / 3 is 2 and gives 180.
    const struct {
        int brands, height;
    } heights[] = {{0, 100}, {2, 100}, {3, 140}, {4, 140}, {5, 140}, {6, 180}, {8, 180}};
    for (const auto& h : heights) {
        KXBrandList brands;
        for (int i = 0; i < h.brands; ++i) brands << brand(QString::number(i));
        EXPECT_EQ(kindRowHeight(kind("k", brands)), h.height) << h.brands;
    }
}

TEST(SaleDataTest, PopupGoesAboveHighButtonsLeftOfFarButtonsAndNeverForTheTopmost) {
    const auto chooser = KXSaleBrandHover::chooserStyle();
    const auto sheet = KXSaleBrandHover::sheetStyle();
    const QRect inTable(108, 55, 92, 28);  // bottom at 83
    // The first rectangle picks the side and inTable gives the coordinates. With the top at 54
    // there is no pop-up, so a caller has to expect an empty result.
    EXPECT_FALSE(KXSaleBrandHover::popupRect(QRect(100, 54, 92, 28), inTable, chooser));
    // At y 60 the pop-up goes above: its top is 83 - 180 = -97, and with a height of 147 it ends
    // at 50, five above the button's top at 55. At x 250 it also moves left, to 8.
    EXPECT_EQ(KXSaleBrandHover::popupRect(QRect(250, 60, 92, 28), inTable, chooser),
              QRect(8, 83 - 180, 191, 147));
    // Further down it goes below the button, at x 108 + 3 and y 83 + 5.
    EXPECT_EQ(KXSaleBrandHover::popupRect(QRect(100, 150, 92, 28), inTable, chooser),
              QRect(111, 88, 191, 147));
    // The sheet's pop-up is 24 taller, 171 against 147. Its offset grows by the same 24, so the
    // gap of five above the button stays.
    EXPECT_EQ(KXSaleBrandHover::popupRect(QRect(250, 60, 92, 28), inTable, sheet),
              QRect(8, 83 - 204, 191, 171));
    EXPECT_EQ(KXSaleBrandHover::popupRect(QRect(100, 150, 92, 28), inTable, sheet), QRect(111, 88, 191, 171));
}

// One order runs through all the steps, so each expected text depends on the toggles made before
// it.
TEST(SaleDataTest, OrderFollowsTheBoxesAndWritesCompactText) {
    KXSaleOrder order;
    const QVariantMap a = brand("7"), b = brand("12"), c = brand("30");
    order.setBrands(std::make_shared<KXBrandList>(KXBrandList{a, b}), {"31", "32"});
    EXPECT_EQ(order.orderText(), R"([{"bid":"7","fids":"31,32"},{"bid":"12","fids":"31,32"}])");
    EXPECT_TRUE(order.everythingChosen());

    order.toggleFont("12", "31");
    EXPECT_EQ(order.orderText(), R"([{"bid":"7","fids":"31,32"},{"bid":"12","fids":"32"}])");
    EXPECT_FALSE(order.everythingChosen());
    EXPECT_FALSE(order.isChosen("12", "31"));
    order.toggleFont("12", "31");
    order.orderText();
    EXPECT_TRUE(order.everythingChosen());

    // Switching a brand off keeps its remembered fonts for when it comes back.
    order.toggleFont("7", "32");
    order.switchBrand("7", false);
    // Font 31 was taken out of brand 12 and put back, so it now stands behind 32: the text follows
    // the order of choosing.
    EXPECT_EQ(order.orderText(), R"([{"bid":"12","fids":"32,31"}])");
    order.switchBrand("7", true);
    // Brand 7 returns behind brand 12, with 31 alone because 32 was taken out before the switch.
    EXPECT_EQ(order.orderText(), R"([{"bid":"12","fids":"32,31"},{"bid":"7","fids":"31"}])");

    order.clearSelection();
    EXPECT_EQ(order.orderText(), "[]");
    EXPECT_TRUE(order.allFonts().isEmpty());
    // Clearing empties the order text but keeps what is remembered for both brands.
    EXPECT_EQ(order.remembered().size(), 2);

    // Re-selection [A, B] → [B, C]: A goes, C joins with every font, B keeps its choice.
    order.setBrands(std::make_shared<KXBrandList>(KXBrandList{a, b}), {"31", "32"});
    order.toggleFont("12", "32");
    const KXSaleOrder::Merge merged = order.merge({b, c});
    // Removed rows are numbered as in the list before the merge, where brand 7 stood at row 0.
    EXPECT_EQ(merged.removedRows, QList<int>{0});
    EXPECT_EQ(merged.added, 1);
    EXPECT_EQ(*order.brands(), (KXBrandList{b, c}));
    EXPECT_EQ(order.orderText(), R"([{"bid":"12","fids":"31"},{"bid":"30","fids":"31,32"}])");
    // Merging the same set again changes nothing.
    const KXSaleOrder::Merge same = order.merge({b, c});
    EXPECT_TRUE(same.removedRows.isEmpty());
    EXPECT_EQ(same.added, 0);

    // Removing brands one by one down to an empty order.
    EXPECT_TRUE(order.removeBrandAt(0));
    EXPECT_TRUE(order.removeBrandAt(0));
    // Removing from an empty order is refused with false, so no check of the size is needed first.
    EXPECT_FALSE(order.removeBrandAt(0));
    EXPECT_TRUE(order.brands()->isEmpty());
    EXPECT_EQ(order.orderText(), "[]");
}

TEST(SaleDataTest, SharedListIsOneObjectForEveryHolder) {
    auto mine = std::make_shared<KXBrandList>();
    KXSelectedAuthorisations::setShared(mine);
    // The brand is appended after the list was handed over, so seeing it through shared() proves
    // that the pointer is held and the list is not copied.
    mine->append(brand("7"));
    EXPECT_EQ(KXSelectedAuthorisations::shared()->size(), 1);
    // Setting null still leaves shared() with an empty list that callers can dereference.
    KXSelectedAuthorisations::setShared(nullptr);
    EXPECT_TRUE(KXSelectedAuthorisations::shared()->isEmpty());
}
