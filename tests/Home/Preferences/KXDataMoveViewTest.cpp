// The migration overlay over a stand-in main window, with the previous
// client's files under the test HOME: fonts copied with the bar following,
// the old account signed in once, unreadable files named, and the overlay
// gone in every outcome.

#include "Home/Preferences/KXDataMoveView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Layout/Layout.h"
#include "PreferencesTestSupport.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/DataMove/KXDataMover.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UPDateAPP/KXUpdateGradientView.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/ShownToast.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

namespace {

// The parent folders are made first because opening a QFile does not create them. A failed open is
// not reported here; the test would notice it only as a file the migration does not find.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}

// The account file holds its JSON as base64, so the text is encoded on the way in. Each call
// replaces the account written before.
void oldUser(const QByteArray& json) {
    writeFile(KXDataMover::oldUserFile(), json.toBase64());
}

// Every copy is the same font under a zero-padded name, font-000.ttf, font-001.ttf and so on, so
// all of them share one font name. The old fonts folder must already exist, since QFile::copy
// makes no folders and does not overwrite a file that is there.
void oldFonts(int copies) {
    for (int i = 0; i < copies; ++i)
        QFile::copy(testing_support::fixture("fonts/zh-en.ttf"),
                    KXDataMover::oldFontsDir() + QStringLiteral("/font-%1.ttf").arg(i, 3, 10, QChar('0')));
}

// A machine the previous client left, as the migration finds it on the first start: no one
// signed in, no font recorded, the migration not yet run, no old files yet. The test program
// keeps these from test to test, so each migration test starts here.
void freshMachine() {
    UserDefaults::standard().remove(KXDefaultsKey::datemove);
    Keychain::shared().remove(KXKeychainItem::token);
    QFile::remove(KXFontPathsFile::fontsPlist().path());
    QDir(KXPaths::userFontsDir()).removeRecursively();
    QFile::remove(KXDataMover::oldUserFile());
    // The folder itself goes too, which is why a test makes it again before calling oldFonts().
    QDir(KXDataMover::oldFontsDir()).removeRecursively();
}

// The white background gives the screenshot's pixel checks a known colour under the overlay.
struct Host {
    QWidget window;
    Host() {
        window.resize(480, 640);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.show();
    }
};

}  // namespace

TEST(KXDataMoveView, CopiesWithProgressThenSignsTheOldAccountInOnce) {
    freshMachine();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    KXToast::setDurations(10, 3000);
    oldUser(R"({"user":"old@example.com","pass":"secret"})");
    QDir().mkpath(KXDataMover::oldFontsDir());
    oldFonts(40);
    // Neither this file nor the link below can be read as a font, yet only the link is expected in
    // the list of unreadable files.
    writeFile(KXDataMover::oldFontsDir() + "/.DS_Store", "junk");
    QFile::link(KXDataMover::oldFontsDir() + "/nowhere.ttf", KXDataMover::oldFontsDir() + "/zz-dangling.ttf");

    // Counting starts before the overlay exists, so a sign-in announced early would be counted
    // too.
    NoteCounter home(KXHomeNotification::name);
    Host host;
    QPointer<KXDataMoveView> overlay = KXDataMoveView::moveData(&host.window);
    ASSERT_FALSE(overlay.isNull());
    EXPECT_EQ(overlay->geometry(), host.window.rect());
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().currentModule(), QStringLiteral("数据迁移错误"));
    // The spy and the connection below are attached after moveData() has returned, so the test
    // relies on fontsMoved coming later, from the event loop.
    QSignalSpy moved(overlay.data(), &KXDataMoveView::fontsMoved);
    // The bar as the copy ends: polled, the last step could go by unseen before the overlay goes.
    int widthWhenMoved = -1;
    // The overlay is also the context object, so the connection ends with it and the lambda cannot
    // run on a deleted overlay.
    QObject::connect(overlay.data(), &KXDataMoveView::fontsMoved, overlay.data(),
                     [&] { widthWhenMoved = overlay->progressWidth(); });
    QList<int> widths;
    // Only changes of width are recorded, and the overlay is tested first because it may vanish
    // between two looks.
    ASSERT_TRUE(waitUntil([&] {
        if (overlay && (widths.isEmpty() || widths.last() != overlay->progressWidth()))
            widths.append(overlay->progressWidth());
        // Deletions asked for with deleteLater() are delivered explicitly, as processEvents()
        // alone does not carry them out; without this the pointer might stay set until the wait
        // gives up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return overlay.isNull();
    }));
    EXPECT_EQ(widthWhenMoved, KXDataMoveView::kFullBar);
    EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));

    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().first().toStringList(),
              QStringList{KXDataMover::oldFontsDir() + "/zz-dangling.ttf"});
    EXPECT_TRUE(waitUntil([] { return shownToast() == QStringLiteral("有1个旧字体文件无法读取，已跳过"); }))
        << shownToast().toStdString();
    ASSERT_EQ(standin->requests("login").size(), 1);
    EXPECT_EQ(standin->requests("login").first().form.value("name").toString(), "old@example.com");
    EXPECT_EQ(home.value(), 1);
    EXPECT_TRUE(home.lastUserInfo.value(KXHomeNotification::loginMessageKey).toMap().contains("token"));
    // All forty copies carry one font name, so the entry holds the path of the last, font-039.ttf.
    EXPECT_EQ(KXFontPathsFile::fontsPlist().dictionary().value("VelvoTestHei").toString(),
              KXPaths::userFontsDir() + "/font-039.ttf");
    EXPECT_FALSE(UserDefaults::standard().all().values().contains(QVariant("secret")))
        << "the password is not kept";

    // Once per machine.
    EXPECT_EQ(KXDataMoveView::moveData(&host.window), nullptr);
}

