// The recognition pages on screen: the window's zoom, rotation, reset and
// crop gestures; a full run from a dropped picture through the window, the
// stand-in and its storage to the result page and an activated font; and the
// result fonts' click road (sign-in, a font the catalogue lacks, download and
// activation, collecting). Screenshots of the tab, the window with a crop and
// the result page are checked at a few pixels.

#include "Home/Collections/KXCollectionServices.h"
#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/Recognition/KXAIFontMatchView.h"
#include "Home/Recognition/KXAIFontRecognitionView.h"
#include "Home/Recognition/KXAIFontRecognitionViewController.h"
#include "Home/Recognition/KXRecognitionArchive.h"
#include "Home/Recognition/KXRecognitionPagesSetup.h"
#include "Home/Recognition/KXRecognitionPictureView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Text/ToolkitTranslations.h"
#include "Platform/UI/TableView/TableView.h"
#include "RecognitionTestSupport.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLayerMaskView.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinObjectStorage.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/ShownToast.h"
#include "support/TestFonts.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <numbers>

using namespace testing_support;

namespace {

// What the pages ask of pages that live elsewhere.
class ServicesRecorder : public KXCollectionServices {
  public:
    void showLoginWindow() override { calls << "login"; }
    void showSearchPage(QWidget*, int kind, const KXFontEntryList&) override {
        calls << QStringLiteral("search %1").arg(kind);
    }
    void showFontGroupAdd(QWidget*, int fontid, int rowNum, std::function<void(int)>) override {
        calls << QStringLiteral("collect %1 row %2").arg(fontid).arg(rowNum);
    }
    QStringList calls;
};

// A sign with black text on the left half: what the user photographs.
QString writeSign(const QString& name) {
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(100, 120, 300, 160, Qt::black);
    p.end();
    const QString path = testHome() + "/" + name;
    image.save(path, "PNG");
    return path;
}

}  // namespace

class RecognitionPagesTest : public ::testing::Test {
  protected:
    // The recognition tab as the program installs it, with a picture dropped on it: the
    // window that opens for it, once exposed (null where none opened).
    KXAIFontWindowController* dropPictureOnTab(KXAIFontRecognitionView*& page, const QString& picture) {
        KXRecognitionPagesSetup::install();
        page = qobject_cast<KXAIFontRecognitionView*>(
            KXHomePageRegistry::createPage(KXHomePageIdentifier::recognition, {.parent = &window}));
        if (!page) return nullptr;
        page->setGeometry(window.rect());
        page->show();
        page->imageFileWithPathArray({writeSign(picture)});
        if (!waitUntil([] { return KXAIFontWindowController::openWindow() != nullptr; })) return nullptr;
        KXAIFontWindowController* opened = KXAIFontWindowController::openWindow();
        return QTest::qWaitForWindowExposed(opened) ? opened : nullptr;
    }

    // The tab as the user opens it from the main window's entry; null where it did not open.
    static KXAIFontRecognitionView* openTab(KXHomeWindow* home) {
        if (!home) return nullptr;
        KXHomeViewController* controller = home->contentViewController();
        controller->tabViewTouched(controller->entry(KXHomePageIdentifier::recognition));
        return qobject_cast<KXAIFontRecognitionView*>(controller->topmostView());
    }

