#pragma once
// Shared by the background-service tests: a host that records what the
// services ask of the window and keeps a page stack, and a scheduler on a
// fake clock that runs delays when the test moves the clock and fires named
// timers on demand; and the state every test starts from.

#include "Home/HomeBackground/KXHomeBackgroundHost.h"
#include "Home/HomeBackground/KXHomeBackgroundScheduler.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

class TestHost : public KXHomeBackgroundHost {
  public:
    TestHost() {
        view.resize(366, 640);
        content.resize(366, 640);
    }

    QWidget* homeView() override { return &view; }
    QWidget* applicationContentView() override { return &content; }
    QString selectedNavigationTitle() override { return selected; }
    void selectNavigationEntry(const QString& title) override {
        selected = title;
        calls << "select:" + title;
    }
    int currentPageCode() override { return pageCode; }
    KXHomeTopPage topmostPage() override { return pages.empty() ? KXHomeTopPage::Other : pages.back(); }
    void removeTopmostPage() override {
        if (!pages.empty()) pages.pop_back();
        calls << "removeTopmostPage";
    }
    void addPersonalCenterPage() override {
        pages.push_back(KXHomeTopPage::PersonalCenter);
        calls << "addPersonalCenterPage";
    }
    void refreshPersonalCenterBadge() override { calls << "refreshPersonalCenterBadge"; }
    void refreshMemberListNotice() override { calls << "refreshMemberListNotice"; }
    void addSearchPageWithFont(const KXFontBaseModelPtr& font) override {
        searchFonts.push_back(font);
        calls << "addSearchPage";
    }
    void refreshCurrentPageFromWebsite() override { calls << "refreshCurrentPageFromWebsite"; }
    void haveNewRecommentData() override { calls << "haveNewRecommentData"; }
    void loginClick() override { calls << "loginClick"; }
    void logoutBussiness() override { calls << "logoutBussiness"; }
    void openSettingViewShowWebFontsList() override { calls << "openSettingViewShowWebFontsList"; }
    void checkUserTrialActivity() override { calls << "checkUserTrialActivity"; }
    void userTrialActivityBtnClick() override { calls << "userTrialActivityBtnClick"; }
    void checkVipAvatarState() override { calls << "checkVipAvatarState"; }
    void showAppUpdateWindow() override { calls << "showAppUpdateWindow"; }

    QWidget view;
    QWidget content;
    QString selected = kAllFontsEntry;
    int pageCode = 0;
    std::vector<KXHomeTopPage> pages;
    std::vector<KXFontBaseModelPtr> searchFonts;
    QStringList calls;
};

class FakeBackgroundScheduler : public KXHomeBackgroundScheduler {
  public:
    struct Timer {
        Task task;
        double start = 0, interval = 0;
        bool repeats = false;
    };

    explicit FakeBackgroundScheduler(
        const QDateTime& start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000))
        : clock(start) {
        Clock::setCurrent(&clock);
        KXHomeBackgroundScheduler::setCurrent(this);
    }
    ~FakeBackgroundScheduler() override {
        KXHomeBackgroundScheduler::setCurrent(static_cast<KXHomeBackgroundScheduler*>(nullptr));
        Clock::setCurrent(static_cast<Clock*>(nullptr));
    }

    void execTask(Task task, double start, double interval, bool repeats,
                  const QString& identifier) override {
        timers[identifier] = Timer{std::move(task), start, interval, repeats};
    }
    void cancelTask(const QString& identifier) override { timers.erase(identifier); }
    bool hasTask(const QString& identifier) override { return timers.count(identifier) > 0; }
    void after(const QObject* context, int ms, Task fn) override {
        m_delays.push_back(
            {clock.msecsSinceEpoch() + ms, m_seq++, QPointer<const QObject>(context), std::move(fn)});
    }

    // Runs one firing of a named timer (as its background thread would).
    bool fire(const QString& identifier) {
        auto it = timers.find(identifier);
        if (it == timers.end()) return false;
        Task task = it->second.task;
        task();
        return true;
    }

    // Moves the clock on by ms, running every delay that falls due on the way, in order.
    void advance(qint64 ms) {
        const qint64 target = clock.msecsSinceEpoch() + ms;
        for (;;) {
            auto next =
                std::min_element(m_delays.begin(), m_delays.end(), [](const Delay& a, const Delay& b) {
                    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
                });
            if (next == m_delays.end() || next->due > target) break;
            Delay delay = std::move(*next);
            m_delays.erase(next);
            clock.set(QDateTime::fromMSecsSinceEpoch(delay.due));
            if (delay.context) delay.fn();
        }
        clock.set(QDateTime::fromMSecsSinceEpoch(target));
    }
    size_t pendingDelays() const { return m_delays.size(); }

    FakeClock clock;
    std::map<QString, Timer> timers;

  private:
    struct Delay {
        qint64 due;
        quint64 seq;
        QPointer<const QObject> context;
        Task fn;
    };
    std::vector<Delay> m_delays;
    quint64 m_seq = 0;
};

// A moment of the service's clock (UTC+8) as the local time the fake clock holds.
inline QDateTime serviceTime(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).addSecs(-8 * 3600).toLocalTime();
}

// Where every test begins, as the program does: signed out, with no update
// offer taken, unpacked, announced or refused, and with the catalogue and user
// services a process has before the program installs its own (a test that
// needs those installs them). All of it is the process's, so run in one process
// an earlier test's sign-in, refused package or installed services would decide
// the next test.
inline void startAsTheProgramStarts() {
    KXCatalogueContext::setCurrent(nullptr);
    KXUserCenterServices::setCurrent(nullptr);
    user().removeUserInfo();
    global().setVersionInfoDic({});
    global().setSwitch_type(0);
    global().setIsShowUpdateAlertView(false);
    global().setIsLoadNewApplicationFail(false);
    for (const QString& key : {KXDefaultsKey::downLoadUrl, KXDefaultsKey::downLoadPackageString,
                               KXDefaultsKey::downLoadunzipPackageString})
        defaults().remove(key);
}
