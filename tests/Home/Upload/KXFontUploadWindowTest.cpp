// The upload window with real fonts going through the stand-in's storage,
// its rows and cloud items, and what its actions send.

#include "Home/Upload/KXFontUpLoadCell.h"
#include "Home/Upload/KXFontUpLoadViewController.h"
#include "Home/Upload/KXFontUploadWebItemView.h"
#include "Home/Upload/KXFontUploadWindowController.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/Upload/KXFontsUpload.h"
#include "UploadTestSupport.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Hud/KXHudAlertPresenter.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Loading/KXSpinningImageView.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinObjectStorage.h"
#include "standin/StandinServer.h"
#include "support/TestFonts.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVariantAnimation>

namespace {

using namespace testing_support;
namespace Storage = StandinObjectStorage;

QVariantMap record(int id, const QString& name, const QString& path) {
    return {{"fontid", id}, {"fontname", name}, {"ttfPath", path}};
}

QVariantMap cloudFont(int id, const QString& name) {
    return {{"fontid", id}, {"fontname", name}};
}

struct CellDelegate : KXFontUpLoadCellDelegate {
    void KXFontUpLoadCellBtnClick(int fontid) override { clicked.append(fontid); }
    QList<int> clicked;
};

// Counts posts of a notification, with their fontid.
struct Posts {
    explicit Posts(const QString& name) {
        KXNotificationCenter::defaultCenter().addObserver(name, &ids, [this](const KXNotification& n) {
            ids.append(n.userInfo.value("fontid").toString());
        });
    }
    ~Posts() { KXNotificationCenter::defaultCenter().removeObserver(&ids); }
    QStringList ids;
};

}  // namespace

TEST(KXFontUpLoadRows, RowShowsProgressAndTickAndCloudItemsShareOneSelection) {
    KXFontUpLoadCell cell;
    cell.resize(400, KXFontUpLoadCell::kHeight);
    CellDelegate delegate;
    cell.setDelegate(&delegate);

    auto model = KXFontUpLoadCellModel::fromDictionary(record(11, "测试黑体", "/fonts/a.ttf"));
    cell.setModel(model);
    EXPECT_EQ(cell.titleLabel()->text(), "测试黑体");
    EXPECT_FALSE(cell.progressLine()->isVisibleTo(&cell));
    EXPECT_FALSE(cell.spinner()->isVisibleTo(&cell));

    model->progress = 0.5;
    cell.setModel(model);
    cell.setModel(model);
    EXPECT_TRUE(cell.progressLine()->isVisibleTo(&cell));
    EXPECT_NEAR(cell.progressLine()->width(), cell.progressBackground()->width() / 2, 1);
    EXPECT_TRUE(cell.spinner()->isSpinning());
    EXPECT_EQ(cell.spinner()->findChildren<QVariantAnimation*>().size(), 1);  // one rotation only

    cell.checkBox()->click();
    EXPECT_EQ(delegate.clicked, QList<int>{11});
    EXPECT_TRUE(model->isSelected);

    model->progress = 0;
    cell.setModel(model);
    EXPECT_FALSE(cell.spinner()->isSpinning());
    EXPECT_TRUE(cell.checkBox()->isChecked());

    // Names: 12 UTF-16 units whole, more cut to 12 and "..." without splitting a character.
    struct Name {
        QString name;
        QString shown;
    };
    for (const Name& n : {Name{"一二三四五六七八九十一二", "一二三四五六七八九十一二"},
                          Name{"一二三四五六七八九十一二三", "一二三四五六七八九十一二..."},
                          Name{"一二三四五六七八九十一😀体", "一二三四五六七八九十一..."}}) {
        KXFontUploadWebItemView item;
        item.setData(cloudFont(5, n.name));
        EXPECT_EQ(item.button()->title(), n.shown);
        EXPECT_EQ(item.button()->toolTip(), n.name);
    }

    // The selection lives in the user record: an item shows it and a click toggles it.
    Posts clicks(KXFontUploadWebItemViewClick);
    user().setSelectedCloudFontA({"7"});
    KXFontUploadWebItem item;
    item.setData(cloudFont(7, "手写体"));
    EXPECT_TRUE(item.itemView()->button()->selected());
    EXPECT_FALSE(item.itemView()->selectedImg()->isHidden());
    item.itemView()->button()->click();
    EXPECT_TRUE(user().selectedCloudFontA().isEmpty());
    EXPECT_TRUE(item.itemView()->selectedImg()->isHidden());
    EXPECT_EQ(clicks.ids.size(), 1);
    item.itemView()->button()->click();
    EXPECT_EQ(user().selectedCloudFontA(), QVariantList{"7"});
}

class KXFontUploadWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        const QString dir = copyFontFixtures({"zh-en.ttf", "en-zh.ttf", "no-version.ttf"}, "my-fonts");
        fonts = {record(9001, "测试黑体", dir + "/zh-en.ttf"), record(9002, "宋体", dir + "/en-zh.ttf"),
                 record(9003, "VelvoTestNoVer", dir + "/no-version.ttf")};
        StandinReply cloud;
        cloud.data =
            QVariantMap{{"fonts", QVariantList{cloudFont(9001, "测试黑体"), cloudFont(9002, "宋体"),
                                               cloudFont(9003, "VelvoTestNoVer"),
                                               cloudFont(2700001, "我的手写体很长的名字超过十二个字")}}};
        standin->scriptAnswer("myUpFonts", cloud, StandinServer::Times::Always);
    }

    void TearDown() override { endUploadWindowAndUploads(); }

    ScopedStandin standin;
    QVariantList fonts;
};

TEST_F(KXFontUploadWindowTest, QueueOfThreeFontsShowsProgressThenTheCloudTab) {
    Storage::setDelayMs(standin.server(), 700);
    KXFontUploadWindowController* window =
        KXFontUploadWindowController::openUploadWindow(fonts, KXUploadOpenMode::NewUpload);
    KXFontUpLoadViewController* page = window->contentViewController();
    ASSERT_EQ(page->upLoadDataA().size(), 3);
    EXPECT_EQ(page->queueTabButton()->title(), "同步字体(3)");
    ASSERT_TRUE(waitUntil([&] { return page->upLoadDataA()[0]->progress > 0; }));

    for (bool night : {false, true}) {
        KXThemeManager::themeManager().setIsNight(!night);  // the flag names the day look
        const QImage shot = screenshot(window, night ? "upload-queue-night" : "upload-queue-day");
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(pixelIs(shot, {300, 5}, QColor(0xF8, 0xF8, 0xF8)));   // top bar
        EXPECT_TRUE(pixelIs(shot, {380, 73}, QColor(0xFF, 0xE0, 0x2B)));  // action button
        EXPECT_TRUE(pixelIs(shot, {40, 144}, QColor(0xFF, 0xE0, 0x2B)));  // first row's progress line
        EXPECT_TRUE(pixelIs(shot, {40, 194}, QColor(0xEB, 0xEB, 0xEB)));  // second row waits
        EXPECT_TRUE(pixelIs(shot, {200, 420}, Qt::white));
    }
    KXThemeManager::themeManager().setIsNight(true);

    // The last font done: the cloud tab with the user's cloud fonts.
    ASSERT_TRUE(waitUntil([&] { return page->upLoadDataA().isEmpty() && page->isCloudTab(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return page->collectionView()->numberOfItems() == 4; }));
    EXPECT_EQ(page->queueTabButton()->title(), "同步字体");
    EXPECT_EQ(page->cloudTabButton()->title(), "云端字体(4)");
    EXPECT_EQ(page->actionButton()->title(), "删除字体");
    EXPECT_EQ(Storage::keys(standin.server()).size(), 3);
    EXPECT_EQ(user().alredyUploadCloudFontA(), (QVariantList{"9001", "9002", "9003", "2700001"}));
    const QImage cloud = screenshot(window, "upload-cloud-day");
    EXPECT_TRUE(pixelIs(cloud, {25, 103}, QColor(0xF5, 0xF5, 0xF5)));  // first item, not selected
    EXPECT_TRUE(pixelIs(cloud, {200, 420}, Qt::white));
}

TEST_F(KXFontUploadWindowTest, CancelDeleteAndHideDoWhatTheirButtonsSay) {
    Storage::setDelayMs(standin.server(), 1500);
    KXFontUploadWindowController* window =
        KXFontUploadWindowController::openUploadWindow(fonts, KXUploadOpenMode::NewUpload);
    KXFontUpLoadViewController* page = window->contentViewController();
    ASSERT_TRUE(waitUntil([&] { return KXFontsUpload::shareupLoader().uploadState(); }));

    // Cancelling the ticked waiting font: it leaves the rows and the engine, the service hears of it.
    page->KXFontUpLoadCellBtnClick(9003);
    page->actionClick();
    EXPECT_EQ(page->upLoadDataA().size(), 2);
    EXPECT_TRUE(page->uploadSelectedDataA().isEmpty());
    for (const QVariant& e : KXFontsUpload::shareupLoader().queue())
        EXPECT_NE(e.toMap().first().toString(), "9003");
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("delUpFonts").has_value(); }));
    EXPECT_EQ(standin->lastRequest("delUpFonts")->form.value("font_ids"), "9003");
    // With nothing ticked the button does nothing.
    standin->clearRequests();
    page->actionClick();
    EXPECT_EQ(page->upLoadDataA().size(), 2);

    // Closing while fonts wait shows the tip; the window stays.
    page->closeClick();
    ASSERT_NE(page->closeTip(), nullptr);
    EXPECT_TRUE(page->closeTip()->isVisible());
    EXPECT_TRUE(window->isVisible());
    const QImage tip = screenshot(window, "upload-close-tip");
    EXPECT_TRUE(pixelIs(tip, {window->width() - 10 - 195 + 5, 30 + 38}, QColor(0x40, 0x40, 0x40), 40));

    // Deleting on the cloud tab: nothing selected is a toast and no request.
    // The list the window fetched as it opened came while the queue tab showed:
    // the cloud tab shows it at once, before its own fetch is answered.
    ASSERT_TRUE(waitUntil([&] { return page->cloudDataA().size() == 4; }));
    page->cloudTabClick();
    EXPECT_EQ(page->collectionView()->numberOfItems(), 4);
    page->actionClick();
    EXPECT_TRUE(waitUntil([] { return KXToast::isShowing(); }));
    EXPECT_FALSE(standin->lastRequest("delLocalFonts").has_value());

    // Refused by the service: nothing changes. Accepted: the lists change, one post per id.
    installKXHudAlertPresenter();
    Posts deleted("deletewebfonts");
    const QVariantList chosen{"9001", "2700001"};
    user().setSelectedCloudFontA(chosen);
    auto confirmDeletion = [&] {
        page->actionClick();
        auto* sheet = page->findChild<KXBaseAlertChooseView*>("uploadDeleteSheet");
        if (!sheet) return false;
        sheet->setObjectName("answered");
        sheet->sureBtnClick();
        return true;
    };
    standin->scriptAnswer("delLocalFonts", StandinReply::error(40010, "不能删除"));
    ASSERT_TRUE(confirmDeletion());
    // The service's message shows once the window has read the answer.
    ASSERT_TRUE(waitUntil([] {
        return MLHudAlert::exists() && MLHudAlert::shared().isShown() &&
               MLHudAlert::shared().messageField()->text() == "不能删除";
    }));
    EXPECT_EQ(standin->lastRequest("delLocalFonts")->form.value("font_ids"), "9001,2700001");
    EXPECT_EQ(page->cloudDataA().size(), 4);
    EXPECT_EQ(page->collectionView()->numberOfItems(), 4);
    EXPECT_EQ(user().selectedCloudFontA(), chosen);
    EXPECT_TRUE(user().alredyUploadCloudFontA().contains("9001"));
    EXPECT_TRUE(deleted.ids.isEmpty());

    standin->clearRequests();
    ASSERT_TRUE(confirmDeletion());
    ASSERT_TRUE(waitUntil([&] { return page->cloudDataA().size() == 2; }));
    EXPECT_EQ(standin->lastRequest("delLocalFonts")->form.value("font_ids"), "9001,2700001");
    EXPECT_EQ(deleted.ids, (QStringList{"9001", "2700001"}));
    EXPECT_FALSE(user().alredyUploadCloudFontA().contains("9001"));
    EXPECT_TRUE(user().selectedCloudFontA().isEmpty());

    // Any event of the main window's hub orders the window out; uploads go on.
    KXHomeNotification::post({{"eveType", "loginMessage"}});
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(KXFontUploadWindowController::existingWindow(), window);
}