    void SetUp() override {
        useTestFontconfig();
        ASSERT_TRUE(standin.isRunning());
        QVariantList fonts = standardCatalogueFonts();
        for (QVariant& v : fonts) {
            QVariantMap f = v.toMap();
            const int id = f.value("fontid").toInt();
            if (id == 101 || id == 301 || id == 401) {
                f["fontname"] = QStringLiteral("VelvoRecog%1").arg(id);
                f["download_url"] = serve(id);
                f["is_install"] = 1;
            }
            v = f;
        }
        ASSERT_TRUE(writeCatalogue(KXPaths::catalogueFile(), fonts));
        KXCatalogueContext::setCurrent(context);
        KXCollectionServices::setCurrent(&services);
        KXRecognitionPictureStore::setCurrent(&store);
        setStoragePrefix("ai/");
        KXToast::setDurations(10, 60000);
        signIn(true);
        window.resize(310, 720);
        window.show();
    }
    void TearDown() override {
        delete KXAIFontWindowController::openWindow();
        KXRecognitionPictureStore::setCurrent(nullptr);
        KXCollectionServices::setCurrent(nullptr);
        KXCatalogueContext::setCurrent(nullptr);
    }
    void signIn(bool in) {
        if (in)
            Keychain::shared().setValue(KXKeychainItem::token, "tok-recognition");
        else
            Keychain::shared().remove(KXKeychainItem::token);
        KXUserCenterConfig::sharedKXUserCenterConfig().setIslogin(in);
        context->setUser(in ? "u1" : "", KXUserCenterConfig::NoMembership, false);
    }
    QString serve(int fontid) {
        QFile f(fixture("fonts/en-zh.ttf"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString zip = testHome() + QStringLiteral("/%1.zip").arg(fontid);
        EXPECT_TRUE(writeZip(zip, {{QStringLiteral("VelvoRecog%1.ttf").arg(fontid), f.readAll()}}));
        StandinDownload dl;
        dl.filePath = zip;
        standin->addDownload(QStringLiteral("%1.zip").arg(fontid), dl);
        return standin->downloadUrl(QStringLiteral("%1.zip").arg(fontid));
    }
    // The result the service reads from the picture, served at its result address
    // (the stand-in's address of the download name); returns that address.
    QString scriptRecognition(const QVariantList& parts, const QString& name = "ai-result.json",
                              int expire = 20) {
        StandinDownload dl;
        dl.data = QJsonDocument::fromVariant(parts).toJson();
        dl.contentType = "application/json";
        standin->addDownload(name, dl);
        StandinReply answer;
        answer.data = QVariantMap{
            {"ticket", "t-1"}, {"result_url", standin->downloadUrl(name)}, {"expire", expire}, {"rate", 1}};
        standin->scriptAnswer("aIFontImg", answer);
        return standin->downloadUrl(name);
    }
    static QVariantMap part(const QString& text, int left, int top, int fontid,
                            const QVariantList& recommended) {
        return {{"chinesestr", text},
                {"left", left},
                {"top", QString::number(top)},
                {"right", left + 100},
                {"bottom", top + 40},
                {"fonts", QVariantList{QVariantMap{{"fontid", fontid},
                                                   {"fontname", "identified"},
                                                   {"ai_image", fontid ? "http://127.0.0.1/ai.png" : ""}}}},
                {"recommend_data", recommended}};
    }
    // Activated: the font core ended the font's transfer, the file is in place.
    static bool ready(const KXFontBaseModelPtr& m, KXFontListController* list) {
        return m && list &&
               KXFontTransfers::shared().state(m->fontid).phase == KXFontTransfers::Phase::Done &&
               !m->ttfPath.isEmpty() && QFileInfo::exists(m->ttfPath);
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    ServicesRecorder services;
    MemoryPictureStore store;
    QWidget window;
};

TEST_F(RecognitionPagesTest, TheWindowZoomsRotatesResetsAndTakesCropGestures) {
    KXAIFontWindowController windowController;
    KXAIFontRecognitionViewController* vc = windowController.contentViewController();
    vc->setContentImage(QImage(writeSign("zoom.png")));
    windowController.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&windowController));

    for (int i = 0; i < 8; ++i) vc->enlargeBtnClick();
    EXPECT_NEAR(vc->imagescale(), 4.2998, 1e-4);
    EXPECT_TRUE(vc->enlargeBtn()->isEnabled());
    vc->enlargeBtnClick();
    EXPECT_NEAR(vc->imagescale(), 5.1598, 1e-4);
    EXPECT_FALSE(vc->enlargeBtn()->isEnabled());
    EXPECT_DOUBLE_EQ(vc->pictureView()->magnification(), 5);

    vc->resetBtnClick();
    vc->enlargeBtnClick();
    vc->narrowBtnClick();
    EXPECT_NEAR(vc->imagescale(), 0.96, 1e-6);
    EXPECT_FALSE(vc->narrowBtn()->isEnabled());
    EXPECT_DOUBLE_EQ(vc->pictureView()->magnification(), 1);

    for (int i = 0; i < 4; ++i) vc->rotateBtnClick();
    EXPECT_EQ(vc->rotationNumber(), 0u);
    EXPECT_NEAR(vc->angle(), 2 * std::numbers::pi, 1e-12);
    vc->rotateBtnClick();
    EXPECT_EQ(vc->pictureView()->rotationNumber(), 1);

    // A drag on the lower-right handle past the opposite corner stops at 40 x 40.
    KXAIFontRecognitionCropView* crop = vc->aicropView();
    crop->setCropRectFrame(QRectF(100, 100, 200, 120));
    QTest::mousePress(crop, Qt::LeftButton, {}, QPoint(300, 220));
    QTest::mouseMove(crop, QPoint(10, 10));
    QTest::mouseRelease(crop, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(crop->cropRect(), QRectF(100, 100, 40, 40));
    // A drag inside moves it; a drag on the dimmed area scrolls the zoomed picture.
    QTest::mousePress(crop, Qt::LeftButton, {}, QPoint(120, 120));
    QTest::mouseMove(crop, QPoint(150, 130));
    QTest::mouseRelease(crop, Qt::LeftButton, {}, QPoint(150, 130));
    EXPECT_EQ(crop->cropRect(), QRectF(130, 110, 40, 40));
    vc->enlargeBtnClick();
    vc->enlargeBtnClick();
    const QPointF before = vc->pictureView()->scrollOffset();
    QTest::mousePress(crop, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(crop, QPoint(380, 310));
    QTest::mouseRelease(crop, Qt::LeftButton, {}, QPoint(380, 310));
    EXPECT_EQ(vc->pictureView()->scrollOffset(), before + QPointF(-20, 10));
    EXPECT_EQ(crop->cropRect(), QRectF(130, 110, 40, 40));

    // Reset: upright, unzoomed, a centred 200 x 200 crop.
    vc->resetBtnClick();
    EXPECT_EQ(vc->rotationNumber(), 0u);
    EXPECT_EQ(vc->pictureView()->rotationNumber(), 0);
    EXPECT_DOUBLE_EQ(vc->pictureView()->magnification(), 1);
    const QSizeF area = vc->pictureView()->size();
    EXPECT_EQ(crop->cropRect(), QRectF(area.width() / 2 - 100, area.height() / 2 - 100, 200, 200));
}

TEST_F(RecognitionPagesTest, APictureGoesFromTheTabThroughTheServiceToAnActivatedFont) {
    KXRecognitionPagesSetup::install();
    ASSERT_TRUE(KXHomePageRegistry::hasPage(KXHomePageIdentifier::recognition));
    KXThemeManager::themeManager().setIsNight(false);
    auto* page = qobject_cast<KXAIFontRecognitionView*>(
        KXHomePageRegistry::createPage(KXHomePageIdentifier::recognition, {.parent = &window}));
    ASSERT_TRUE(page);
    EXPECT_TRUE(KXThemeManager::themeManager().isNight()) << "the tab shows the day look";
    {
        // Made under the night look, only the shared header follows it; the column stays white.
        KXThemeManager::themeManager().setIsNight(false);
        KXAIFontRecognitionView night(&window);
        night.setGeometry(window.rect());
        night.show();
        const QImage nightShot = screenshot(&night, "recognition-tab-night");
        // The button's face left of its title: where the title's glyphs fall
        // depends on the fonts the process has activated by then.
        EXPECT_TRUE(pixelIs(nightShot, {40, 440}, QColor(255, 224, 43)));
        EXPECT_TRUE(pixelIs(nightShot, {20, 200}, Qt::white));
        night.hide();
        KXThemeManager::themeManager().setIsNight(true);
    }
    page->setGeometry(window.rect());
    page->show();
    QImage shot = screenshot(&window, "recognition-tab");
    EXPECT_TRUE(pixelIs(shot, {40, 440}, QColor(255, 224, 43))) << "the upload button";
    EXPECT_TRUE(pixelIs(shot, {20, 200}, Qt::white)) << "the card";

    // A dropped GIF (lower-case extension) is refused unreported; of several files only the first counts.
    const QString gif = writePicture("moving.gif", {240, 260}, "GIF");
    const QString sign = writeSign("sign.png");
    auto drop = [&](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(page->coverView(), &enter);
        EXPECT_EQ(page->uploadBtn()->title(), QStringLiteral("拖动到此处"));
        EXPECT_TRUE(page->dragAddImgView()->isVisible());
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(page->coverView(), &dropped);
        EXPECT_EQ(page->uploadBtn()->title(), QStringLiteral("上传图片"));
    };
    drop({gif, sign});
    EXPECT_TRUE(waitUntil([] { return shownToast() == QStringLiteral("无法识别的图片类型"); }, 3000));
    EXPECT_EQ(KXAIFontWindowController::openWindow(), nullptr);
    // A picture over the size limit is refused by its size, its header (behind
    // 64 MiB of comments) unread, and so unreported.
    KXToast::setDurations(10, 0);
    KXToast::hideKXToast();
    ASSERT_TRUE(waitUntil([] { return !KXToast::isShowing(); }));
    KXToast::setDurations(10, 60000);
    drop({writePaddedJpeg("padded.jpg", {400, 300}, qint64(64) << 20)});
    EXPECT_TRUE(waitUntil([] { return shownToast() == QStringLiteral("图片大小不能超过10M"); }, 3000));
    EXPECT_EQ(KXAIFontWindowController::openWindow(), nullptr);
    EXPECT_TRUE(standin->requests("aIImgLog").isEmpty());

    // The sign opens the window over a cover on the main window, reported as a PNG.
    KXToast::hideKXToast();
    drop({sign, gif});
    ASSERT_TRUE(waitUntil([] { return KXAIFontWindowController::openWindow() != nullptr; }));
    KXAIFontWindowController* opened = KXAIFontWindowController::openWindow();
    ASSERT_TRUE(waitUntil([&] { return standin->requests("aIImgLog").size() == 1; }));
    const QVariantMap report = standin->lastRequest("aIImgLog")->form;
    EXPECT_EQ(report.value("img_type").toString(), "png");
    EXPECT_EQ(report.value("width").toString(), "800");
    EXPECT_EQ(report.value("is_success").toString(), "1");
    EXPECT_TRUE(window.findChild<KXLayerMaskView*>("recognitionCover"));
    // A second picture while the window is open opens nothing.
    page->imageFileWithPathArray({sign});
    ASSERT_TRUE(waitUntil([&] { return standin->requests("aIImgLog").size() == 2; }));
    EXPECT_EQ(KXAIFontWindowController::openWindow(), opened);

    KXAIFontRecognitionViewController* vc = opened->contentViewController();
    EXPECT_EQ(vc->imageFileType, 4u);
    EXPECT_EQ(vc->imageName, "sign.png");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
    // The picture area is 720 x 426 and shows the 800 x 400 sign at 720 x 360 from y 33.
    vc->aicropView()->setCropRectFrame(QRectF(90, 141, 270, 144));
    shot = screenshot(vc, "recognition-window-crop");
    EXPECT_TRUE(pixelIs(shot, {20 + 200, 44 + 180}, Qt::black)) << "inside the crop: the text, undimmed";
    EXPECT_TRUE(pixelIs(shot, {20 + 600, 44 + 180}, QColor(178, 178, 178), 6)) << "outside: white dimmed";
    EXPECT_TRUE(pixelIs(shot, {20 + 86, 44 + 137}, QColor(34, 34, 34), 40)) << "a handle's border";

    scriptRecognition({part("字体识别", 20, 30, 101, {301, 401, 9999}), part("手写", 150, 80, 0, {401})});
    vc->recognitionBtnClick();
    // The cut is made at once; the picture is on its way to the store.
    EXPECT_EQ(vc->recognitionState(), 2u);
    EXPECT_EQ(vc->recognitionBtn()->title(), QStringLiteral("识别中..."));
    EXPECT_TRUE(vc->masklayerView());
    EXPECT_FALSE(vc->rotateBtn()->isEnabled());
    vc->recognitionBtnClick();  // pressed again while running: nothing
    ASSERT_TRUE(waitUntil([&] { return page->findChild<KXAIFontMatchView*>() != nullptr; }, 30000));
    EXPECT_EQ(vc->recognitionState(), 4u);
    EXPECT_EQ(vc->recognitionBtn()->title(), QStringLiteral("识别成功"));
    // The picture sent: the crop's part of the full-resolution sign, zipped under the prefix.
    ASSERT_EQ(store.puts.size(), 1);
    EXPECT_TRUE(store.puts.first().key.startsWith("ai/"));
    EXPECT_TRUE(store.puts.first().key.endsWith(".zip"));
    EXPECT_EQ(vc->uploadImage().size(), QSize(300, 160));
    EXPECT_EQ(vc->uploadImage().pixelColor(150, 80), QColor(Qt::black));
    // The window goes a second later and takes the cover with it.
    ASSERT_TRUE(waitUntil([&] { return KXAIFontWindowController::openWindow() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !window.findChild<KXLayerMaskView*>("recognitionCover"); }));

    // The result page: the sent picture in its box, a mark per part, the recommended rows.
    KXAIFontMatchView* result = page->findChild<KXAIFontMatchView*>();
    ASSERT_EQ(result->topTargertImgA().size(), 2);
    EXPECT_EQ(result->topImageView()->geometry(), QRect(0, 13, 274, 146)) << "300 x 160 fitted";
    ASSERT_EQ(result->tableList().count(), 2) << "9999 is not in the catalogue";
    EXPECT_EQ(result->tableList().recordAt(0)->fontid, 301);
    ASSERT_TRUE(waitUntil([&] { return result->topCellView(0) != nullptr; }));
    EXPECT_EQ(result->topCellView(0)->model()->fontid, 101);
    shot = screenshot(result, "recognition-result");
    EXPECT_TRUE(pixelIs(shot, {26, 291}, QColor(255, 224, 43))) << "the selected tab";
    EXPECT_TRUE(pixelIs(shot, {119, 291}, QColor(244, 245, 248))) << "the other tab";
    EXPECT_TRUE(pixelIs(shot, {18 + 137, 90 + 86}, Qt::black)) << "the sent picture in its box";

    // A recommended font is downloaded, recorded and activated.
    const KXFontBaseModelPtr font = result->tableList().recordAt(0);
    auto* row = qobject_cast<KXHomeListTableCellView*>(result->tableView()->viewAtRow(0));
    ASSERT_TRUE(row);
    row->delegate()->cellMouseDown(font);
    ASSERT_TRUE(waitUntil([&] { return ready(font, &result->tableList()); }, 40000))
        << font->progress << " " << font->isLoading << " " << font->ttfPath.toStdString() << " "
        << standin->downloadCount("301.zip");
    EXPECT_EQ(KXFontPathsFile::fontsPlist().value("VelvoRecog301"), font->ttfPath);
    EXPECT_TRUE(QFileInfo::exists(font->ttfPath));
    ASSERT_TRUE(waitUntil([&] { return standin->requests("fontDown").size() == 1; }));

    // Leaving the tab puts the stored theme back.
    delete page;
    EXPECT_TRUE(KXThemeManager::themeManager().isNight()) << "no stored night theme: the day look";
}

TEST_F(RecognitionPagesTest, TheResultFontsRoad) {
    QImage sent(1000, 500, QImage::Format_RGB32);
    sent.fill(Qt::white);
    auto* result = new KXAIFontMatchView(&window);
    result->setGeometry(window.rect());
    result->aiFontResult({{"baseImage", QVariant::fromValue(sent)},
                          {"parts", QVariantList{part("甲", 100, 200, 101, {401}), part("乙", 0, 0, 0, {}),
                                                 part("丙", 5, 5, 301, {}), part("丁", 9, 9, 401, {})}}});
    result->show();
    // Four parts: three shown, all kept; the marks sit on the scaled picture.
    EXPECT_EQ(result->resultFontArray().size(), 4u);
    EXPECT_EQ(result->tapButtonA().size(), 3);
    EXPECT_EQ(result->topCellCount(), 3);
    EXPECT_EQ(result->topImageView()->geometry(), QRect(0, 18, 274, 137));
    const QRectF mark = result->topTargertImgA().first()->property("frameF").toRectF();
    EXPECT_NEAR(mark.x(), 27.4, 1e-4);
    EXPECT_NEAR(mark.y(), 72.3, 1e-4);
    EXPECT_EQ(result->tapButtonA()[1]->geometry().x(), 101);
    ASSERT_TRUE(waitUntil([&] { return result->topCellView(0) != nullptr; }));
    const KXFontBaseModelPtr top = result->topCellView(0)->model();
    ASSERT_EQ(top->fontid, 101);

    // Signed out: the login, no report, nothing fetched.
    signIn(false);
    result->topCellView(0)->delegate()->cellMouseDown(top);
    EXPECT_EQ(services.calls, QStringList{"login"});
    top->ttfPath.clear();

    // A part whose font the catalogue lacks: the notice.
    signIn(true);
    result->tapButtonClick(result->tapButtonA()[1]);
    EXPECT_EQ(result->selectedIdentifyFontIndex(), 1);
    ASSERT_TRUE(waitUntil([&] { return result->topCellView(1) != nullptr; }));
    result->topCellView(1)->delegate()->cellMouseDown(result->topCellView(1)->model());
    EXPECT_TRUE(waitUntil([] { return shownToast() == QStringLiteral("该字体暂未收录至墨集客户端"); }, 3000));
    EXPECT_EQ(result->tableList().count(), 0);

    // Back to the first part: its font downloads and activates in its top cell.
    result->tapButtonClick(result->tapButtonA()[0]);
    ASSERT_TRUE(waitUntil([&] { return result->topCellView(0) != nullptr; }));
    const KXFontBaseModelPtr fresh = result->topCellView(0)->model();
    fresh->ttfPath.clear();
    result->topCellView(0)->delegate()->cellMouseDown(fresh);
    ASSERT_TRUE(waitUntil([&] { return ready(fresh, result->topCellList(0)); }, 40000))
        << fresh->progress << " " << fresh->isLoading << " " << fresh->ttfPath.toStdString() << " "
        << standin->downloadCount("101.zip");
    EXPECT_EQ(KXFontPathsFile::fontsPlist().value("VelvoRecog101"), fresh->ttfPath);
    EXPECT_EQ(result->tableList().recordAt(0)->fontid, 401) << "the part's recommendation";

    // Collecting from the top cell names it 1000 + part.
    services.calls.clear();
    result->topCellView(0)->delegate()->collectionBtnClick(fresh);
    EXPECT_EQ(services.calls, QStringList{"collect 101 row 1000"});
}

TEST_F(RecognitionPagesTest, ClosingTheWindowWhileThePictureGoesUpLeavesNoFilesOfIt) {
    KXAIFontRecognitionView* page = nullptr;
    QPointer<KXAIFontWindowController> opened = dropPictureOnTab(page, "closing.png");
    ASSERT_TRUE(page);
    ASSERT_TRUE(opened);

    // The store has not answered when the user closes the window from its title bar.
    QDir temp(KXRecognitionArchive::folder());
    for (const QString& name : temp.entryList(QDir::Files)) temp.remove(name);
    store.answerAfterMs = 60000;
    opened->contentViewController()->aicropView()->setCropRectFrame(QRectF(90, 141, 270, 144));
    opened->contentViewController()->recognitionBtnClick();
    ASSERT_EQ(temp.entryList(QDir::Files).size(), 2) << "the cut and its archive";
    opened->close();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return opened.isNull();
    }));
    EXPECT_TRUE(temp.entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(window.findChild<KXLayerMaskView*>("recognitionCover"));
    delete page;
}

TEST_F(RecognitionPagesTest, AResultPageReplacingAnotherKeepsTheDayLookUntilTheTabGoes) {
    UserDefaults::standard().setValue(KXDefaultsKey::the, QStringLiteral("1"));  // the stored night look
    KXRecognitionPagesSetup::install();
    auto* page = qobject_cast<KXAIFontRecognitionView*>(
        KXHomePageRegistry::createPage(KXHomePageIdentifier::recognition, {.parent = &window}));
    ASSERT_TRUE(page);
    QImage sent(400, 200, QImage::Format_RGB32);
    sent.fill(Qt::white);
    const QVariantMap result{{"baseImage", QVariant::fromValue(sent)},
                             {"parts", QVariantList{part("甲", 10, 10, 101, {301})}}};
    // The flag's name reads the other way: true is the day look.
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown);
        page->AIFontMatchView(result);  // a picture recognised, then another one re-selected
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(page->findChildren<KXAIFontMatchView*>().size(), 1);
        EXPECT_TRUE(KXThemeManager::themeManager().isNight());
    }
    delete page;
    EXPECT_FALSE(KXThemeManager::themeManager().isNight()) << "the stored night look is back";
    UserDefaults::standard().setValue(KXDefaultsKey::the, QVariant());
}

