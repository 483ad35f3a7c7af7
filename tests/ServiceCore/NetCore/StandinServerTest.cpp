// The stand-in service itself: scripted answers, HEAD of downloads, the GET
// twin of the transport, and blocks of a transport that is already gone.

#include "Platform/Config/AppConfig.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "TransportTestSupport.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

class StandinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("VELVO_KEYCHAIN", "memory");
        // A fatal failure in SetUp keeps the test body from running without a server.
        ASSERT_TRUE(standin.isRunning());
    }

    // Posts with a fresh transport that is destroyed right after the call.
    QVariantMap postAndForget(const QString& path) {
        // The blocks hold shared ownership because they can run after the transport is gone, and
        // even after this function has returned if the wait times out.
        auto answer = std::make_shared<QVariantMap>();
        auto ends = std::make_shared<int>(0);
        {
            KXHTTPREQUEST request;
            QVariantMap parameter{{"tag", "150"}};
            request.PostJsonWithURLString(
                KXHTTPREQUEST::serviceBaseUrl() + path, parameter,
                [answer, ends](const QVariantMap& a) {
                    *answer = a;
                    ++*ends;
                },
                [ends](const KXHTTPError&) { ++*ends; });
        }
        // Either block ends the wait. After a failure or a timeout the map is still empty, which
        // is what callers then get.
        EXPECT_TRUE(waitUntil([&] { return *ends > 0; }));
        return *answer;
    }

    ScopedStandin standin;
};

TEST_F(StandinTest, ScriptsApplyOnceOrAlwaysBeforeTheDefaultAnswer) {
    standin->setDefaultAnswer("s", StandinServer::envelope(QVariantMap{{"n", 1}}));
    // The one-time script wins over the default for the first post (3) and is then used up, so the
    // second post gets the default (0).
    standin->scriptAnswer("s", StandinReply::error(3, "once"));
    EXPECT_EQ(postAndForget("s").value("errcode").toInt(), 3);
    EXPECT_EQ(postAndForget("s").value("errcode").toInt(), 0);
    StandinReply always;
    always.data = QVariantMap{{"n", 2}};
    standin->scriptAnswer("s", always, StandinServer::Times::Always);
    EXPECT_EQ(postAndForget("s").value("quorvel_data").toMap().value("n").toInt(), 2);
    EXPECT_EQ(postAndForget("s").value("quorvel_data").toMap().value("n").toInt(), 2);
    // An Always script is not used up by posts, so it has to be cleared before the default (n = 1)
    // shows again. Clearing leaves the default in place.
    standin->clearScripts();
    EXPECT_EQ(postAndForget("s").value("quorvel_data").toMap().value("n").toInt(), 1);
    // Scripted and default answers are both counted: two posts, two more, then one.
    EXPECT_EQ(standin->requests("s").size(), 5);
    EXPECT_EQ(postAndForget("no-such-path"), QVariantMap());
}

TEST_F(StandinTest, ATransportGoneBeforeTheAnswerStillRunsTheCommonHandling) {
    KXHTTPREQUEST::httpServerErrorsRecorded();
    // Overwrites any earlier record with one that has no "param", so the "param" read at the end
    // must come from this test's failure.
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary({{"errorinfo", ""}},
                                                                        "httpServerError");
    RecordingAlertPresenter hud;
    standin->setDefaultAnswer("late", StandinServer::envelope());
    StandinReply late = StandinReply::error(8, "稍后再试");
    // The delay holds the answer back until postAndForget has destroyed its transport.
    late.delayMs = 200;
    standin->scriptAnswer("late", late);
    EXPECT_EQ(postAndForget("late").value("errcode").toInt(), 8);
    ASSERT_EQ(hud.huds.size(), 1);
    KXHTTPREQUEST::httpServerErrorsRecorded();
    const auto record = KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey("httpServerError");
    ASSERT_TRUE(record);
    // The tag is the one postAndForget sends, so the record keeps the parameters of the failed
    // request.
    EXPECT_EQ(record->value("param").toMap().value("tag").toString(), "150");
}

TEST_F(StandinTest, HeadOfADownloadGivesItsLengthAndName) {
    StandinDownload dl;
    dl.data = QByteArray(12345, 'x');
    dl.suggestedName = "a.zip";
    standin->addDownload("a.zip", dl);
    QNetworkAccessManager manager;
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply(manager.head(QNetworkRequest(QUrl(standin->downloadUrl("a.zip")))));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 12345);
    EXPECT_TRUE(reply->rawHeader("Content-Disposition").contains("filename=\"a.zip\""));
    // A HEAD request does not count as a download.
    EXPECT_EQ(standin->downloadCount("a.zip"), 0);
}

TEST_F(StandinTest, GetTwinSendsTheParametersUnsignedAndHandlesNothing) {
    RecordingAlertPresenter hud;
    standin->setDefaultAnswer("config", StandinServer::envelope(QVariantMap(), 7, "not handled"));
    KXHTTPREQUEST request;
    QVariantMap answer;
    // No failure block is given, so a failed request would show only as the wait below timing out.
    request.getJosonWithURLString(
        KXHTTPREQUEST::serviceBaseUrl() + "config", {{"t", 5}, {"q", "a b&c"}},
        [&](const QVariantMap& a) { answer = a; }, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !answer.isEmpty(); }));
    EXPECT_EQ(answer.value("errcode").toInt(), 7);
    // Error 7 reaches the block but raises no alert, unlike the posted error 8 in the late-answer
    // test.
    EXPECT_TRUE(hud.huds.isEmpty());
    const auto sent = standin->lastRequest("config");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    // Equality of the whole map proves that nothing was added, such as a signature. The number 5
    // arrives as text, and the space and ampersand survive the query encoding.
    EXPECT_EQ(sent->form, (QVariantMap{{"t", "5"}, {"q", "a b&c"}}));
}

}  // namespace
