// The bounded client's queue per host: a few transfers at once, the rest
// waiting for a place, against a loopback server that holds some answers.

#include "Platform/Fetch/BoundedFetch.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QNetworkReply>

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
        ASSERT_TRUE(waitUntil([&] { return server.held() == 6; }))
            << "round " << round << ": six transfers reach the host";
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

// Pictures the host holds take only some of its places: a request that is not
// a picture goes past the pictures waiting, at once, and the waiting pictures
// get their places as the held ones end.
TEST(BoundedFetchQueue, PicturesLeavePlacesForOtherTransfers) {
    LoopbackHttpServer server;
    server.route(QStringLiteral("/held"), {"picture", -1});
    server.route(QStringLiteral("/now"), {"ok", 0});
    constexpr int kPictures = 8;
    std::vector<std::shared_ptr<BoundedFetch>> pictures;
    int picturesAnswered = 0;
    for (int i = 0; i < kPictures; ++i) {
        BoundedFetch::Request request;
        request.url = server.url(QStringLiteral("/held"));
        request.maxBytes = 1024;
        request.picture = true;
        pictures.push_back(BoundedFetch::start(std::move(request), [&](const BoundedFetch::Answer& answer) {
            if (answer.error == QNetworkReply::NoError && answer.body == "picture") ++picturesAnswered;
        }));
    }
    ASSERT_TRUE(waitUntil([&] { return server.held() > 0; }));
    BoundedFetch::Request request;
    request.url = server.url(QStringLiteral("/now"));
    request.maxBytes = 1024;
    BoundedFetch::Answer other;
    bool answered = false;
    auto fetch = BoundedFetch::start(std::move(request), [&](const BoundedFetch::Answer& answer) {
        other = answer;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 10000)) << "held pictures took every place";
    EXPECT_EQ(other.error, QNetworkReply::NoError);
    EXPECT_EQ(other.body, "ok");
    EXPECT_LT(server.held(), kPictures) << "some pictures wait for a place";
    EXPECT_EQ(picturesAnswered, 0);

    // Released in turns, every picture reaches the host and is answered.
    EXPECT_TRUE(waitUntil([&] {
        server.releaseHeld();
        return picturesAnswered == kPictures;
    }));
}
