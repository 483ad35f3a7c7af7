// Links opened through the main window as the program composes it, on a
// machine where nothing opens them (the desktop's xdg-open says so): each
// opening tells the user over the window they clicked in, with the address as
// plain text to copy.

#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Login/KXLoginAgreementRow.h"
#include "Login/KXLoginWindowController.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "support/FakeDesktopOpener.h"

#include <QLabel>
#include <QTest>
#include <functional>

namespace Id = KXHomePageIdentifier;

namespace {

class UnopenedLinksTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        // The program's own opener, not the test's recorder.
        KXHomeWindowHooks::shared().openURL = &KXHomeWindowHooks::openInDesktopBrowser;
        window = KXHomeWindow::openMainWindow();
        home = window->contentViewController();
    }
    void TearDown() override {
        delete window;
        for (const QString& key :
             {KXDefaultsKey::help_url, KXDefaultsKey::my_collect, KXDefaultsKey::register_agree_url})
            UserDefaults::standard().remove(key);
        HomeWindowTest::TearDown();
    }
    static QList<KXBaseAlertCheckView*> notices(QWidget* over) {
        QList<KXBaseAlertCheckView*> shown;
        if (over)
            for (auto* notice : over->findChildren<KXBaseAlertCheckView*>("unopenedNotice"))
                if (notice->isVisible()) shown << notice;
        return shown;
    }

    QPointer<KXHomeWindow> window;
    // The links a user opens, each under the setting that holds its address.
    struct Road {
        const char* name;
        QString key;
        // Opens the link as the user does; returns the window it was clicked in.
        std::function<QWidget*()> click;
    };
    QList<Road> roads() {
        return {
            {"常见问题 in the left bar", KXDefaultsKey::help_url,
             [this]() -> QWidget* {
                 QWidget* entry = home->entry(Id::commonProblem);
                 QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
                 return window;
             }},
            {"推荐合集's 去上传", KXDefaultsKey::my_collect,
             [this]() -> QWidget* {
                 home->tabViewTouched(home->entry(Id::recommend));
                 auto* page = qobject_cast<KXHomeRecommendView*>(home->topmostView());
                 if (!page) return nullptr;
                 QTest::mouseClick(page->uploadBtn(), Qt::LeftButton, {}, page->uploadBtn()->rect().center());
                 return window;
             }},
            {"the login window's 《用户协议》", KXDefaultsKey::register_agree_url,
             [this]() -> QWidget* {
                 home->avatarClick();
                 KXLoginWindowController* login = KXLoginWindowController::openLoginWindow();
                 if (!login || !waitUntil([&] { return QApplication::activeWindow() == login; }))
                     return nullptr;
                 KXLoginAgreementRow* row = nullptr;
                 for (auto* r : login->findChildren<KXLoginAgreementRow*>())
                     if (r->isVisible()) row = r;
                 if (!row) return nullptr;
                 QTest::mouseClick(row->userAgrementBtn(), Qt::LeftButton, {},
                                   row->userAgrementBtn()->rect().center());
                 return login;
             }},
        };
    }
    // The one notice shown over the window clicked in says why and holds the
    // address as plain text to copy; acknowledged, it goes.
    void expectNotice(QWidget* clickedIn, const QString& address) {
        ASSERT_TRUE(waitUntil([&] { return !notices(clickedIn).isEmpty(); }));
        ASSERT_EQ(notices(clickedIn).size(), 1);
        KXBaseAlertCheckView* notice = notices(clickedIn).first();
        EXPECT_EQ(notice->contentLabel()->text(), QStringLiteral("没有可打开此链接的程序，请复制地址"));
        EXPECT_EQ(notice->contentLabel2()->text(), address);
        EXPECT_EQ(notice->contentLabel2()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(notice->contentLabel2()->textInteractionFlags() & Qt::TextSelectableByMouse);
        notice->checkBtn()->click();
        EXPECT_TRUE(notices(clickedIn).isEmpty());
    }
};

TEST_F(UnopenedLinksTest, EveryOpeningNothingOpensShowsItsAddressOverTheWindowClicked) {
    signOut();
    const QMap<QString, QString> addresses{
        {KXDefaultsKey::help_url, QStringLiteral("https://help.example.com/faq?q=常见问题")},
        {KXDefaultsKey::my_collect, QStringLiteral("https://www.example.com/collect?from=app")},
        {KXDefaultsKey::register_agree_url, QStringLiteral("https://www.example.com/agreement")},
    };
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        const QString address = addresses.value(road.key);
        UserDefaults::standard().setValue(road.key, address);
        FakeDesktopOpener opener(3);  // xdg-open: no program for it
        QPointer<QWidget> clickedIn = road.click();
        ASSERT_TRUE(clickedIn);
        ASSERT_TRUE(waitUntil(
            [&] { return opener.addresses() == QStringList{QUrl(address).toString(QUrl::FullyEncoded)}; }));
        expectNotice(clickedIn, address);
        if (clickedIn != window) clickedIn->close();
    }
}

// An address the program will not hand to the desktop (not a web address)
// is told the same way, as it came, and never reaches the desktop's opener.
TEST_F(UnopenedLinksTest, EveryRefusedAddressShowsItAsItCame) {
    signOut();
    const QString refused[] = {
        QStringLiteral("www.example.com/help"),
        QStringLiteral("ftp://example.com/help"),
        QStringLiteral("javascript:alert('<b>x</b>')"),
    };
    for (const Road& road : roads()) {
        for (const QString& address : refused) {
            SCOPED_TRACE((road.name + QStringLiteral(": ") + address).toStdString());
            UserDefaults::standard().setValue(road.key, address);
            FakeDesktopOpener opener(0);
            QPointer<QWidget> clickedIn = road.click();
            ASSERT_TRUE(clickedIn);
            expectNotice(clickedIn, address);
            EXPECT_TRUE(opener.addresses().isEmpty());
            if (clickedIn != window) clickedIn->close();
        }
    }
}

}  // namespace