// The window as the tab opens it, untouched: its crop frame is centred in the
// picture area and drawn, a drag moves it, and the recognise button cuts what
// it frames; the running arrow crosses the button on the view.
TEST_F(RecognitionPagesTest, TheFirstWindowOfAProcessCropsWhatItFrames) {
    KXAIFontRecognitionView* page = nullptr;
    KXAIFontWindowController* opened = dropPictureOnTab(page, "first.png");
    ASSERT_TRUE(page);
    ASSERT_TRUE(opened);
    KXAIFontRecognitionViewController* vc = opened->contentViewController();
    KXAIFontRecognitionCropView* crop = vc->aicropView();
    ASSERT_EQ(crop->size(), QSize(720, 426));
    EXPECT_EQ(crop->cropRect(), QRectF(260, 113, 200, 200));
    QImage shot = screenshot(vc, "recognition-window-first");
    EXPECT_TRUE(pixelIs(shot, {20 + 256, 44 + 113}, QColor(34, 34, 34), 40)) << "the corner handle";
    EXPECT_TRUE(pixelIs(shot, {20 + 700, 44 + 200}, QColor(178, 178, 178), 6)) << "outside: dimmed";

    // A drag inside moves the frame, and the screen shows it there.
    QTest::mousePress(crop, Qt::LeftButton, {}, QPoint(360, 213));
    QTest::mouseMove(crop, QPoint(200, 173));
    QTest::mouseRelease(crop, Qt::LeftButton, {}, QPoint(200, 173));
    EXPECT_EQ(crop->cropRect(), QRectF(100, 73, 200, 200));
    shot = screenshot(vc, "recognition-window-first-dragged");
    EXPECT_TRUE(pixelIs(shot, {20 + 96, 44 + 73}, QColor(34, 34, 34), 40)) << "the moved corner handle";
    EXPECT_TRUE(pixelIs(shot, {20 + 400, 44 + 200}, QColor(178, 178, 178), 6)) << "the old place dimmed";

    vc->recognitionBtnClick();
    EXPECT_EQ(vc->recognitionState(), 2u) << shownToast().toStdString();
    EXPECT_FALSE(vc->uploadImage().isNull());
    QPointer<QLabel> arrow = vc->findChild<QLabel*>("arrowImg");
    ASSERT_TRUE(arrow);
    // The arrow lies on the view, 77 x 50 on the button's bottom edge, from 50
    // left of the button until its left edge reaches the button's right edge.
    const QRect button = vc->recognitionBtn()->geometry();
    EXPECT_EQ(arrow->parentWidget(), vc);
    const QRect from(button.x() - 50, button.bottom() + 1 - 50, 77, 50);
    EXPECT_EQ(arrow->size(), from.size());
    EXPECT_EQ(arrow->y(), from.y());
    auto* pass = arrow->findChild<QParallelAnimationGroup*>();
    ASSERT_TRUE(pass);
    QPropertyAnimation* slide = nullptr;
    for (auto* a : arrow->findChildren<QPropertyAnimation*>())
        if (a->propertyName() == "geometry") slide = a;
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->duration(), 2000);
    EXPECT_EQ(slide->startValue().toRect(), from);
    EXPECT_EQ(slide->endValue().toRect(), from.translated(50 + button.width(), 0));
    // Each pass fades the arrow in as it crosses.
    QPointer<QGraphicsOpacityEffect> fade = qobject_cast<QGraphicsOpacityEffect*>(arrow->graphicsEffect());
    ASSERT_TRUE(fade);
    const double start = fade->opacity();
    EXPECT_LT(start, 0.5);
    QTest::qWait(600);  // a real time, within the pass's own two seconds
    ASSERT_TRUE(fade) << "the pass lasts two seconds";
    EXPECT_GT(fade->opacity(), start);
    // Near the pass's end the arrow's shaft runs past the button, drawn on the view.
    pass->pause();
    pass->setCurrentTime(1900);
    shot = screenshot(vc, "recognition-window-arrow");
    const QPoint pastButton(button.right() + 8, arrow->y() + 25);
    EXPECT_TRUE(pixelIs(shot, pastButton, QColor(255, 208, 51), 40)) << "the arrow beside the button";
    pass->resume();
}

