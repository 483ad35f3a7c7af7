#pragma once
// The main window as the program opens it, signed out at start, with the
// stand-in serving the purchase page and the catalogue's named tags; the
// purchase windows and the account a test signed in go with the test.

#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "MembershipTestSupport.h"

class PurchaseWindowOverMainWindowTest : public HomeWindowTest {
  protected:
    static void SetUpTestSuite() { allowWebEngineAsRoot(); }
    void SetUp() override {
        signOutAsTheProgramDoes();
        HomeWindowTest::SetUp();
        UserDefaults::standard().setValue(KXDefaultsKey::vqk_user_buy, servePurchasePage(standin.server()));
        standin->setDefaultAnswer("getTagV2", namedTagList());
    }
    void TearDown() override {
        closePurchaseWindows();
        delete window;
        // A closed purchase window starts the account's payment checks, every 20 s with the
        // token the keychain holds then: only the account's sign-out ends them.
        signOutAsTheProgramDoes();
        HomeWindowTest::TearDown();
    }
    void openMainWindow() {
        window = KXHomeWindow::openMainWindow();
        home = window->contentViewController();
    }

    QPointer<KXHomeWindow> window;
};
