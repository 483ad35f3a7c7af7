// The upload window between two accounts, as the program composes it: the
// main window's My fonts page syncs one account's fonts, the account signs
// out, another signs in and opens the record. Nothing of the first account
// reaches the second one's cloud or lists.

#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomePagesSetup.h"
#include "Home/MyFonts/KXMyFontsView.h"
#include "Home/Upload/KXFontUpLoadViewController.h"
#include "Home/Upload/KXFontUploadWindowController.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/Upload/KXFontsUpload.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UploadTestSupport.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "standin/StandinObjectStorage.h"
#include "support/AnswerArrivals.h"
#include "support/LaterMarkers.h"
#include "support/TestFonts.h"

#include <QTest>

namespace Id = KXHomePageIdentifier;
namespace Storage = StandinObjectStorage;

namespace {

QVariantMap account(int uid, const QString& token) {
    return {{"uid", uid},     {"token", token}, {"uname", QStringLiteral("用户%1").arg(uid)},
            {"head", ""},     {"vip_type", ""}, {"is_first", 0},
            {"trial_type", 0}};
}

QVariantMap tagFont(int fontid, const QString& name) {
    return {{"fontid", fontid}, {"fontname", name}, {"status", 1}, {"is_install", 1}};
}

QVariantMap fontsAnswer(const QVariantList& fonts) {
    return StandinServer::envelope(QVariantMap{{"fonts", fonts}});
}

int puts(const StandinServer& server) {
    int n = 0;
    for (const Storage::Request& r : Storage::requests(server)) n += r.method == QLatin1String("PUT") ? 1 : 0;
    return n;
}

class UploadAccountsTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        KXHomePagesSetup::install();
        // Account A has two local fonts in a tag; account B has none.
        const QString dir = testing_support::copyFontFixtures({"zh-en.ttf", "en-zh.ttf"}, "account-a-fonts");
        KXLocalFontsAnalyzer local;
        local.initLocalDB();
        local.insertdateDataWithdDatas({QVariantMap{{"fontid", 2600101},
                                                    {"fontname", "甲的黑体"},
                                                    {"ttfPath", dir + "/zh-en.ttf"},
                                                    {"isLocalFont", 1}},
                                        QVariantMap{{"fontid", 2600102},
                                                    {"fontname", "甲的宋体"},
                                                    {"ttfPath", dir + "/en-zh.ttf"},
                                                    {"isLocalFont", 1}}});
        standin->setDefaultAnswer("uploadingList", fontsAnswer({}));
    }
    void TearDown() override {
        endUploadWindowAndUploads();
        HomeWindowTest::TearDown();
    }

    void setTagFonts(const QVariantList& fonts) {
        standin->setDefaultAnswer(
            "getTagInfo", StandinServer::envelope(QVariantMap{
                              {"tag_info", QVariantList{QVariantMap{{"tag_id", "301"}, {"fonts", fonts}}}}}));
    }

    // The main window may put a new page in place of the one opened (a sign-in refreshes it).
    KXMyFontsView* myFontsPage() { return qobject_cast<KXMyFontsView*>(home->topmostView()); }
    KXMyFontsView* openMyFonts() {
        home->tabViewTouched(home->entry(Id::myFonts));
        // Settled: the page on top has its tags.
        waitUntil([&] { return myFontsPage() && !myFontsPage()->dataA().empty(); }, 5000);
        return myFontsPage();
    }

    // The sync button's dialog, when its second button has this title.
    KXBaseAlertChooseView* syncDialog(KXMyFontsView* page, const QString& second) {
        if (!page) return nullptr;
        QTest::mouseClick(page->uploadBtn(), Qt::LeftButton);
        KXBaseAlertChooseView* dialog = nullptr;
        waitUntil(
            [&] { return (dialog = home->findChild<KXBaseAlertChooseView*>("syncDialog")) != nullptr; });
        if (!dialog) return nullptr;
        dialog->setObjectName("answered");
        EXPECT_EQ(dialog->btn2()->title(), second);
        return dialog->btn2()->title() == second ? dialog : nullptr;
    }
};

}  // namespace