// The two sample captions under their pictures, in the main window as the user
// opens the tab, by either look: at the window's opening height, where the
// scroller narrows the column below 310, and in a window tall enough for none,
// 62 from the column's sides.
TEST_F(RecognitionPagesTest, TheSampleCaptionsStandApartEachUnderItsPicture) {
    useTestFontconfig(interfaceFontDirs());  // the captions drawn in Chinese
    for (const char* look : {"0", "1"}) {
        SCOPED_TRACE(look);
        UserDefaults::standard().setValue(KXDefaultsKey::the, QString::fromLatin1(look));
        QPointer<KXHomeWindow> home = KXHomeWindow::openMainWindow();
        ASSERT_TRUE(home);
        home->show();
        KXAIFontRecognitionView* page = openTab(home);
        ASSERT_TRUE(page);
        for (const int height : {KXHomeViewController::kHeight, 1600}) {
            SCOPED_TRACE(height);
            home->resize(home->width(), height);
            spin(50);
            QLabel* pictures[] = {page->findChild<QLabel*>("aifontDemosize1"),
                                  page->findChild<QLabel*>("aifontDemosize2")};
            QLabel* captions[] = {page->findChild<QLabel*>("sizeCaption"),
                                  page->findChild<QLabel*>("contentCaption")};
            for (QLabel* l : {pictures[0], pictures[1], captions[0], captions[1]}) ASSERT_TRUE(l);
            const int column = pictures[0]->parentWidget()->width();
            ASSERT_EQ(column, page->scrollView()->viewport()->width());
            for (int i = 0; i < 2; ++i) {
                const QRect picture = pictures[i]->geometry();
                const QRect caption = captions[i]->geometry();
                EXPECT_EQ(caption.size(), QSize(143, 36));
                EXPECT_LE(std::abs(caption.center().x() - picture.center().x()), 1);
                EXPECT_EQ(caption.top(), picture.bottom() + 1 + 10);
                EXPECT_GE(caption.left(), 0);
                EXPECT_LE(caption.right(), column - 1);
            }
            if (height == 1600) {
                ASSERT_EQ(column, 310);
                EXPECT_EQ(pictures[0]->x(), 62);
                EXPECT_EQ(column - pictures[1]->geometry().right() - 1, 62);
            }
            // Drawn: between the pictures' middles the captions' lines leave a
            // strip of at least half a character blank.
            const QImage shot =
                screenshot(page, QStringLiteral("recognition-captions-%1-%2").arg(look).arg(height));
            const QPoint origin = captions[0]->mapTo(page, QPoint());
            const int left = pictures[0]->mapTo(page, pictures[0]->rect().center()).x();
            const int right = pictures[1]->mapTo(page, pictures[1]->rect().center()).x();
            const QColor paper = shot.pixelColor(origin + QPoint(1, 1));
            int blank = 0, widest = 0;
            for (int x = left; x <= right; ++x) {
                bool ink = false;
                for (int y = origin.y(); y < origin.y() + 36 && !ink; ++y)
                    ink = !pixelIs(shot, QPoint(x, y), paper, 40);
                blank = ink ? 0 : blank + 1;
                widest = std::max(widest, blank);
            }
            EXPECT_GE(widest, 6);
        }
        delete home;
    }
    UserDefaults::standard().setValue(KXDefaultsKey::the, QVariant());
}

