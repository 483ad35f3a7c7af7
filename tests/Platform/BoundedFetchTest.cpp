// The bounded client's queue per host: a few transfers at once, the rest
// waiting for a place, against a loopback server that holds some answers.

#include "Platform/Fetch/BoundedFetch.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QNetworkReply>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Transfers stopped while they waited for a place, beside transfers stopped
// while they ran (the places those free go to the next waiting): the host
// keeps its places, and a later request is answered. A stopped waiting
// transfer taken for a freed place used to start and never end, keeping that
// place for good; six such and nothing reached the host again.
TEST(BoundedFetchQueue, TransfersStoppedWhileTheyWaitTakeNoPlace) {
    LoopbackHttpServer server;
    server.route(QStringLiteral("/held"), {"ok", -1});
    server.route(QStringLiteral("/now"), {"ok", 0});
    int answered = 0;
    for (int round = 0; round < 4; ++round) {
        std::vector<std::shared_ptr<BoundedFetch>> running, waiting;
        for (int i = 0; i < 6; ++i) {
            BoundedFetch::Request request;
            request.url = server.url(QStringLiteral("/held"));
            request.maxBytes = 1024;
            running.push_back(BoundedFetch::start(std::move(request), [&](const BoundedFetch::Answer&) {}));
        }
        ASSERT_TRUE(waitUntil([&] { return server.held() == 6; })) << "round " << round << ": six transfers reach the host";
        for (int i = 0; i < 6; ++i) {
            BoundedFetch::Request request;
            request.url = server.url(QStringLiteral("/held"));
            request.maxBytes = 1024;
            waiting.push_back(BoundedFetch::start(std::move(request), [&](const BoundedFetch::Answer&) {}));
        }
        // In one go: the waiting ones first, then the running ones.
        for (const auto& fetch : waiting) fetch->abort();
        for (const auto& fetch : running) fetch->abort();
        testing_support::spin(100);
        server.releaseHeld();
    }
    BoundedFetch::Request request;
    request.url = server.url(QStringLiteral("/now"));
    request.maxBytes = 1024;
    BoundedFetch::Answer last;
    auto fetch = BoundedFetch::start(std::move(request), [&](const BoundedFetch::Answer& answer) {
        last = answer;
        ++answered;
    });
    ASSERT_TRUE(waitUntil([&] { return answered == 1; }, 10000)) << "the host has no place left";
    EXPECT_EQ(last.error, QNetworkReply::NoError);
    EXPECT_EQ(last.body, "ok");
}
