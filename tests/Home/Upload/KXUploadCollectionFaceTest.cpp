// A font that is the second face of a collection file, as the program meets
// it: the launch scan against fontconfig finds the file in the user's font
// folder, the service gives each face an id, the user has tagged the second
// face, and My fonts, opened from the main window's navigation, offers it for
// sync. What reaches object storage is that face alone, under its own digest.

#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/HomeWindow/KXHomePagesSetup.h"
#include "Home/MyFonts/KXMyFontsView.h"
#include "Home/Upload/KXFontUpLoadCell.h"
#include "Home/Upload/KXFontUpLoadViewController.h"
#include "Home/Upload/KXFontUploadWindowController.h"
#include "Platform/FontServices/FontFile.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Zip/ZipArchive.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/Upload/KXFontsUpload.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UploadTestSupport.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "standin/StandinObjectStorage.h"
#include "support/TestFonts.h"
#include "support/TestScreenshot.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

namespace Id = KXHomePageIdentifier;
namespace Storage = StandinObjectStorage;

namespace {

const QString kFirstFace = QStringLiteral("VelvoTestCollA-Regular");
const QString kSecondFace = QStringLiteral("VelvoTestCollB-Regular");

QVariantMap noFontsAnswer() {
    return StandinServer::envelope(QVariantMap{{"fonts", QVariantList{}}});
}

class UploadCollectionFaceTest : public HomeWindowTest {
  protected:
    void SetUp() override {
        HomeWindowTest::SetUp();
        KXHomePagesSetup::install();
        // The collection in the user's font folder, which the scan and fontconfig both read.
        collection = KXPaths::ensureDir(KXPaths::userFontsDir()) + "/collection.ttc";
        QFile::remove(collection);
        ASSERT_TRUE(QFile::copy(testing_support::fixture("fonts/collection.ttc"), collection));
        testing_support::useTestFontconfig();
        // The service numbers every reported font by its hash.
        standin->setDefaultAnswer("sendLocalFonts", [](const StandinRequest& request) {
            QVariantList fonts;
            QMutexLocker lock(&mutex);
            for (const QVariant& v :
                 Json::parse(request.form.value("font_info").toString().toUtf8()).toList()) {
                const QVariantMap item = v.toMap();
                const QString md5 = item.value("font_md5").toString();
                if (!idByHash.contains(md5)) idByHash.insert(md5, 2600300 + int(idByHash.size()));
                hashByName.insert(item.value("font_ps_name").toString(), md5);
                fonts.append(QVariantMap{{"font_md5", md5}, {"font_id", idByHash.value(md5)}});
            }
            return StandinServer::envelope(QVariantMap{{"fonts", fonts}});
        });
        standin->setDefaultAnswer("uploadingList", noFontsAnswer());
        standin->setDefaultAnswer("myUpFonts", noFontsAnswer());
    }
    void TearDown() override {
        endUploadWindowAndUploads();
        QFile::remove(collection);
        HomeWindowTest::TearDown();
    }

