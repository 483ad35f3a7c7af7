#pragma once
// What the main window's tests share: a stand-in service, the standard
// catalogue, a clock of their own for the window's delays, pages registered
// as plain recording views, and the browser opener captured.

#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomePagesSetup.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/CatalogueReadAnswered.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <map>

// A page that records what the window asks of it.
class RecordingPage : public QWidget, public KXHomePage {
  public:
    RecordingPage(const QString& identifier, const QVariantMap& info, QWidget* parent)
        : QWidget(parent), identifier(identifier), info(info) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(20, 120, 200));
        setPalette(p);
    }
    void refreshListData() override { ++listRefreshes; }
    void refreshMemberNotice(const QVariantMap* record) override {
        ++noticeRefreshes;
        lastRecordGiven = record != nullptr;
    }
    QString identifier;
    QVariantMap info;
    int listRefreshes = 0;
    int noticeRefreshes = 0;
    bool lastRecordGiven = false;
};

// Delays run when the test advances its clock.
class FakeClock {
  public:
    FakeClock() {
        KXHomeViewController::setDelay([this](const QObject* context, int ms, std::function<void()> fn) {
            m_tasks.emplace(m_now + ms, Task{QPointer<const QObject>(context), std::move(fn)});
        });
    }
    ~FakeClock() { KXHomeViewController::setDelay({}); }
    void advance(int ms) {
        const qint64 end = m_now + ms;
        while (!m_tasks.empty() && m_tasks.begin()->first <= end) {
            auto it = m_tasks.begin();
            m_now = it->first;
            Task task = std::move(it->second);
            m_tasks.erase(it);
            if (task.context) task.fn();
        }
        m_now = end;
    }
    // Tasks whose context is still alive.
    size_t pending() const {
        size_t n = 0;
        for (const auto& [at, task] : m_tasks) n += task.context ? 1 : 0;
        return n;
    }

  private:
    struct Task {
        QPointer<const QObject> context;
        std::function<void()> fn;
    };
    qint64 m_now = 0;
    std::multimap<qint64, Task> m_tasks;
};

// The service's tag list with the tags the catalogue list knows by their titles.
inline QVariantMap namedTagList() {
    auto tag = [](const char* name, const char* id) {
        return QVariant(
            QVariantMap{{"tagname", QString::fromUtf8(name)}, {"tagid", QString::fromLatin1(id)}});
    };
    return StandinServer::envelope(
        QVariantMap{{"show_list", QVariantList{tag("全部", ""), tag("宋体", "3"), tag("会员商用", "vip"),
                                               tag("新字推荐", "2"), tag("免费商用", "12")}},
                    {"tags", QVariantList{QVariantMap{{"classname", "授权范围"},
                                                      {"classkey", "copyright"},
                                                      {"line", 1},
                                                      {"data", QVariantList{tag("免费商用", "12")}}}}}});
}

// The catalogue list's tag button of that title, if shown.
inline KXBaseButton* tagButton(const KXHomeListView* list, const QString& title) {
    for (KXBaseButton* b : list->otherTagBtnA())
        if (b->title() == title) return b;
    return nullptr;
}

inline KXUserCenterConfig& homeUser() {
    return KXUserCenterConfig::sharedKXUserCenterConfig();
}

