#include "support/LaterMarkers.h"

#include "Platform/Dispatch/Dispatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace testing_support {

namespace {

// Waits for a call posted to the main thread now: what was posted before it has been handled.
bool postedBeforeHandled(int timeoutMs) {
    auto back = std::make_shared<bool>(false);
    Dispatch::onMain([back] { *back = true; });
    return waitUntil([back] { return *back; }, timeoutMs);
}

}  // namespace

void postedToMainHandled(int timeoutMs) {
    if (!postedBeforeHandled(timeoutMs)) ADD_FAILURE() << "a call posted to the main thread did not run";
}

void timersStartedBeforeFired(int ms, int timeoutMs) {
    auto fired = std::make_shared<bool>(false);
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&marker, &QTimer::timeout, [fired] { *fired = true; });
    QPointer<QTimer> guard(&marker);
    Dispatch::onMain([guard, ms] {
        if (guard) guard->start(ms + ms / 20 + 1);
    });
    if (!waitUntil([fired] { return *fired; }, std::max(timeoutMs, 2 * ms)))
        ADD_FAILURE() << "a timer of " << ms << " ms did not fire";
}

void poolWorkDone(int timeoutMs) {
    // Polled, not waited on: the pool's work may wait for the main thread.
    if (!waitUntil([] { return QThreadPool::globalInstance()->waitForDone(0); }, timeoutMs) ||
        !postedBeforeHandled(timeoutMs))
        ADD_FAILURE() << "the shared pool's work did not end";
}

}  // namespace testing_support