TEST_F(UploadAccountsTest, TheNextAccountsRecordUploadsNothingOfThePreviousOne) {
    makeHome();
    // A syncs its two fonts into an empty cloud.
    setTagFonts({tagFont(2600101, "甲的黑体"), tagFont(2600102, "甲的宋体")});
    standin->setDefaultAnswer("myUpFonts", fontsAnswer({}));
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload(account(10086, "tok-a")));
    openMyFonts();
    ASSERT_TRUE(waitUntil([&] { return myFontsPage() && myFontsPage()->needUploadArray().size() == 2; }));
    KXBaseAlertChooseView* sync = syncDialog(myFontsPage(), "确定");
    ASSERT_TRUE(sync);
    QTest::mouseClick(sync->btn2(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return KXFontUploadWindowController::existingWindow() != nullptr; }));
    KXFontUploadWindowController* window = KXFontUploadWindowController::existingWindow();
    KXFontUpLoadViewController* content = window->contentViewController();
    ASSERT_TRUE(
        waitUntil([&] { return puts(standin.server()) == 2 && content->upLoadDataA().isEmpty(); }, 30000));

    // A signs out: the window goes and forgets A's rows and lists.
    KXHomeNotification::post(KXHomeNotification::loginOutPayload());
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(content->upLoadDataA().isEmpty());
    EXPECT_TRUE(content->cloudDataA().isEmpty());
    EXPECT_TRUE(KXFontsUpload::shareupLoader().queue().isEmpty());

    // B signs in, has no fonts to sync and one in the cloud, and opens the record.
    setTagFonts({});
    standin->setDefaultAnswer("myUpFonts",
                              fontsAnswer({QVariantMap{{"fontid", 2700001}, {"fontname", "乙的手写体"}}}));
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload(account(20002, "tok-b")));
    KXBaseAlertChooseView* record = syncDialog(openMyFonts(), "查看记录");
    ASSERT_TRUE(record);
    QTest::mouseClick(record->btn2(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && content->cloudDataA().size() == 1; }));
    EXPECT_TRUE(content->isCloudTab());

    // Nothing of A's is queued, shown or put under B: what the sign-ins set off has run.
    testing_support::poolWorkDone();
    testing_support::requestsSentSoFarAnswered();
    testing_support::timersStartedBeforeFired(1500);
    testing_support::requestsSentSoFarAnswered();
    EXPECT_TRUE(content->upLoadDataA().isEmpty());
    EXPECT_TRUE(KXFontsUpload::shareupLoader().queue().isEmpty());
    EXPECT_EQ(puts(standin.server()), 2);
    EXPECT_EQ(homeUser().alredyUploadCloudFontA(), QVariantList{"2700001"});
}

TEST_F(UploadAccountsTest, ACloudListAskedForOneAccountIsDroppedAfterItSignsOut) {
    makeHome();
    setTagFonts({});
    const QVariantList cloudOfA{QVariantMap{{"fontid", 2600101}, {"fontname", "甲的黑体"}}};
    standin->setDefaultAnswer("myUpFonts", fontsAnswer(cloudOfA));
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload(account(10086, "tok-a")));
    // A opens the record; the window's list comes after A has signed out and B has signed in.
    KXBaseAlertChooseView* record = syncDialog(openMyFonts(), "查看记录");
    ASSERT_TRUE(record);
    standin->scriptAnswer("myUpFonts",
                          StandinReply{.data = QVariantMap{{"fonts", cloudOfA}}, .delayMs = 1500});
    standin->clearRequests();
    testing_support::AnswerArrivals lists("myUpFonts");
    QTest::mouseClick(record->btn2(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("myUpFonts").has_value(); }));
    KXFontUploadWindowController* window = KXFontUploadWindowController::existingWindow();
    ASSERT_TRUE(window);
    KXHomeNotification::post(KXHomeNotification::loginOutPayload());
    standin->setDefaultAnswer("myUpFonts", fontsAnswer({}));
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload(account(20002, "tok-b")));
    ASSERT_TRUE(homeUser().islogin());

    // Every list asked for has come, A's late one too.
    testing_support::requestsSentSoFarAnswered();
    lists.waitFor(int(standin->requests("myUpFonts").size()));
    EXPECT_TRUE(window->contentViewController()->cloudDataA().isEmpty());
    EXPECT_TRUE(homeUser().alredyUploadCloudFontA().isEmpty());
}
