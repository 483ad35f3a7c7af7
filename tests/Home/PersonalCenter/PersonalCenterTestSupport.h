#pragma once
// Shared by the personal centre tests: a signed-in user against the stand-in,
// whose pages the purchase windows load, the browser's addresses recorded, and
// named posts recorded.

#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/Membership/MembershipTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QUrl>

class PersonalCenterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { allowWebEngineAsRoot(); }
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        ASSERT_TRUE(
            Keychain::shared().setValue(KXKeychainItem::token, QStringLiteral("standin-login-token-10086")));
        auto& d = UserDefaults::standard();
        d.setValue(KXDefaultsKey::appVersion, QStringLiteral("3.2.0"));
        // The purchase windows load the stand-in's page, for the offer and the team pages alike.
        buyPage = servePurchasePage(standin.server());
        teamPage = buyPage + QStringLiteral("?t=1");
        d.setValue(KXDefaultsKey::vqk_user_buy, buyPage);
        d.setValue(KXDefaultsKey::vqk_login_url, teamPage);
        m_savedOpen = KXHomeWindowHooks::shared().openURL;
        KXHomeWindowHooks::shared().openURL = [this](const QUrl& url) {
            browser << url.toString();
            return true;
        };
        KXNotificationCenter::defaultCenter().addObserver(
            QStringLiteral("homeNotificationCenter"), this,
            [this](const KXNotification& n) { home << n.userInfo; });
        for (const char* name : {"buyCartsGoToOrder", "BuyMemberToMemberPayed", "getActivityMemberSuccess",
                                 "myPersonalViewToMyFonts", "myfocuslViewToMyfocus"})
            KXNotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(name), this, [this](const KXNotification& n) { posts << n.name; });
    }
    void TearDown() override {
        closePurchaseWindows();
        // A closed purchase window starts the account's payment checks, every 20 s with the
        // token the keychain holds then: only the account's sign-out ends them.
        signOutAsTheProgramDoes();
        KXHomeWindowHooks::shared().openURL = m_savedOpen;
        KXNotificationCenter::defaultCenter().removeObserver(this);
    }

    // Signs the process's user in as type / secondary without a request.
    static void actAs(quint32 type, quint32 secondary = 1) {
        auto& user = KXUserCenterConfig::sharedKXUserCenterConfig();
        user.setUserType(type);
        user.setSecondary_vip_type(secondary);
    }

    ScopedStandin standin;
    QString buyPage;   // the purchase page
    QString teamPage;  // the signed-in site, to which the team pages add their type
    QStringList browser;
    QStringList posts;
    QList<QVariantMap> home;

  private:
    decltype(KXHomeWindowHooks::openURL) m_savedOpen;
};
