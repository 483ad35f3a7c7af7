#include "support/StandinAnswersHandled.h"

#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace testing_support {

namespace {

// The paths of the requests received so far whose answers have not all been written.
QStringList unanswered(const StandinServer& server, const QStringList& paths) {
    QStringList waiting;
    for (const QString& path : paths)
        if (server.answersSent(path) < server.requests(path).size()) waiting << path;
    return waiting;
}

void handled(StandinServer& server, const QStringList& paths, int timeoutMs) {
    if (!waitUntil([&] { return unanswered(server, paths).isEmpty(); }, timeoutMs))
        ADD_FAILURE() << "the stand-in did not answer " << unanswered(server, paths).join(", ").toStdString();
    requestsSentSoFarAnswered();
    poolWorkDone(timeoutMs);  // a large answer is decoded on the pool
    requestsSentSoFarAnswered();
}

}  // namespace

void standinAnswersHandled(StandinServer& server, const QString& path, int timeoutMs) {
    handled(server, {path}, timeoutMs);
}

void standinAnswersHandled(StandinServer& server, int timeoutMs) {
    QStringList paths;
    for (const StandinRequest& request : server.requests())
        if (!paths.contains(request.path)) paths << request.path;
    handled(server, paths, timeoutMs);
}

}  // namespace testing_support
