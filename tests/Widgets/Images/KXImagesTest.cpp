#include <gtest/gtest.h>

#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Images/KXImages.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

namespace {

// Expands the theme's own list with a local macro, so a name added there is tested without a
// change here.
QStringList themeImageNames() {
    QStringList names;
// The second and third arguments of an entry are a name or null. The casts let a literal and a
// null share one list, and null is skipped, so an entry with "a" and null adds just "a".
#define KX_COLLECT(name, d, n)                                 \
    for (const char* v : {(const char*)(d), (const char*)(n)}) \
        if (v) names << QString::fromUtf8(v);
    KX_THEME_IMAGES(KX_COLLECT)
#undef KX_COLLECT
    names.removeDuplicates();
    return names;
}

// One pixel with alpha above 0 is enough. A null pixmap turns into an image without rows and so
// gives false.
bool hasVisiblePixels(const QPixmap& pm) {
    const QImage img = pm.toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).alpha() > 0) return true;
    return false;
}

}  // namespace

TEST(KXImages, EveryNameThePagesUseHasAReadableImage) {
    QStringList names = themeImageNames();
    // Guards against a list that expands to little or nothing, with which the loop below would
    // pass having checked hardly anything.
    ASSERT_GT(names.size(), 80);
    names << "preImgBtnStrD"  // the preview button's "on" image
          << "alertStateInfo"
          << "alertStateRight"
          << "alertStateError"
          << "MLHudAlertWarn"
          << "MLHudAlertError"
          << "MLHudAlertSuccess"
          << "MLHudAlertInfo"
          << "alertSeeDemo"
          << "cancleCurrent"
          << "uploadCurrentFont"
          << "rightActiveFont"
          << "alertRightArrow"
          << "daytime-normal"
          << "nighttime-normal"
          << "newwordActivity.gif"
          << "newworddiscountTicket.gif"
          << "newwordDiscontTip"
          << "newwordActivitytipbg";
    for (const QString& name : names) {
        ASSERT_TRUE(KXImages::contains(name)) << name.toStdString();
        const QString path = KXImages::filePath(name);
        if (KXImages::isAnimated(name)) {
            QImageReader reader(path);
            EXPECT_TRUE(reader.canRead()) << name.toStdString();
            // A still picture would pass canRead too, so an animation must also have more than one
            // frame.
            EXPECT_GT(reader.imageCount(), 1) << name.toStdString();
        } else {
            EXPECT_TRUE(QSvgRenderer(path).isValid()) << name.toStdString();
        }
        const QPixmap pm = KXImages::pixmap(name);
        EXPECT_FALSE(pm.isNull()) << name.toStdString();
        // A valid SVG can still draw nothing, which gives a pixmap that isn't null but is fully
        // transparent.
        EXPECT_TRUE(hasVisiblePixels(pm)) << name.toStdString();
    }
}

TEST(KXImages, UnknownNamesGiveAVisibleStandIn) {
    const QPixmap pm = KXImages::pixmap("no-such-image", QSize(20, 20));
    ASSERT_FALSE(pm.isNull());
    // Compared in device-independent units: at a pixel ratio of 2 the pixmap holds 40 x 40 real
    // pixels and still counts as 20 x 20.
    EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(20, 20));
    EXPECT_TRUE(hasVisiblePixels(pm));
    EXPECT_FALSE(KXImages::pixmap("no-such-image").isNull());
    EXPECT_EQ(KXImages::movie("no-such.gif", nullptr), nullptr);
    EXPECT_EQ(KXImages::movie("search-mormal-day", nullptr), nullptr);  // not an animation
}

TEST(KXImages, SizesAndAnimations) {
    EXPECT_EQ(KXImages::pixmap("search-mormal-day").deviceIndependentSize().toSize(), QSize(24, 24));
    EXPECT_EQ(KXImages::pixmap("search-mormal-day", QSize(20, 20)).deviceIndependentSize().toSize(),
              QSize(20, 20));
    EXPECT_EQ(KXImages::pixmap("activatedBtn").deviceIndependentSize().toSize(), QSize(36, 20));

    QLabel label;
    label.resize(36, 20);
    KXImages::showOn(&label, "activeLoading.gif");
    ASSERT_NE(label.movie(), nullptr);
    EXPECT_EQ(label.movie()->state(), QMovie::Running);
    // Going from an animation to a still image must take the movie off the label, not leave it
    // running behind the picture.
    KXImages::showOn(&label, "activatedBtn");
    EXPECT_EQ(label.movie(), nullptr);
    EXPECT_FALSE(label.pixmap().isNull());
}

// Every image on the light and the dark background, to be looked at.
TEST(KXImages, ContactSheet) {
    const QStringList names = KXImages::names();
    const int cols = 12, cell = 56;
    // Rounds up so that a part-filled last row gets its space: 25 names give (25 + 11) / 12 = 3
    // rows.
    const int rows = (names.size() + cols - 1) / cols;
    QPixmap sheet(cols * cell * 2, rows * cell);
    sheet.fill(QColor(0xFF, 0xFF, 0xFF));
    QPainter p(&sheet);
    p.fillRect(QRect(cols * cell, 0, cols * cell, rows * cell), QColor(0x41, 0x41, 0x43));
    for (int i = 0; i < names.size(); ++i) {
        QPixmap pm = KXImages::pixmap(names[i]);
        QSizeF s = pm.deviceIndependentSize();
        // Keeps at least 4 pixels free around an image. One of 96 x 24 shrinks to 48 x 12, while
        // one that fits keeps its own size.
        if (s.width() > cell - 8 || s.height() > cell - 8) s.scale(cell - 8, cell - 8, Qt::KeepAspectRatio);
        for (int half = 0; half < 2; ++half) {
            // Centres the image in its cell; the second half is shifted by 12 * 56 = 672. Image 13
            // at 36 x 20 sits in column 1, row 1, so it lands at (66, 74) and again at (738, 74).
            const QPointF origin(half * cols * cell + (i % cols) * cell + (cell - s.width()) / 2,
                                 (i / cols) * cell + (cell - s.height()) / 2);
            // The target is in device-independent units and the source in real pixels, so the
            // whole image is drawn at any pixel ratio.
            p.drawPixmap(QRectF(origin, s), pm, QRectF(pm.rect()));
        }
    }
    p.end();
    QLabel view;
    view.setPixmap(sheet);
    view.resize(sheet.size());
    const QImage shot = testing_support::screenshot(&view, "images_contact_sheet");
    ASSERT_FALSE(shot.isNull());
    // Cell corners show the two backgrounds, and the file holds the sheet as drawn.
    EXPECT_TRUE(pixelIs(shot, QPoint(1, 1), QColor(0xFF, 0xFF, 0xFF)));
    // The first pixels of the dark half, which starts at x = 672. The margin kept around each
    // image leaves cell corners as plain background.
    EXPECT_TRUE(pixelIs(shot, QPoint(cols * cell + 1, 1), QColor(0x41, 0x41, 0x43)));
    EXPECT_TRUE(shot == sheet.toImage().convertToFormat(QImage::Format_ARGB32))
        << "the written sheet differs";
}
