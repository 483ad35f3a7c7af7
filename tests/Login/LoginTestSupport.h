#pragma once
// Shared by the sign-in tests: a scheduler on a fake clock, a recorder of the
// "homeNotificationCenter" sign-ins, and member-gate pages that only record.

#include "Login/KXLoginScheduler.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <vector>

// Runs the sign-in pages' delays when the test moves the fake clock on.
class FakeLoginScheduler : public KXLoginScheduler {
  public:
    FakeLoginScheduler() { KXLoginScheduler::setCurrent(this); }
    ~FakeLoginScheduler() override { KXLoginScheduler::setCurrent(nullptr); }

    void after(const QObject* context, int ms, std::function<void()> fn) override {
        m_tasks.push_back(
            {clock.msecsSinceEpoch() + ms, m_seq++, QPointer<const QObject>(context), std::move(fn)});
    }

    // Moves the clock on by ms, running every task that falls due on the way, in order.
    void advance(qint64 ms) {
        const qint64 target = clock.msecsSinceEpoch() + ms;
        for (;;) {
            auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (next == m_tasks.end() || next->due > target) break;
            Task task = std::move(*next);
            m_tasks.erase(next);
            clock.set(QDateTime::fromMSecsSinceEpoch(task.due));
            if (task.context) task.fn();
        }
        clock.set(QDateTime::fromMSecsSinceEpoch(target));
    }

    FakeClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)};

  private:
    struct Task {
        qint64 due;
        quint64 seq;
        QPointer<const QObject> context;
        std::function<void()> fn;
    };
    std::vector<Task> m_tasks;
    quint64 m_seq = 0;
};

// Every "homeNotificationCenter" payload posted while it lives.
class HomeNotificationRecorder {
  public:
    HomeNotificationRecorder() {
        KXNotificationCenter::defaultCenter().addObserver(
            KXHomeNotification::name, static_cast<const void*>(this),
            [this](const KXNotification& n) { posts.append(n.userInfo); });
    }
    ~HomeNotificationRecorder() {
        KXNotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    }
    int loginMessages() const {
        return int(std::count_if(posts.begin(), posts.end(), [](const QVariantMap& p) {
            return p.contains(KXHomeNotification::loginMessageKey);
        }));
    }
    QList<QVariantMap> posts;
};

// Gate pages that record the membership agreements asked for.
class RecordingGatePages : public KXMemberGatePages {
  public:
    void showAgreement(int viewType) override { agreements.append(viewType); }
    QList<int> agreements;
};

// The text of the HUD's last message (empty before any).
inline QString lastHudMessage() {
    // The HUD's window may have gone with the window it was shown over.
    if (!MLHudAlert::exists() || !MLHudAlert::shared().window()) return {};
    return MLHudAlert::shared().messageField()->text();
}

inline void clearHudMessage() {
    MLHudAlert::alertWithWindow(nullptr, MLHudAlert::Info, QString());
}

// Takes the place of the browser for http, https and file addresses while it lives.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    UrlRecorder() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override {
        for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

  public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};
