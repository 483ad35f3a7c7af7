#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>

#include "Platform/UI/Fonts/SystemFont.h"
#include "Widgets/Base/KXBaseButton.h"

namespace {

QPixmap solid(QColor c) {
    QPixmap pm(8, 8);
    pm.fill(c);
    return pm;
}

struct HoverRecorder : KXBaseButtonDelegate {
    QStringList calls;
    void kxbasebuttonMouseEntered(KXBaseButton*) override { calls << "enter"; }
    void kxbasebuttonMouseExited(KXBaseButton*) override { calls << "exit"; }
};

}  // namespace

TEST(KXBaseButton, DefaultsAndConstructors) {
    int clicks = 0;
    QObject target;
    KXBaseButton* b = KXBaseButton::buttonWithTitle("OK", &target, [&] { ++clicks; });
    b->resize(80, 30);
    EXPECT_EQ(b->normalColor(), QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    EXPECT_EQ(b->normalFont().pixelSize(), 12);
    EXPECT_EQ(b->titleAlignment(), Qt::AlignCenter);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    delete b;
}

TEST(KXBaseButton, SelectingRestylesTitleAndBackground) {
    KXBaseButton b;
    b.setTitle("tag");
    b.setNormalColor(Qt::blue);
    b.setNormalBgColor(Qt::white);
    b.setSelectedBgColor(Qt::yellow);  // paints at once, whatever the state
    EXPECT_EQ(b.layerBackgroundColor(), QColor(Qt::yellow));
    b.setTitleColor(Qt::green, 20);

    // A selected background without a selected colour leaves the title alone.
    b.setSelected(true);
    EXPECT_EQ(b.layerBackgroundColor(), QColor(Qt::yellow));
    EXPECT_EQ(b.titleColor(), QColor(Qt::green));
    EXPECT_EQ(b.titleFont().pixelSize(), 20);

    // With a selected colour but no selected font the normal font is used.
    b.setSelectedColor(Qt::red);
    b.setSelected(true);
    EXPECT_EQ(b.titleColor(), QColor(Qt::red));
    EXPECT_EQ(b.titleFont().pixelSize(), 12);
    b.setSelectedFont(boldSystemFontOfSize(15));
    b.setSelected(true);
    EXPECT_EQ(b.titleFont().pixelSize(), 15);

    // Deselecting always rebuilds the title from the normal colour and font; an
    // alignment given earlier does not survive.
    b.setKXBaseButtonAlignment(Qt::AlignLeft);
    b.setTitleColor(Qt::green, 20);
    b.setSelected(false);
    EXPECT_FALSE(b.selected());
    EXPECT_EQ(b.titleColor(), QColor(Qt::blue));
    EXPECT_EQ(b.titleFont().pixelSize(), 12);
    EXPECT_EQ(b.titleAlignment(), Qt::AlignCenter);
    EXPECT_EQ(b.layerBackgroundColor(), QColor(Qt::white));
}

TEST(KXBaseButton, Hovering) {
    KXBaseButton b;
    HoverRecorder rec;
    b.setDelegate(&rec);
    const QPixmap normal = solid(Qt::gray), hover = solid(Qt::black);
    b.setImage(normal);

    // Without a hover image only the cursor changes.
    b.mouseEntered();
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(b.image().cacheKey(), normal.cacheKey());
    b.mouseExited();
    EXPECT_EQ(b.cursor().shape(), Qt::ArrowCursor);

    b.setHoverIMG(hover);
    b.mouseEntered();
    EXPECT_EQ(b.image().cacheKey(), hover.cacheKey());
    b.mouseExited();
    EXPECT_EQ(b.image().cacheKey(), normal.cacheKey());

    // A selected button keeps its image.
    b.setSelected(true);
    b.mouseEntered();
    EXPECT_EQ(b.image().cacheKey(), normal.cacheKey());
    b.mouseExited();
    EXPECT_EQ(rec.calls, QStringList({"enter", "exit", "enter", "exit", "enter", "exit"}));
}
