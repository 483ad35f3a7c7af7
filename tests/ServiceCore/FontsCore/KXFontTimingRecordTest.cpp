// Recording an installed font moves the activation timing record of its
// download to the installed file's path.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/Clock/Clock.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"

#include <gtest/gtest.h>

namespace {


KXFontBaseModelPtr installedFont(const QString& url, const QString& path) {
    auto model = std::make_shared<KXFontBaseModel>();
    model->fontname = QStringLiteral("TimingSans");
    model->download_url = url;
    model->ttfPath = path;
    return model;
}

class FontTimingRecord : public ::testing::Test {
  protected:
    void SetUp() override { Clock::setCurrent(&clock); }
    void TearDown() override {
        Clock::setCurrent(nullptr);
        global().setActivationDataDic({});
    }
    FakeClock clock{QDateTime::fromMSecsSinceEpoch(1'000'000'000'000)};
    const QString url = QStringLiteral("https://cdn.example/fonts/timing.zip");
    const QString path = QStringLiteral("/home/u/.local/share/fonts/TimingSans.ttf");
};

}  // namespace

// The path gets a copy of the download's record: whatever an earlier activation
// of the same file left there is replaced, not mixed in.
TEST_F(FontTimingRecord, ThePathGetsACopyOfTheDownloadsRecord) {
    global().setActivationDataDic({
        {url, QVariantMap{{"startTime", "999999998000"}}},
        {path, QVariantMap{{"startTime", "1"}, {"client_name", "Inkscape"}, {"change", "77"}}},
    });
    KXFontsCore::sharedKXFontsCore().writeNormalFontInfo(installedFont(url, path));

    EXPECT_EQ(global().activationRecord(path),
              (QVariantMap{{"startTime", "999999998000"}, {"download", "2000"}}));
    EXPECT_EQ(global().activationRecord(url), (QVariantMap{{"startTime", "999999998000"}}));
}

TEST_F(FontTimingRecord, WithoutADownloadRecordThePathLosesItsOwn) {
    global().setActivationDataDic({{path, QVariantMap{{"startTime", "1"}}}});
    KXFontsCore::sharedKXFontsCore().writeNormalFontInfo(installedFont(url, path));
    EXPECT_FALSE(global().activationDataDic().contains(path));

    // A record without a start time counts from 0.
    global().setActivationDataDic({{url, QVariantMap{{"client_name", "x"}}}});
    KXFontsCore::sharedKXFontsCore().writeNormalFontInfo(installedFont(url, path));
    EXPECT_EQ(global().activationRecord(path),
              (QVariantMap{{"client_name", "x"}, {"download", "1000000000000"}}));
}
