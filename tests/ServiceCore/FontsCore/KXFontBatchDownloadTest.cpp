// A batch download and a row's download of the same file.

#include "ServiceCore/FontsCore/KXFontBatchDownload.h"

#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "standin/StandinServer.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class BatchDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("VELVO_KEYCHAIN", "memory");
        testing_support::useTestFontconfig();
        ASSERT_TRUE(standin.isRunning());
        StandinDownload refused;
        refused.httpStatus = 500;  // each try the batch gets to make fails quickly
        standin->addDownload("401.zip", refused);
        url = standin->downloadUrl("401.zip");
    }

    KXFontBaseModelPtr font() const {
        auto model = std::make_shared<KXFontBaseModel>();
        model->fontid = 401;
        model->download_url = url;
        return model;
    }

    // Runs a batch of the one font; false when it does not end in time.
    bool runBatch(int ms = 5000) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        KXFontBatchDownload::start({font()}, [done] { *done = true; }, {1, 1, 1});
        return waitUntil([&] { return done->load(); }, ms);
    }

    KXGlobalDataBase& table() { return KXGlobalDataBase::sharedKXGlobalDataBase(); }

    ScopedStandin standin;
    QString url;
};

}  // namespace

TEST_F(BatchDownloadTest, AFileARowIsFetchingCountsAsAFailureOfThatFont) {
    ASSERT_TRUE(table().registerDownLoadTask(url));  // the row's download
    EXPECT_TRUE(runBatch());
    EXPECT_EQ(standin->downloadCount("401.zip"), 0);
    EXPECT_TRUE(table().hasDownLoadTask(url)) << "the row's entry stays the row's";
    table().removeDownLoadTask(url);
}

TEST_F(BatchDownloadTest, ARowClickRacingTheBatchForTheFileNeverLeavesTheBatchWaiting) {
    // Rows keep claiming and releasing the file while batches try it: whenever
    // a row wins between a batch's look and its claim, a batch that looked
    // first and claimed second would never hear back.
    std::atomic<bool> stop{false};
    std::thread rows([&] {
        while (!stop) {
            if (table().registerDownLoadTask(url)) {
                std::this_thread::yield();
                table().removeDownLoadTask(url);
            }
            std::this_thread::yield();
        }
    });
    int ended = 0;
    for (int i = 0; i < 20; ++i) {
        if (!runBatch()) break;
        ++ended;
    }
    stop = true;
    rows.join();
    EXPECT_EQ(ended, 20);
}
