// The installed adapters make the catalogue layer and the signed-in user see
// the real neighbouring services.

#include "JsDesign/KXJsDesignTask.h"
#include "Platform/Config/AppConfig.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

namespace {

class CoreServiceAdapters : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id gives each run its own keychain entry, apart from other runs. It is set
        // before the adapters are installed and before a test signs anyone in.
        AppConfig::setOverride("keychain_service",
                               "velvo-wiring-" + QString::number(QCoreApplication::applicationPid()));
        installCoreServiceAdapters();
    }
    void TearDown() override {
        // Both layers are detached from the adapters again, so later tests in this process do not
        // reach the real services through them.
        KXCatalogueContext::setCurrent(nullptr);
        KXUserCenterServices::setCurrent(nullptr);
    }
};

}  // namespace

TEST_F(CoreServiceAdapters, TheCatalogueSeesTheSignedInUserAndWritesItsListsThere) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    user.setUpUserconfigWithInfo(QVariantMap{{"uid", 4711}, {"token", "tok"}, {"vip_type", "member"}});
    KXCatalogueContext& context = KXCatalogueContext::current();
    EXPECT_TRUE(context.islogin());
    // The uid goes in as a number and is read through the context as text.
    EXPECT_EQ(context.uid(), "4711");
    EXPECT_EQ(context.userType(), user.userType());

    // The first list must arrive as the user's active fonts and the second as the family fonts.
    // They differ, so a swap would be noticed.
    context.setWebFontLists({"7", "9"}, {"9"});
    EXPECT_EQ(user.webActiveFontList(), QStringList({"7", "9"}));
    EXPECT_EQ(user.webFamilyFontList(), QStringList({"9"}));
    EXPECT_EQ(context.memberFontPath(42), KXMemberFontsCore().memberFontpathWithFontid(42));
}

TEST_F(CoreServiceAdapters, DesignToolRewriteWithNothingInUseLeavesNoFile) {
    // A file left by an earlier run would fail the check below, so it is removed first.
    QFile::remove(KXJsDesignTask::jsonFilePath());
    KXCatalogueContext::current().rewriteDesignToolFile(true);
    EXPECT_FALSE(QFile::exists(KXJsDesignTask::jsonFilePath()));
    EXPECT_TRUE(KXUserCenterServices::current().memoryMemberFontsList().isEmpty());
}

// Signing in and out applies the look in force again, so colours a page changed
// meanwhile return to the set of the current day/night choice.
TEST_F(CoreServiceAdapters, SignInAndSignOutApplyTheCurrentThemeAgain) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    KXThemeManager& theme = KXThemeManager::themeManager();
    // The flag goes to setIsNight() as it is, and the trace labels true as day.
    for (const bool day : {false, true}) {
        SCOPED_TRACE(day ? "day" : "night");
        theme.setIsNight(day);
        // Read after the choice is set and before the stray colour goes in, so it is the colour of
        // the current set.
        const QColor expected = theme.RightBGC();
        const QColor stray(1, 2, 3);

        theme.setRightBGC(stray);
        user.setUpUserconfigWithInfo(QVariantMap{{"uid", 4711}, {"token", "tok"}, {"vip_type", "member"}});
        EXPECT_EQ(theme.RightBGC(), expected);
        EXPECT_EQ(theme.isNight(), day);

        // The sign-in has just restored the colour, so it is spoiled once more to test the
        // sign-out by itself.
        theme.setRightBGC(stray);
        user.removeUserInfo();
        EXPECT_EQ(theme.RightBGC(), expected);
        EXPECT_EQ(theme.isNight(), day);
    }
}
