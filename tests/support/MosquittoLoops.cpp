/*
 * Polls the names of this process's threads until no libmosquitto loop is left, then waits for the
 * main thread's queue. The order matters: a loop still running could post again after the queue
 * was handled.
 */
#include "support/MosquittoLoops.h"

#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace testing_support {

namespace {

// libmosquitto names the thread mosquitto_loop_start starts.
bool mosquittoLoopRuns() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread that ended after the listing has no comm to open and is passed over.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "mosquitto loop") return true;
    }
    return false;
}

}  // namespace

void mosquittoLoopsEnded(int timeoutMs) {
    if (waitUntil([] { return !mosquittoLoopRuns(); }, timeoutMs))
        postedToMainHandled(timeoutMs);
    else
        ADD_FAILURE() << "a network thread of libmosquitto did not end";
}

}  // namespace testing_support