// The tab's upload button, in the main window as the user opens it, asks for a
// picture where the user keeps pictures, else in the home folder.
TEST_F(RecognitionPagesTest, TheUploadDialogOpensInThePicturesFolderElseAtHome) {
    QPointer<KXHomeWindow> home = KXHomeWindow::openMainWindow();
    KXAIFontRecognitionView* page = openTab(home);
    ASSERT_TRUE(page);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_FALSE(pictures.isEmpty());
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "a pictures folder" : "none");
        if (present)
            ASSERT_TRUE(QDir().mkpath(pictures));
        else
            ASSERT_TRUE(QDir(pictures).removeRecursively());
        page->uploadBtn()->click();
        auto* panel = page->findChild<QFileDialog*>(QStringLiteral("openPanel"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->directory().canonicalPath(),
                  QDir(present ? pictures : QDir::homePath()).canonicalPath());
        panel->reject();
        ASSERT_TRUE(
            waitUntil([page] { return !page->findChild<QFileDialog*>(QStringLiteral("openPanel")); }));
    }
    delete home;
}

// With the toolkit's translations the program's start installs, the upload
// dialog speaks the interface's language: its own labels and buttons, the
// context menu of its name field, and the program's filter.
TEST_F(RecognitionPagesTest, TheUploadDialogSpeaksTheInterfacesLanguage) {
    ASSERT_TRUE(ToolkitTranslations::install());
    QPointer<KXHomeWindow> home = KXHomeWindow::openMainWindow();
    KXAIFontRecognitionView* page = openTab(home);
    ASSERT_TRUE(page);
    page->uploadBtn()->click();
    auto* panel = page->findChild<QFileDialog*>(QStringLiteral("openPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->nameFilters(), QStringList{"图片 (*.png *.jpg *.jpeg)"});
    auto chinese = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00; });
    };
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    ASSERT_FALSE(buttons->buttons().isEmpty());
    for (QAbstractButton* b : buttons->buttons()) EXPECT_TRUE(chinese(b->text())) << b->text().toStdString();
    auto* lookIn = panel->findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_TRUE(lookIn);
    EXPECT_TRUE(chinese(lookIn->text())) << lookIn->text().toStdString();
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    std::unique_ptr<QMenu> menu(name->createStandardContextMenu());
    int items = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ++items;
        EXPECT_TRUE(chinese(a->text())) << a->text().toStdString();
    }
    EXPECT_GT(items, 3);
    menu.reset();  // a child of the field: gone before the dialog
    panel->reject();
    ASSERT_TRUE(waitUntil([page] { return !page->findChild<QFileDialog*>(QStringLiteral("openPanel")); }));
    delete home;
}

