#include "Platform/FontServices/FontCacheWarmUp.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/FontServices/ToolkitFontConfig.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QList>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace FontCacheWarmUp {
namespace {

enum class State { NotStarted, Running, Ready };

std::mutex mutex;
std::condition_variable readyChanged;
State state = State::NotStarted;
QList<std::function<void()>> waiting;  // hops to the main thread, each bound to its context

void run() {
    // Reads the folders whose caches are missing or stale, and writes their caches.
    FontServices::shared().reloadConfiguration();
    // The toolkit's, without the user's folders, from the caches just written.
    if (!ToolkitFontConfig::install()) FcInit();
    // The toolkit's font database lists every face with its languages: made
    // here too, before any text is drawn.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFontDatabase::families();
        // The faces that stand in for the interface font's missing characters are
        // sorted out of every font: those of the interface's own scripts, kept
        // by the database for every thread.
        QFontMetricsF(QGuiApplication::font()).horizontalAdvance(QStringLiteral("Velvo 字体 123 …"));
    }
    QList<std::function<void()>> hops;
    {
        std::lock_guard lock(mutex);
        state = State::Ready;
        hops.swap(waiting);
    }
    readyChanged.notify_all();
    for (const auto& hop : hops) hop();
}

}  // namespace

void start() {
    {
        std::lock_guard lock(mutex);
        if (state != State::NotStarted) return;
        state = State::Running;
    }
    std::thread(run).detach();
}

bool isReady() {
    std::lock_guard lock(mutex);
    return state != State::Running;
}

void wait() {
    std::unique_lock lock(mutex);
    readyChanged.wait(lock, [] { return state != State::Running; });
}

bool waitUntil(const QDeadlineTimer& deadline) {
    std::unique_lock lock(mutex);
    const auto ready = [] { return state != State::Running; };
    if (deadline.isForever()) {
        readyChanged.wait(lock, ready);
        return true;
    }
    return readyChanged.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), ready);
}

void whenReady(const QObject* context, std::function<void()> fn) {
    std::unique_lock lock(mutex);
    if (state != State::Running) {
        lock.unlock();
        if (context) fn();
        return;
    }
    auto hop = Dispatch::bound(context, std::move(fn));
    waiting.append([hop]() mutable { hop(); });
}

}  // namespace FontCacheWarmUp
