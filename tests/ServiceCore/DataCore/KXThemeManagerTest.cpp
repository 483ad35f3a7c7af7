#include <gtest/gtest.h>

#include <QProcess>

#include "ServiceCore/DataCore/KXThemeManager.h"
#include "support/ChildTest.h"

namespace {

QColor rgb(QRgb v, double alpha = 1.0) {
    QColor c = QColor::fromRgb(v);
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace

// The manager is the process's: only a process of its own shows it before any switch.
TEST(KXThemeManager, NothingIsSetBeforeTheFirstSwitch) {
    QProcess child;
    testing_support::startAlone(child, "KXThemeManager.DISABLED_NothingIsSetBeforeTheFirstSwitchAlone");
    testing_support::expectPassedAlone(child, 15000);
}

TEST(KXThemeManager, DISABLED_NothingIsSetBeforeTheFirstSwitchAlone) {
    auto& theme = KXThemeManager::themeManager();
    EXPECT_FALSE(theme.isNight());
    EXPECT_FALSE(theme.RightBGC().isValid());
    EXPECT_TRUE(theme.searchImgStr().isNull());
    EXPECT_FALSE(theme.familyFontListViewTitleColor().isValid());
    EXPECT_TRUE(theme.fontLibraryListNonactivedBtnImg().isNull());
}

// The flag true means the day (light) set.
TEST(KXThemeManager, DayAndNightSets) {
    auto& theme = KXThemeManager::themeManager();
    theme.setIsNight(true);
    EXPECT_TRUE(theme.isNight());
    EXPECT_EQ(theme.RightBGC(), rgb(0xFFFFFF));
    EXPECT_EQ(theme.searchImgStr(), "search-mormal-day");
    EXPECT_EQ(theme.filterViewTabSeleBG(), rgb(0xFFAD00, 0.8));
    EXPECT_EQ(theme.cnBtnNomal(), rgb(0x606060));
    EXPECT_EQ(theme.familyBtnNormalImgStr(), "familyBtnNormalNignt");
    EXPECT_EQ(theme.myfontListActivedLoadingImg(), "activeLoading.gif");
    EXPECT_EQ(theme.familyFontListViewTitleColor(), rgb(0x464749));

    theme.setIsNight(false);
    EXPECT_FALSE(theme.isNight());
    EXPECT_EQ(theme.RightBGC(), rgb(0x414143));
    EXPECT_EQ(theme.searchImgStr(), "search-mormal-day");
    EXPECT_EQ(theme.cnBtnNomal(), rgb(0xFFFFFF, 0.5));
    EXPECT_EQ(theme.familyBtnNormalImgStr(), "familyBtnNormalDay");
    EXPECT_EQ(theme.myfontListNonactivedBtnImg(), "nonactivatedBtn_Night");
    EXPECT_EQ(theme.familyFontListViewTitleColor(), rgb(0xD5D5DA));

    // Applying a set again changes nothing.
    const QColor before = theme.listcellSeleBGC();
    theme.setIsNight(false);
    EXPECT_EQ(theme.listcellSeleBGC(), before);
}

TEST(KXThemeManager, EntriesASetDoesNotNameStayAsTheyWere) {
    auto& theme = KXThemeManager::themeManager();
    // The notice colour has no night value: the night set leaves it as it was
    // (the manager is the process's, so an earlier test may have switched it).
    const QColor marker = rgb(0x123456);
    theme.setnoticeTitleBgColor(marker);
    theme.setIsNight(false);
    EXPECT_EQ(theme.noticeTitleBgColor(), marker);
    theme.setIsNight(true);
    EXPECT_EQ(theme.noticeTitleBgColor(), rgb(0xFFFAF5));
    theme.setIsNight(false);
    EXPECT_EQ(theme.noticeTitleBgColor(), rgb(0xFFFAF5));

    // The nine properties neither set names stay unset for good.
    EXPECT_FALSE(theme.filterViewTabNorBG().isValid());
    EXPECT_FALSE(theme.familyBtnSelectedColor().isValid());
    for (const QString& s :
         {theme.smallImgStr(), theme.bigImgStr(), theme.themeImgStr(), theme.refreshImgStr(),
          theme.editBtnImgStr(), theme.searchBtnImgStr(), theme.homelistTopIconStr()})
        EXPECT_TRUE(s.isNull());
}