class HomeWindowTest : public ::testing::Test {
  protected:
    static const QStringList& registeredPages() {
        static const QStringList ids = {
            KXHomePageIdentifier::recommend,     KXHomePageIdentifier::memberFonts,
            KXHomePageIdentifier::myFonts,       KXHomePageIdentifier::recognition,
            KXHomePageIdentifier::myFocus,       KXHomePageIdentifier::settings,
            KXHomePageIdentifier::userGuide,     KXHomePageIdentifier::personalCenter,
            KXHomePageIdentifier::feedback,      KXHomePageIdentifier::vipCard,
            KXHomePageIdentifier::trialOffer,    KXHomePageIdentifier::validUntil,
            KXHomePageIdentifier::agreement,     KXHomePageIdentifier::diversionGroup,
            KXHomePageIdentifier::updatePrompt,  KXHomePageIdentifier::myFontsFirstTip,
            KXHomePageIdentifier::changePassword};
        return ids;
    }
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
        KXCatalogueContext::setCurrent(context);
        // Not a first run unless a test says so. The character sets as an
        // earlier run left them: set before the window opens, as the program's
        // start does, so the first list is read under the condition in force.
        UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
        UserDefaults::standard().setValue(KXDefaultsKey::GB12345Fonts, QStringLiteral("1"));
        UserDefaults::standard().setValue(KXDefaultsKey::envMark, QStringLiteral("正式环境"));
        // The GBK fonts off, as without a first run: a first run in an earlier
        // test turned them on.
        UserDefaults::standard().remove(KXDefaultsKey::bigFontsSet);
        // No tag chosen in the tag row: a window an earlier test deleted
        // without hiding it kept its choice there.
        KXGlobalDataBase::sharedKXGlobalDataBase().setTagfFilterStr(QString());
        KXHomeWindowHooks::shared().openURL = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        signOut();
    }
    void TearDown() override {
        delete home;
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        // Pages taken off the window go with deleteLater, which a test's waits
        // never run: unrun, they would go on observing the next test's window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QString& id : KXHomePageRegistry::identifiers()) KXHomePageRegistry::unregisterPage(id);
        // The settings SetUp gave are the process's: the next test starts without them.
        for (const QString& key :
             {KXDefaultsKey::install, KXDefaultsKey::GB12345Fonts, KXDefaultsKey::envMark})
            UserDefaults::standard().remove(key);
        // The context stays current: a catalogue query may still be running on a pool thread.
    }
    void registerAllPages() {
        for (const QString& id : registeredPages()) registerPage(id);
    }
    void registerPage(const QString& id) {
        KXHomePageRegistry::registerPage(id, [id](const KXHomePageRequest& r) -> QWidget* {
            return new RecordingPage(id, r.info, r.parent);
        });
    }
    void signIn(quint32 type) {
        Keychain::shared().setValue(KXKeychainItem::token, "tok-home");
        homeUser().setIslogin(true);
        homeUser().setUserType(type);
        homeUser().setUserName(QStringLiteral("墨白"));
        context->setUser("u1", type, type == 4 || type == 8);
    }
    void signOut() {
        Keychain::shared().remove(KXKeychainItem::token);
        homeUser().setIslogin(false);
        homeUser().setUserType(KXUserCenterConfig::NotLoggedIn);
        homeUser().setUserName(QString());
        homeUser().setGroupsInfo({});  // the folders of a user signed in before
        context->setUser("", KXUserCenterConfig::NotLoggedIn, false);
    }
    KXHomeViewController* makeHome() {
        home = new KXHomeViewController();
        home->resize(KXHomeViewController::kWidth, KXHomeViewController::kHeight);
        home->show();
        return home;
    }
    // The night look, chosen as the user chooses it: the day/night button of
    // the catalogue list's bottom bar (every start begins in the day look).
    void chooseNightLook() {
        KXBaseButton* button = home->rightListview()->bottomView()->themeChangeBtn();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    QString topIdentifier() const { return KXHomePageRegistry::identifierOf(home->topmostView()); }
    QString selected() const {
        return home->selectedTabView() ? home->selectedTabView()->identifier() : QString();
    }
    // The service received a page-switch report of this type.
    bool reported(int type) {
        return waitUntil([this, type] {
            for (const StandinRequest& r : standin->requests(QStringLiteral("clickOrder")))
                if (r.form.value(QStringLiteral("type")).toInt() == type) return true;
            return false;
        });
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    FakeClock clock;
    QPointer<KXHomeViewController> home;
    QList<QUrl> opened;
};

// The main window with the program's own pages installed, as the program runs it.
class HomePagesTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        KXHomePagesSetup::install();
    }
};
