// The font core's registration calls and the font loader check: each keeps to its own scope.

#include "Platform/Config/AppConfig.h"
#include "Platform/FontServices/FontServices.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXThirdFontsManager.h"
#include "ServiceCore/FontsCore/VNFontLoader.h"
#include "support/TestFonts.h"
#include "support/UserFonts.h"

#include <gtest/gtest.h>

TEST(KXFontsCoreRegistration, SessionAndUserRegistrationsAreKeptApart) {
    testing_support::forgetUserFonts();
    testing_support::useTestFontconfig();
    // The test works on a copy of the fixture, and the same path serves for registering and
    // unregistering in both scopes.
    const QString font = testing_support::copyFontFixtures({"zh-en.ttf"}, "registration") + "/zh-en.ttf";
    FontServices& services = FontServices::shared();
    auto available = [&] { return services.isFontAvailable("VelvoTestHei-Regular"); };
    KXFontsCore& core = KXFontsCore::sharedKXFontsCore();
    ASSERT_FALSE(available());

    core.registerFontWithPath(font);
    EXPECT_TRUE(available());
    core.UnRegisterFontWithPath(font);
    EXPECT_TRUE(available()) << "a user-scope unregistration leaves the session's";
    // Only this call ends the session registration made above, which the user-scope call had left
    // standing.
    KXThirdFontsManager().unRegisterFontByPath(font);
    EXPECT_FALSE(available());

    // Without its setting the loader registers nothing; with it, its file for the user.
    EXPECT_TRUE(VNFontLoader().fontNamesByPath(font).isEmpty());
    EXPECT_FALSE(available());
    AppConfig::setOverride("vn_font_loader_file", font);
    // The result is empty although the file gets registered, so success can be read only from the
    // font becoming available. The path comes from the setting, not from the argument.
    EXPECT_TRUE(VNFontLoader().fontNamesByPath(QString()).isEmpty());
    EXPECT_TRUE(available());
    EXPECT_TRUE(VNFontLoader().fontNamesByPath(QString()).isEmpty()) << "registered already";
    AppConfig::setOverride("vn_font_loader_file", QVariant());
    // The user-scope call is enough this time, which shows that the loader registered its file for
    // the user and not for the session.
    core.UnRegisterFontWithPath(font);
    EXPECT_FALSE(available());
}