    // The scan the program runs at start.
    void launchScan() {
        bool done = false;
        KXLocalFontsAnalyzer().initLocalFontsManager([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
    }
    QVariantMap rowOf(const QString& psName) {
        for (const QVariant& r : KXLocalFontsAnalyzer().getLocalFontInfoArray())
            if (r.toMap().value("ps_name") == psName) return r.toMap();
        return {};
    }
    void setTagFonts(const QVariantList& fonts) {
        standin->setDefaultAnswer(
            "getTagInfo", StandinServer::envelope(QVariantMap{
                              {"tag_info", QVariantList{QVariantMap{{"tag_id", "301"}, {"fonts", fonts}}}}}));
    }
    KXMyFontsView* myFontsPage() { return qobject_cast<KXMyFontsView*>(home->topmostView()); }

    QString collection;
    // The service's numbering, kept as long as the program's record of what it
    // reported (the process): a later test's scan reports nothing again.
    static inline QMutex mutex;
    static inline QHash<QString, int> idByHash;
    static inline QHash<QString, QString> hashByName;
};

// The one font file of the archive put under key, written to folder; empty when there is none.
QString unpackedFont(const StandinServer& server, const QString& key, const QString& folder) {
    const std::optional<Storage::StoredObject> object = Storage::object(server, key);
    if (!object) return {};
    QFile zip(folder + "/object.zip");
    if (!zip.open(QIODevice::WriteOnly) || zip.write(object->data) != object->data.size()) return {};
    zip.close();
    ZipArchive archive;
    if (!archive.open(zip.fileName()) || archive.entries().size() != 1) return {};
    const QString font = folder + "/" + archive.entries().first().name;
    return archive.extractTo(0, font) ? font : QString();
}

}  // namespace

TEST_F(UploadCollectionFaceTest, TheSecondFaceIsOfferedAndUploadedAsThatFace) {
    launchScan();
    const QVariantMap first = rowOf(kFirstFace);
    const QVariantMap second = rowOf(kSecondFace);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Both faces keep their file's path, as every other font of the machine does.
    EXPECT_EQ(first.value("ttfPath").toString(), collection);
    EXPECT_EQ(second.value("ttfPath").toString(), collection);
    const int secondId = second.value("fontid").toInt();

    // The user has tagged the second face; My fonts, opened from the navigation, offers it.
    setTagFonts({QVariantMap{{"fontid", secondId}, {"fontname", "VelvoTestCollB"}, {"status", 1}}});
    makeHome();
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload({{"uid", 10086},
                                                                      {"token", "tok-a"},
                                                                      {"uname", "用户"},
                                                                      {"head", ""},
                                                                      {"vip_type", ""},
                                                                      {"is_first", 0},
                                                                      {"trial_type", 0}}));
    home->tabViewTouched(home->entry(Id::myFonts));
    ASSERT_TRUE(waitUntil([&] { return myFontsPage() && myFontsPage()->needUploadArray().size() == 1; }));
    QTest::mouseClick(myFontsPage()->uploadBtn(), Qt::LeftButton);
    KXBaseAlertChooseView* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = home->findChild<KXBaseAlertChooseView*>("syncDialog")); }));
    ASSERT_EQ(dialog->contentLabel()->text(), "是否同步本地字体至云端？");
    // A slow put keeps the face's row in the window long enough to look at it.
    Storage::setDelayMs(standin.server(), 1500);
    QTest::mouseClick(dialog->btn2(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([] { return KXFontUploadWindowController::existingWindow() != nullptr; }));
    KXFontUploadWindowController* window = KXFontUploadWindowController::existingWindow();
    KXFontUpLoadViewController* content = window->contentViewController();
    ASSERT_TRUE(waitUntil(
        [&] { return content->upLoadDataA().size() == 1 && content->upLoadDataA().first()->progress > 0; }));
    EXPECT_EQ(content->upLoadDataA().first()->fontname, "VelvoTestCollB Regular");
    KXFontUpLoadCell* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (KXFontUpLoadCell* cell : window->findChildren<KXFontUpLoadCell*>())
            if (cell->isVisible() && cell->model() && cell->model()->fontid == secondId) row = cell;
        return row && row->progressLine()->width() > 0;
    }));
    EXPECT_EQ(row->titleLabel()->text(), "VelvoTestCollB Regular");
    for (bool night : {false, true}) {
        KXThemeManager::themeManager().setIsNight(night);
        const QImage shot =
            testing_support::screenshot(window, night ? "upload-face-night" : "upload-face-day");
        const QWidget* line = row->progressLine();
        EXPECT_TRUE(pixelIs(shot, line->mapTo(window, QPoint(1, line->height() / 2)), QColor("#FFE02B")));
    }
    KXThemeManager::themeManager().setIsNight(false);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto done = standin->lastRequest("isUpload");
            return done && content->upLoadDataA().isEmpty();
        },
        30000));
    EXPECT_EQ(standin->lastRequest("isUpload")->form.value("font_ids"), QString::number(secondId));
    EXPECT_EQ(standin->lastRequest("uploadingFont")->form.value("font_ids"), QString::number(secondId));

    // The object is named by the digest the service knows the face by, and holds that face alone.
    const QString digest = hashByName.value(kSecondFace);
    ASSERT_EQ(digest.size(), 32);
    EXPECT_EQ(Storage::keys(standin.server()), QStringList{Storage::kOssPath + digest + ".zip"});
    QTemporaryDir folder;
    const QString font = unpackedFont(standin.server(), Storage::kOssPath + digest + ".zip", folder.path());
    ASSERT_FALSE(font.isEmpty());
    EXPECT_EQ(QFileInfo(font).fileName(), digest + ".ttf");
    const std::unique_ptr<FontFile> uploaded = FontFile::open(font);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->faceCount(), 1);
    EXPECT_EQ(uploaded->postScriptName(), kSecondFace);
    EXPECT_EQ(uploaded->glyphCount(), FontFile::open(collection, 1)->glyphCount());
    // The user's font is left as it was.
    EXPECT_EQ(FontFile::open(collection)->faceCount(), 2);
    EXPECT_EQ(homeUser().alredyUploadCloudFontA(), QVariantList{QString::number(secondId)});
}