// Both halves share one server and one counter, so the final counts cover both: the single login
// request is the one refused in the first half.
TEST(KXDataMoveView, AFailedSignInLeavesTheFontsAndAnEmptyUserCopiesNothing) {
    freshMachine();
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    QDir().mkpath(KXDataMover::oldFontsDir());
    oldFonts(2);
    NoteCounter home(KXHomeNotification::name);
    Host host;

    standin->scriptAnswer("login", StandinReply::error(1001, QStringLiteral("密码错误")));
    oldUser(R"({"user":"old@example.com","pass":"wrong"})");
    // Constructing the overlay directly starts the migration and bypasses the once-per-machine
    // check in moveData(), so it can run twice in this test.
    QPointer<KXDataMoveView> overlay = new KXDataMoveView(&host.window);
    ASSERT_TRUE(isRemoved(overlay));
    EXPECT_EQ(home.value(), 0);
    EXPECT_TRUE(QFileInfo::exists(KXPaths::userFontsDir() + "/font-000.ttf"));
    EXPECT_EQ(KXFontPathsFile::fontsPlist().dictionary().size(), 1);

    // The first half's results are cleared while the old fonts stay in place, so a copy made in
    // the second half would show.
    QFile::remove(KXFontPathsFile::fontsPlist().path());
    QDir(KXPaths::userFontsDir()).removeRecursively();
    oldUser(R"({"user":"","pass":"x"})");
    overlay = new KXDataMoveView(&host.window);
    ASSERT_TRUE(isRemoved(overlay));
    testing_support::poolWorkDone();
    testing_support::requestsSentSoFarAnswered();  // a move or sign-in set off would have come
    EXPECT_FALSE(QFileInfo::exists(KXPaths::userFontsDir() + "/font-000.ttf"));
    EXPECT_FALSE(QFileInfo::exists(KXFontPathsFile::fontsPlist().path()));
    EXPECT_EQ(standin->requests("login").size(), 1);
    EXPECT_EQ(home.value(), 0);
}

class DataMoveScreenshotTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { KXThemeManager::themeManager().setIsNight(GetParam()); }  // true: day look
    // The theme manager is shared by the whole program, so the day look is put back for later
    // tests.
    void TearDown() override { KXThemeManager::themeManager().setIsNight(true); }
};

TEST_P(DataMoveScreenshotTest, OverlayWhileSigningIn) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    // The late answer keeps the overlay up with its bar full, long enough for the screenshot.
    standin->scriptAnswer("login", StandinReply::delayed(4000));
    oldUser(R"({"user":"old@example.com","pass":"secret"})");
    QDir().mkpath(KXDataMover::oldFontsDir());
    oldFonts(3);
    Host host;
    QPointer<KXDataMoveView> overlay = new KXDataMoveView(&host.window);
    Layout::pinEdges(overlay);
    overlay->show();
    ASSERT_TRUE(waitUntil([&] { return overlay && overlay->progressWidth() == KXDataMoveView::kFullBar; }));
    testing_support::spin(50);
    const QImage shot = testing_support::screenshot(
        &host.window, GetParam() ? "migration-overlay-day" : "migration-overlay-night");
    ASSERT_FALSE(shot.isNull());
    // White darkened by a fifth: 255 × 0.8 = 204, the same by day and by night.
    EXPECT_TRUE(pixelIs(shot, {5, 5}, QColor(204, 204, 204), 4));
    // The screenshot is of the whole window, so points given within a widget are mapped to window
    // coordinates.
    auto at = [&](QWidget* w, QPoint p) { return w->mapTo(&host.window, p); };
    EXPECT_TRUE(pixelIs(shot, at(overlay->centerBg(), {10, 70}), Qt::white));
    // An x of -1 is one pixel left of the panel, where its border is drawn; the wide tolerance
    // allows for blending.
    EXPECT_TRUE(pixelIs(shot, at(overlay->centerBg(), {-1, 70}), QColor(222, 222, 222), 40)) << "the border";
    EXPECT_TRUE(pixelIs(shot, at(overlay->progressBg(), {200, 5}), QColor(255, 173, 43)));
    // The sign-in ends here: announced after the test, it would sign a later test's user in.
    EXPECT_TRUE(isRemoved(overlay));
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, DataMoveScreenshotTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Day" : "Night";
                         });
