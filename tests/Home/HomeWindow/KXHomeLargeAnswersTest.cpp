// The main window as the program opens it, against a service whose tag list
// grows large: past the bound it is refused while the window goes on, and a
// large one still being decoded when the window closes reaches nothing.

#include "HomeWindowTestSupport.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Platform/Fetch/FetchArrivals.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <atomic>
#include <thread>

using namespace testing_support;

namespace {

const QString kTagArchive = QStringLiteral("getInitTagData");

// A valid tag list of about size bytes, made as it is sent.
StandinStream growingTagList(int errcode, qint64 size) {
    return standinGrowingJson(
        QByteArrayLiteral("{\"errcode\":") + QByteArray::number(errcode) +
            QByteArrayLiteral(",\"message\":\"busy\",\"tag\":\"166\",\"quorvel_data\":{\"from\":\"served\","
                              "\"show_list\":[{\"tagid\":\"0\",\"tagname\":\"全部\"}],\"tags\":["),
        QByteArrayLiteral("{\"tagid\":\"9\",\"tagname\":\"0123456789abcdef0123456789abcdef\"}"),
        QByteArrayLiteral("]}}"), size);
}

class HomeLargeAnswersTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        // The tag list of an earlier start.
        KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(
            {{"errcode", 0},
             {"quorvel_data", QVariantMap{{"tags", QVariantList{}},
                                          {"show_list", QVariantList{QVariantMap{{"tagid", "0"}}}},
                                          {"from", "archive"}}}},
            kTagArchive);
        homeUser().setBigTagInfo({});
    }
    void TearDown() override {
        delete window;
        HomeWindowTest::TearDown();
    }
    static QString archivedFrom() {
        const auto stored = KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(kTagArchive);
        return stored ? stored->value("quorvel_data").toMap().value("from").toString() : QString();
    }

    QPointer<KXHomeWindow> window;
};

TEST_F(HomeLargeAnswersTest, AnOversizedTagListIsRefusedWhileTheWindowGoesOnAndTheArchivedOneServes) {
    // The window's turns; each part of the answer is sent only after one more.
    QTimer ticker;
    auto turns = std::make_shared<std::atomic<int>>(0);
    QObject::connect(&ticker, &QTimer::timeout, [turns] { ++*turns; });
    ticker.start(1);
    auto stalled = std::make_shared<std::atomic<bool>>(false);
    auto offered = std::make_shared<std::atomic<qint64>>(0);
    const qint64 bound = KXHTTPREQUEST::kAnswerMaxBytes;
    StandinReply reply;
    reply.stream = StandinStream{
        .next = [next = growingTagList(0, 3 * bound).next, turns, stalled, offered](qint64 offset) {
            offered->store(offset);
            const int seen = turns->load();
            const QDeadlineTimer deadline(10000);
            while (turns->load() == seen && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (turns->load() == seen) stalled->store(true);
            return next(offset);
        }};
    standin->scriptAnswer("getTagV2", reply);

    window = KXHomeWindow::openMainWindow();
    KXHomeListView* list = window->contentViewController()->rightListview();
    ASSERT_TRUE(
        waitUntil([] { return homeUser().bigTagInfo().value("from").toString() == "archive"; }, 30000));
    EXPECT_FALSE(stalled->load()) << "the window stopped answering while the tag list arrived";
    EXPECT_LT(offered->load(), 2 * bound) << "the tag list was read on past its bound";
    EXPECT_EQ(list->filterDataDic().value("from").toString(), "archive");
    EXPECT_EQ(archivedFrom(), "archive");
    testing_support::standinAnswersHandled(standin.server(), "getTagV2");
    EXPECT_EQ(homeUser().bigTagInfo().value("from").toString(), "archive");
}

TEST_F(HomeLargeAnswersTest, AWindowClosedWhileItsLargeTagListIsDecodedReceivesNothing) {
    KXHTTPREQUEST::httpServerErrorsRecorded();
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary({{"errorinfo", ""}},
                                                                        "httpServerError");
    StandinReply reply;
    reply.stream = growingTagList(5, 4 << 20);
    standin->scriptAnswer("getTagV2", reply);
    // The window closes on the main thread's turn after the tag list arrived.
    QObject turns;
    QObject::connect(
        &FetchArrivals::shared(), &FetchArrivals::arrived, &turns,
        [this](const QUrl& url) {
            if (url.path().endsWith("getTagV2")) delete window;
        },
        Qt::QueuedConnection);

    window = KXHomeWindow::openMainWindow();
    // The transport's own handling of the refusal runs once the answer is decoded.
    ASSERT_TRUE(waitUntil(
        [] {
            const auto record =
                KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey("httpServerError");
            return record && record->value("errorinfo").toString().contains("busy");
        },
        15000));
    testing_support::poolWorkDone();  // what the handling posted has run
    EXPECT_FALSE(window);
    EXPECT_TRUE(homeUser().bigTagInfo().isEmpty()) << "the closed window's tag list block ran";
    EXPECT_EQ(archivedFrom(), "archive");
}

}  // namespace