// The result address is the service's to form: one holding percent escapes
// (here "%2F") is read as given, and the parts found reach the result page of
// the tab opened from the main window.
TEST_F(RecognitionPagesTest, AResultAddressWithEscapesIsReadAsGiven) {
    QPointer<KXHomeWindow> home = KXHomeWindow::openMainWindow();
    KXAIFontRecognitionView* page = openTab(home);
    ASSERT_TRUE(page);
    page->imageFileWithPathArray({writeSign("escaped.png")});
    ASSERT_TRUE(waitUntil([] { return KXAIFontWindowController::openWindow() != nullptr; }));
    KXAIFontWindowController* opened = KXAIFontWindowController::openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));

    const QString address = scriptRecognition(
        {part("字体识别", 20, 30, 101, {301}), part("手写", 150, 80, 0, {401})}, "ai/ticket-7.json", 3);
    ASSERT_TRUE(address.contains("ai%2Fticket-7.json")) << address.toStdString();
    opened->contentViewController()->recognitionBtnClick();
    ASSERT_TRUE(waitUntil([&] { return page->findChild<KXAIFontMatchView*>() != nullptr; }, 20000))
        << "toast: " << shownToast().toStdString();
    EXPECT_GE(standin->downloadCount("ai/ticket-7.json"), 1);
    // The picture went up through the program's storage client.
    const QStringList stored = StandinObjectStorage::keys(standin.server());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first().endsWith(".zip")) << stored.first().toStdString();
    const KXAIFontMatchView* result = page->findChild<KXAIFontMatchView*>();
    ASSERT_EQ(result->topTargertImgA().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return result->topCellView(0) != nullptr; }));
    EXPECT_EQ(result->topCellView(0)->model()->fontid, 101);
    delete home;
}
