// A gallery of rows in both looks, saved as screenshots to be looked at, with
// a few pixels checked: backgrounds, the active track and the preview image.

#include "Home/HomeListView/KXHomeListTableCellView.h"

#include "Home/HomeListView/KXActiveFontImageView.h"
#include "Home/HomeListView/KXListCellProgressView.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "support/LaterMarkers.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

using namespace testing_support;

namespace {

constexpr int kRowHeight = 110;
constexpr int kWidth = 640;

QString previewFile(const QString& name, const QColor& ink) {
    QImage image(480, 70, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(ink);
    QFont f = p.font();
    f.setPixelSize(52);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, "永和九年 Aa");
    p.fillRect(QRect(0, 60, 40, 10), QColor(0x22, 0x88, 0xEE));  // a mark the test looks for
    p.end();
    const QString path = testHome() + "/" + name + ".png";
    image.save(path);
    return servedFromHome(path);
}

struct Gallery {
    QWidget page;
    QList<KXHomeListTableCellView*> rows;
    QList<KXFontBaseModelPtr> records;
};

KXFontBaseModelPtr make(int id, const QString& name) {
    auto m = std::make_shared<KXFontBaseModel>();
    m->fontid = id;
    m->fontname = name;
    m->cellHeight = kRowHeight / 3.5;
    m->is_like = 1;
    m->is_install = 1;
    m->has_info = 1;
    m->image = previewFile("day", QColor(0x33, 0x33, 0x33));
    m->night_image = previewFile("night", QColor(0xEE, 0xEE, 0xEE));
    return m;
}

void build(Gallery& g) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    user.setWebActiveFontList({"2", "9"});
    user.setEvipInfo({{"evipFonts", QVariantList{"2"}}});
    QList<KXFontBaseModelPtr>& r = g.records;
    r << make(1, "思源宋体 常规");
    auto rec = make(2, "推荐 已购 已激活");
    rec->isRecommend = true;
    r << rec;
    auto member = make(3, "会员 免费商用");
    member->marketing = "vip,m3";
    r << member;
    auto gbk = make(4, "GBK 新字");
    gbk->marketing = "m5";
    gbk->codeid = 3;
    r << gbk;
    auto threeD = make(5, "立体 3D");
    threeD->marketing = "m2";
    threeD->is_3d = true;
    r << threeD;
    auto head = make(6, "家族成员");
    head->is_family_default = 1;
    head->familyNum = 12;
    head->sort_name = "测试家族（收起）";
    r << head;
    auto open = make(7, "家族第一款");
    open->is_family_default = 1;
    open->is_family_Expand = 1;
    open->familyNum = 5;
    open->sort_name = "测试家族（展开）";
    r << open;
    auto busy = make(8, "下载中");
    busy->progress = 0.42;
    r << busy;
    auto name = make(9, "无预览图的字体");
    name->image.clear();
    name->night_image.clear();
    r << name;
    auto selected = make(10, "选中的行");
    selected->is_seleted = true;
    r << selected;

    auto* layout = new QVBoxLayout(&g.page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const KXFontBaseModelPtr& m : r) {
        auto* row = new KXHomeListTableCellView;
        row->setFixedSize(kWidth, kRowHeight);
        layout->addWidget(row);
        g.rows << row;
    }
    g.page.resize(kWidth, kRowHeight * int(r.size()));
    // The pointer is the process's: one left where the page opens would hover
    // a second row. It rests off every window here.
    QCursor::setPos(QPoint(-100, -100));
    g.page.show();
    for (int i = 0; i < r.size(); ++i) g.rows[i]->setModel(r[i]);
    // Busy: a loading toggle and the circle.
    g.rows[7]->activeImageView()->setActiveImageType(2);
    g.rows[7]->cellProgressView()->show();
    g.rows[7]->cellProgressView()->startImageRotation();
    // Praise and collect buttons of a hovered row: the pointer on it.
    QCursor::setPos(g.rows[0]->mapToGlobal(QPoint(kWidth / 2, kRowHeight / 2)));
    g.rows[0]->followPointer();
}

QColor pixel(const QImage& image, int row, int x, int y) {
    return image.pixelColor(x, row * kRowHeight + y);
}

}  // namespace

TEST(RowGalleryTest, DayAndNight) {
    Keychain::shared().setValue(KXKeychainItem::token, "tok-gallery");
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager& theme = KXThemeManager::themeManager();
        theme.setIsNight(day);  // true is the light look
        Gallery g;
        build(g);
        // Preview images load over loopback and are decoded on the decoders.
        ASSERT_TRUE(waitUntil([&] {
            for (int i : {0, 1, 2}) {
                if (g.rows[i]->cimageView()->pixmap().isNull()) return false;
            }
            return true;
        }));
        timersStartedBeforeFired(0);  // what the pictures' arrival posted has run
        const QString path = grabToPng(&g.page, day ? "home_list_rows_day" : "home_list_rows_night");
        const QImage shot(path);
        ASSERT_FALSE(shot.isNull());
        const qreal dpr = qreal(shot.width()) / kWidth;
        const QImage image = dpr == 1 ? shot : shot.scaled(kWidth, shot.height() / dpr);

        // Background of a plain row, a selected row.
        EXPECT_EQ(pixel(image, 3, 600, 8), theme.listcellBGC());
        EXPECT_EQ(pixel(image, 0, 600, 8), theme.enterCellRightColor());  // hovered
        EXPECT_EQ(pixel(image, 9, 600, 8), theme.listcellSeleBGC());
        // The active track of row 2 (web-activated) is yellow.
        const QRect toggle = g.rows[1]->activeImageView()->geometry();
        const QColor track = pixel(image, 1, toggle.x() + 3, toggle.center().y());
        EXPECT_GT(track.red(), 200);
        EXPECT_GT(track.green(), 180);
        EXPECT_LT(track.blue(), 120);
        // The blue mark at the preview's bottom-left corner.
        const QRect preview = g.rows[0]->cimageView()->geometry();
        const QColor mark = pixel(image, 0, preview.x() + 2, preview.bottom() - 1);
        EXPECT_GT(mark.blue(), 180);
        EXPECT_LT(mark.red(), 100);
        // The badges the records ask for.
        EXPECT_TRUE(g.rows[2]->badgeView(KXHomeListCellLook::Member)->isVisible());
        EXPECT_TRUE(g.rows[3]->badgeView(KXHomeListCellLook::New)->isVisible());
        EXPECT_TRUE(g.rows[4]->badgeView(KXHomeListCellLook::ThreeD)->isVisible());
        EXPECT_EQ(g.rows[5]->familyExpandLabel()->text(), "12款字体");
        EXPECT_TRUE(g.rows[8]->centerTitleLabel()->isVisible());
    }
    KXThemeManager::themeManager().setIsNight(true);
}
