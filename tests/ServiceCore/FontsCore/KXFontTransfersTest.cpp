// The one transfer state of a font: its progress shares, a second road
// joining a running transfer, the end of a hand-over by its own path (posted
// from the font core's thread), and the activation a row click wished for.

#include "ServiceCore/FontsCore/KXFontTransfers.h"

#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Phase = KXFontTransfers::Phase;

// Collects the ended signals of the shared transfers from construction on. The connection hangs on
// the context member, so it goes with this object, while the shared KXFontTransfers lives on past
// the test. Without that, a later test's end would write into a list that is gone.
struct TransferEnds {
    explicit TransferEnds(KXFontTransfers& transfers) {
        QObject::connect(
            &transfers, &KXFontTransfers::ended, &context,
            [this](int fontid, bool ok, bool activated) { seen << std::tuple(fontid, ok, activated); });
    }
    QObject context;
    QList<std::tuple<int, bool, bool>> seen;
};

// The join means the notification has been posted when this returns, but its effect on the
// transfer still waits for the main thread's event loop. Callers must let that loop run before
// they look for a result.
void endFromFontCore(const QString& path) {
    std::thread([path] {
        KXNotificationCenter::defaultCenter().post(KXEndCellLoadingNotification, nullptr,
                                                   {{"ttfPath", path}});
    }).join();
}

// The transfers are one shared object that keeps its state between tests, so the tests here use
// font ids of their own: 11 and 12, 21 to 24, and 31.
TEST(FontTransfers, ATransferRunsThroughItsSharesAndEndsOnlyByItsOwnHandOver) {
    KXFontTransfers& t = KXFontTransfers::shared();
    TransferEnds ends(t);
    ASSERT_TRUE(t.startDownload(11));
    EXPECT_FALSE(t.startDownload(11)) << "a second road joins the running one";
    t.downloadProgress(11, 0.5);
    // The expected value is built in single precision and then widened: 0.85f * 0.5f is about
    // 0.42500001, which is too far from the double 0.425 for EXPECT_DOUBLE_EQ to accept.
    EXPECT_DOUBLE_EQ(t.state(11).progress, double(0.85f * 0.5f));
    t.unpackProgress(11, 0.5);
    EXPECT_EQ(t.state(11).phase, Phase::Activating);
    // Half of the unpacking lies halfway between 0.85, where the download's share ends, and 1.0:
    // 0.85 + 0.5 * 0.15 = 0.925. The hand-over then lifts it to 0.95, and only the end brings 1.0.
    EXPECT_DOUBLE_EQ(t.state(11).progress, 0.925);
    t.handedOver(11, "/fonts/11.ttf");
    EXPECT_DOUBLE_EQ(t.state(11).progress, 0.95);
    EXPECT_TRUE(t.state(11).fetches);

    // Another font's end, or another path: still running.
    endFromFontCore("/fonts/other.ttf");
    testing_support::timersStartedBeforeFired(0);  // behind the end posted to the main thread
    EXPECT_TRUE(t.isRunning(11));
    endFromFontCore("/fonts/11.ttf");
    EXPECT_TRUE(t.isRunning(11)) << "ended on the main thread, not on the font core's";
    ASSERT_TRUE(waitUntil([&] { return !t.isRunning(11); }));
    EXPECT_EQ(t.state(11).phase, Phase::Done);
    EXPECT_DOUBLE_EQ(t.state(11).progress, 1.0);
    // The path has already ended its transfer, so a repeated notification must not send a second
    // ended signal.
    endFromFontCore("/fonts/11.ttf");
    testing_support::timersStartedBeforeFired(0);
    EXPECT_EQ(ends.seen, (QList<std::tuple<int, bool, bool>>{{11, true, false}})) << "once";

    // A font already here: handed over at once, not fetched.
    t.handedOver(12, "/fonts/12.ttf");
    EXPECT_EQ(t.state(12).phase, Phase::Activating);
    EXPECT_FALSE(t.state(12).fetches);
    t.failed(12);
    EXPECT_EQ(t.state(12).phase, Phase::Failed);
    EXPECT_TRUE(t.startDownload(12)) << "a failed transfer may start again";
    t.abandon(12);
    EXPECT_EQ(t.state(12).phase, Phase::Idle);
    // The second entry is the failure of font 12. Abandoning its new download goes back to Idle
    // without a signal.
    EXPECT_EQ(ends.seen.size(), 2);
}

TEST(FontTransfers, TheActivationARowClickWishedForComesOnlyWithASuccessfulEnd) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // The list starts with a font that has no transfer here, so the last check can tell adding to
    // the list from replacing it.
    user.setWebActiveFontList({"5"});
    KXFontTransfers& t = KXFontTransfers::shared();
    TransferEnds ends(t);

    t.activateWhenDone(21);  // nothing runs: no wish kept
    EXPECT_FALSE(t.state(21).activates);

    struct Case {
        int fontid;
        bool dropWish;
        bool succeeds;
        bool listed;
    };
    // Font 22 keeps its wish and succeeds, 23 succeeds after the wish was dropped, and 24 fails
    // with the wish still standing. Only 22 may end up in the list, and the signal's third value
    // must agree with the list.
    const Case cases[] = {{22, false, true, true}, {23, true, true, false}, {24, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontid);
        ASSERT_TRUE(t.startDownload(c.fontid));
        t.activateWhenDone(c.fontid);
        EXPECT_TRUE(t.state(c.fontid).activates);
        if (c.dropWish) t.dropActivation(c.fontid);
        c.succeeds ? t.finished(c.fontid) : t.failed(c.fontid);
        EXPECT_EQ(user.webActiveFontList().contains(QString::number(c.fontid)), c.listed);
        // Calling last() on an empty list is not allowed, so a missing signal has to stop the test
        // here.
        ASSERT_FALSE(ends.seen.isEmpty());
        EXPECT_EQ(ends.seen.last(), std::tuple(c.fontid, c.succeeds, c.listed));
    }
    EXPECT_TRUE(user.webActiveFontList().contains("5"));
}

// A request stays readable until endRequest, which clears it back to None and sends the answer
// with the request it belonged to, also when that answer is a failure.
TEST(FontTransfers, AToggleRequestIsTheFontsUntilItsAnswer) {
    KXFontTransfers& t = KXFontTransfers::shared();
    QList<std::tuple<int, KXFontTransfers::Request, bool>> answers;
    QObject context;
    QObject::connect(
        &t, &KXFontTransfers::requestEnded, &context,
        [&](int fontid, KXFontTransfers::Request r, bool ok) { answers << std::tuple(fontid, r, ok); });
    t.setRequest(31, KXFontTransfers::Request::Deactivate);
    EXPECT_EQ(t.request(31), KXFontTransfers::Request::Deactivate);
    t.endRequest(31, false);
    EXPECT_EQ(t.request(31), KXFontTransfers::Request::None);
    t.endRequest(31, true);  // no request: nothing to answer
    EXPECT_EQ(answers, (QList<std::tuple<int, KXFontTransfers::Request, bool>>{
                           {31, KXFontTransfers::Request::Deactivate, false}}));
}

}  // namespace
