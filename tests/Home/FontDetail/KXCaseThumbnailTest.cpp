// The case-thumbnail window: placement beside the main window at the mouse's
// height (the numbers worked through by hand), the picture choice, the empty
// and broken lists, hover, close and see-all, and a look at it.

#include "Home/FontDetail/KXCaseThumbnailViewController.h"
#include "Home/FontDetail/KXCaseThumbnailWindow.h"

#include "ServiceCore/DataCore/KXThemeManager.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSet>

using namespace testing_support;

namespace {

using VC = KXCaseThumbnailViewController;

TEST(CaseThumbnail, PlacementFollowsTheMainWindowTheMouseAndTheScreen) {
    struct Case {
        const char* what;
        QRectF mainFrame;
        QPointF mouse;
        double imageHeight;
        QRectF frame;
        // Empty when the main window stays where it is.
        std::optional<QRectF> mainMovedTo;
    };
    const QRectF screen(0, 0, 1440, 900);
    // Here y grows upwards and a frame starts at its bottom left. In the first case x is 100 + 366
    // = 466, y is the mouse's 600 less the picture's 150, and the height is 150 + 40 = 190. In the
    // second, 1466 + 300 would pass the screen's 1440, so the main window moves to 754 and the
    // thumbnail to 754 + 366 = 1120, ending 20 short of the edge. In the third, 100 - 150 is
    // raised to the main window's bottom, 200; in the fourth, its top at 1000 gives 1000 - 150 =
    // 850.
    const Case cases[] = {
        {.what = "beside the main window at the mouse",
         .mainFrame = {100, 200, 366, 800},
         .mouse = {0, 600},
         .imageHeight = 150,
         .frame = {466, 450, 300, 190}},
        {.what = "no room on the right: the main window steps left",
         .mainFrame = {1100, 200, 366, 800},
         .mouse = {0, 600},
         .imageHeight = 150,
         .frame = {1120, 450, 300, 190},
         .mainMovedTo = QRectF(754, 200, 366, 800)},
        {.what = "mouse low on the screen: not below the main window",
         .mainFrame = {100, 200, 366, 800},
         .mouse = {0, 100},
         .imageHeight = 150,
         .frame = {466, 200, 300, 190}},
        {.what = "mouse above the main window: its top less the picture",
         .mainFrame = {100, 200, 366, 800},
         .mouse = {0, 1200},
         .imageHeight = 150,
         .frame = {466, 850, 300, 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = VC::placement(c.mainFrame, c.mouse, c.imageHeight, c.imageHeight, c.mainFrame, screen);
        EXPECT_EQ(p.frame, c.frame);
        EXPECT_EQ(p.mainWindowFrame, c.mainMovedTo);
    }
    // The platform's text forms, and unreadable text as zero.
    EXPECT_EQ(VC::rectFromString("{{100, 200}, {366, 800}}"), QRectF(100, 200, 366, 800));
    EXPECT_EQ(VC::pointFromString("{12.5, -3}"), QPointF(12.5, -3));
    EXPECT_EQ(VC::rectFromString("junk"), QRectF());
    // A rectangle written out and read back must be unchanged, since both forms carry frames as
    // text.
    EXPECT_EQ(VC::rectFromString(VC::stringFromRect(QRectF(1, 2, 3, 4))), QRectF(1, 2, 3, 4));
}

class CaseThumbnailWindowTest : public ::testing::Test {
  protected:
    // Draws a one-colour PNG in the test's home and returns the address it is served at. A second
    // call with the same name overwrites the first picture.
    QString picture(const QString& name, int w, int h, const QColor& colour) {
        const QString dir = testHome() + "/cases";
        QDir().mkpath(dir);
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        image.save(dir + "/" + name + ".png");
        return servedFromHome(dir + "/" + name + ".png");
    }
    // The picture list travels as JSON text inside the map, not as a list value, so the urls are
    // packed into a compact array here.
    static QString list(const QStringList& urls) {
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(urls)).toJson(QJsonDocument::Compact));
    }
    QVariantMap info(const QString& showImg) {
        return {{"show_img", showImg},
                {"mainWindowFrame", "{{100, 200}, {366, 800}}"},
                {"mousepoint", "{300, 600}"}};
    }
    // The window must stay declared before vc: members are initialised in order of declaration,
    // and vc is taken from the window.
    KXCaseThumbnailWindow window;
    VC* vc = window.contentViewController();
};

TEST_F(CaseThumbnailWindowTest, NothingShowsForAMissingBrokenOrEmptyList) {
    // In turn: no keys at all, text that is not JSON, an array with no entries, and valid JSON
    // that is an object instead of an array.
    for (const QVariantMap& i : {QVariantMap{}, info("[not json"), info("[]"), info("{\"a\": 1}")}) {
        vc->setInfo(i);
        // Background work is finished first and the timers run after it, so that anything set off
        // late would have shown before the checks for nothing.
        poolWorkDone();
        timersStartedBeforeFired(100);  // a picture load or show set off would have come
        EXPECT_EQ(vc->imgCount(), 0);
        EXPECT_DOUBLE_EQ(vc->windowHeight(), 0);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(CaseThumbnailWindowTest, OnePictureIsPlacedAndSeveralArePickedAtRandom) {
    const QString one = picture("one", 1200, 600, QColor(40, 90, 160));
    vc->setInfo(info(list({one})));
    // The choice is made within setInfo, before the picture has loaded, so it can be checked
    // without waiting.
    EXPECT_EQ(vc->chosenUrl(), one);
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(vc->imgCount(), 1);
    // The picture is scaled to the window's width of 300: 600 * 300 / 1200 = 150. The window adds
    // 40 to that, 10 of it above the picture.
    EXPECT_DOUBLE_EQ(vc->windowHeight(), 150);
    EXPECT_EQ(window.height(), 190);
    EXPECT_EQ(window.width(), 300);
    EXPECT_EQ(vc->pictureView()->geometry(), QRect(0, 10, 300, 150));

    const QStringList urls = {picture("a", 300, 100, Qt::red), picture("b", 300, 100, Qt::green),
                              picture("c", 300, 100, Qt::blue)};
    QSet<QString> chosen;
    // With three urls picked evenly, 40 rounds giving the same one would have a chance of 3 /
    // 3^40, so the check for more than one does not fail by bad luck.
    for (int i = 0; i < 40; ++i) {
        vc->setInfo(info(list(urls)));
        EXPECT_TRUE(urls.contains(vc->chosenUrl()));
        chosen.insert(vc->chosenUrl());
    }
    EXPECT_GT(chosen.size(), 1);
}

// A picture of an extreme shape from the service: the window follows its
// shape only so far, and its view holds no more pixels than it shows.
TEST_F(CaseThumbnailWindowTest, APictureOfAnExtremeShapeMakesABoundedWindow) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    StandinDownload tall;
    // At a width of 300 this shape would ask for 300 * 65500 / 16, over 1.2 million points of
    // height. The side of 65500 stays just under JPEG's limit of 65535.
    tall.data = solidPicture({16, 65500}, QColor(40, 90, 160), "JPEG");
    tall.contentType = "image/jpeg";
    standin->addDownload("tall.jpg", tall);
    vc->setInfo(info(list({standin->downloadUrl("tall.jpg")})));
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_GE(vc->windowHeight(), 1000);
    EXPECT_LE(vc->windowHeight(), 4096);
    // The bound of 4096 is on the picture; the window's own 40 come on top.
    EXPECT_LE(window.height(), 4096 + 40);
    QLabel* view = vc->pictureView();
    EXPECT_EQ(view->height(), int(std::lround(vc->windowHeight())));
    EXPECT_EQ(view->pixmap().size(), view->contentsRect().size() * view->devicePixelRatio());
}

TEST_F(CaseThumbnailWindowTest, HoverShowsCloseCloseHidesAndSeeAllTellsTheOwner) {
    QList<bool> told;
    vc->setIsClose([&](bool v) { told << v; });
    vc->setInfo(info(list({picture("hover", 600, 400, QColor(40, 90, 160))})));
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_FALSE(vc->closeBtn()->isVisible());
    // The enter and leave events are sent straight to the view, so the result does not hang on
    // where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(vc->bgview(), &enter);
    EXPECT_TRUE(vc->closeBtn()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(vc->bgview(), &leave);
    EXPECT_FALSE(vc->closeBtn()->isVisible());

    // The see-all title darkens under the mouse.
    vc->kxbasebuttonMouseEntered(vc->seeAllBtn());
    EXPECT_EQ(vc->seeAllBtn()->normalColor(), QColor(105, 105, 105));
    vc->kxbasebuttonMouseExited(vc->seeAllBtn());
    EXPECT_EQ(vc->seeAllBtn()->normalColor(), QColor(186, 186, 186));

    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        const QImage image(grabToPng(&window, day ? "casethumbnail-day" : "casethumbnail-night"));
        ASSERT_FALSE(image.isNull());
        // At 300 wide the 600 by 400 picture is 200 high and starts at y 10, so (150, 60) lies
        // well inside it. The point is multiplied by the ratio because the grabbed image is in
        // device pixels. PNG keeps colours exactly, so equality holds.
        EXPECT_EQ(image.pixelColor(QPoint(150, 60) * image.devicePixelRatio()).rgb(),
                  QColor(40, 90, 160).rgb());
    }

    vc->closeBtnClick();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(told.isEmpty());
    // Shown again so that the hiding by see-all can be seen; closing has already hidden the
    // window, and without telling the owner.
    window.show();
    vc->seeAllBtnClick();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(told, QList<bool>{true});
}

}  // namespace
