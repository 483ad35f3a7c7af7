// The font detail page as the user opens it (a click on a font's name in the
// main window's catalogue list, the service answering with a payload
// fixture): which sections show, the gaps between the items, picture heights
// from their widths (and none for a picture that never arrives), the
// information lines, back, and a look at it.

#include "Home/FontDetail/KXFontDetailView.h"

#include "Home/HomeListView/MainWindowListSupport.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXBaseButton.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestPictures.h"
#include "support/TestPointer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

using namespace testing_support;

namespace {

const QColor kCover(40, 90, 160);

// The fixture with its pictures drawn into the test's home: a name ending in
// "-WxH" is a picture of that size; "missing" is never drawn.
QVariantMap payloadFixture() {
    const QString dir = testHome() + "/detail";
    QDir().mkpath(dir);
    QFile f(fixture("fontDetail/full.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll()).replace("{dir}", servedFromHome(dir));
    static const QRegularExpression picture(R"(http://[^"]*/([\w-]+)\.png)");
    static const QRegularExpression size(R"(-(\d+)x(\d+)$)");
    for (auto it = picture.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name == "missing") continue;
        const auto m = size.match(name);
        QImage image(m.hasMatch() ? m.captured(1).toInt() : 600, m.hasMatch() ? m.captured(2).toInt() : 418,
                     QImage::Format_ARGB32);
        image.fill(name == "cover" ? kCover : QColor(120, 160, 120));
        if (name == "overlay") image.fill(QColor(255, 255, 255, 0));
        image.save(dir + "/" + name + ".png");
    }
    return QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap();
}

QVariantMap minimalPayload() {
    return {{"font_name", "只有名字"}, {"designer", "甲"},       {"provider", "乙"},
            {"type_info", "黑体"},     {"language", "简体中文"}, {"made_time", "2020-01-01"}};
}

class FontDetailViewTest : public MainWindowListTest {
  protected:
    // The font whose name is clicked: the first plain font of the list, with details.
    static constexpr int kFont = kFirstPlain;
    void adjustCatalogue(QVariantList& fonts) override {
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            if (m.value("fontid").toInt() == kFont) m["has_info"] = 1;
            f = m;
        }
    }

    // The page as the user opens it: a click on the font's name in the
    // catalogue list, which the service answers with payload.
    KXFontDetailView* open(const QVariantMap& payload) {
        StandinReply reply;
        reply.data = payload;
        standin->scriptAnswer("getInfo", reply);
        const qsizetype asked = standin->requests("getInfo").size();
        click(catalogueRow(kFont) ? catalogueRow(kFont)->titleLabel() : nullptr);
        EXPECT_TRUE(waitUntil([&] { return window->findChild<KXFontDetailView*>() != nullptr; }));
        EXPECT_EQ(standin->requests("getInfo").size(), asked + 1);
        page = window->findChild<KXFontDetailView*>();
        return page;
    }
    QRect frame(const QString& name) {
        QWidget* w = page->item(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w ? w->geometry() : QRect();
    }
    // Distance from the bottom of the item before it in the column.
    int gapAbove(const QString& name) {
        const QStringList names = page->itemNames();
        const int i = names.indexOf(name);
        EXPECT_GT(i, 0) << name.toStdString();
        const QRect above = frame(names.value(i - 1));
        return frame(name).top() - (above.bottom() + 1);
    }

    QPointer<KXFontDetailView> page;
};

TEST_F(FontDetailViewTest, AMinimalPayloadShowsTheFixedItemsAndFiveInformationLines) {
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule("主页面列表");
    open(minimalPayload());
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().currentModule(), "字体详情");
    EXPECT_EQ(page->itemNames(), QStringList({"cover", "name", "title:字体介绍", "ornament:字体介绍",
                                              "info:1", "info:2", "info:3", "info:4", "info:5"}));
    EXPECT_EQ(page->topBar()->geometry(), QRect(0, 0, 310, 30));
    EXPECT_EQ(page->backButton()->geometry(), QRect(11, 7, 20, 20));
    EXPECT_EQ(frame("cover"), QRect(5, 33, 300, 209));
    EXPECT_FALSE(qobject_cast<QLabel*>(page->item("cover"))->pixmap().isNull());  // the resource picture
    EXPECT_EQ(frame("name").top(), 242 + 24);
    EXPECT_EQ(frame("name").width(), 310);
    // No description: line 1 lies 30 under the ornament.
    EXPECT_EQ(gapAbove("info:1"), 30);
    EXPECT_EQ(frame("info:1"), QRect(10, frame("info:1").top(), 200, frame("info:1").height()));
    for (int line = 2; line <= 5; ++line) {
        EXPECT_EQ(gapAbove(QString("info:%1").arg(line)), 10);
        EXPECT_EQ(frame(QString("info:%1").arg(line)).left(), 10);
    }
    EXPECT_EQ(page->contentView()->height(), frame("info:5").bottom() + 1 + 30);

    const QStringList lines = {"设计师：       甲", "品   牌：        乙", "分   类：        黑体",
                               "语   言：        简体中文", "发行时间：    2020-01-01"};
    for (int line = 1; line <= 5; ++line)
        EXPECT_EQ(qobject_cast<QLabel*>(page->item(QString("info:%1").arg(line)))->text(), lines[line - 1]);
}

// The five values, the same text in each line, begin under one another and
// show whole: the designer's too, whose line is at least 200 wide.
TEST_F(FontDetailViewTest, TheInformationValuesLineUpAndShowWhole) {
    QVariantMap payload = minimalPayload();
    for (const char* key : {"designer", "provider", "type_info", "language", "made_time"})
        payload[key] = "Maple Studio Type";
    open(payload);
    ASSERT_TRUE(page);
    spin(50);
    const QImage shot(grabToPng(page, "fontdetail-information-lines"));
    const qreal s = shot.devicePixelRatio();
    QList<int> ends;  // the right end of each line's ink: its value's end
    for (int line = 1; line <= 5; ++line) {
        SCOPED_TRACE(line);
        auto* label = qobject_cast<QLabel*>(page->item(QString("info:%1").arg(line)));
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->text().endsWith("Maple Studio Type"));
        EXPECT_GE(label->width(), label->sizeHint().width()) << "the line shows its whole text";
        const QRect r(label->mapTo(page, QPoint()), label->size());
        int end = -1;
        for (int x = r.left(); x < std::min(r.left() + r.width() + 40, page->width()); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (qGray(shot.pixel(QPoint(x, y) * s)) < 160) end = x;
        EXPECT_LT(end, r.left() + r.width()) << "drawn inside the line";
        ends << end;
    }
    EXPECT_GE(frame("info:1").width(), 200);
    for (int line = 2; line <= 5; ++line) EXPECT_NEAR(ends[line - 1], ends[0], 1) << "line " << line;
}

TEST_F(FontDetailViewTest, SectionsShowOrGoByTheirKeysAndWrongTypesCountAsMissing) {
    struct Case {
        const char* what;
        QVariantMap extra;
        QStringList present;
        QStringList absent;
    };
    const Case cases[] = {
        {.what = "null overlay",
         .extra = {{"content_img", QVariant()}},
         .present = {},
         .absent = {"overlay"}},
        {.what = "empty overlay", .extra = {{"content_img", ""}}, .absent = {"overlay"}},
        {.what = "cases from the new list only",
         .extra = {{"apply_img_new", QVariantList{"file:///nowhere/a.png"}},
                   {"apply_img", "file:///nowhere/b.png"}},
         .present = {"title:应用案例", "picture:apply_img_new:0"},
         .absent = {"picture:apply_img"}},
        {.what = "single case when the new list is empty",
         .extra = {{"apply_img_new", QVariantList{}}, {"apply_img", "file:///nowhere/b.png"}},
         .present = {"title:应用案例", "picture:apply_img"},
         .absent = {"picture:apply_img_new:0"}},
        {.what = "wrong types",
         .extra = {{"ft_apply", "not a list"}, {"tags", 12}, {"punctuation", QVariantList{"x"}}},
         .absent = {"title:字体应用", "title:字体标签", "title:常用标点、西文字符"}},
        {.what = "description", .extra = {{"describe", "长文"}}, .present = {"describe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap payload = minimalPayload();
        payload.insert(c.extra);
        open(payload);
        for (const QString& name : c.present) EXPECT_NE(page->item(name), nullptr) << name.toStdString();
        for (const QString& name : c.absent) EXPECT_EQ(page->item(name), nullptr) << name.toStdString();
        EXPECT_EQ(page->itemNames().count("title:应用案例"), c.present.contains("title:应用案例") ? 1 : 0);
        delete page;
    }
}

TEST_F(FontDetailViewTest, TheFullFixtureLaysItsItemsAtTheirGapsWithPictureHeightsFromTheirWidths) {
    open(payloadFixture());
    // Every picture that exists arrives (each in its own time).
    const std::pair<const char*, int> heights[] = {
        {"picture:intro_img:0", 140},     {"picture:intro_img:1", 280},     {"picture:intro_img:2", 70},
        {"picture:ft_apply:0", 140},      {"picture:ft_apply:1", 70},       {"picture:punctuation", 60},
        {"picture:apply_img_new:0", 140}, {"picture:apply_img_new:2", 280},
    };
    // Every picture has come (or failed), the cover's among them: its frame is fixed, so
    // only the loader tells when it is there.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& [name, height] : heights)
            if (page->item(name)->height() != height) return false;
        return ImageLoader::sharedLoader().loadsInFlight() == 0;
    }));
    // A column taller than the page: the vertical scroller shows beside it,
    // and the column takes the width it leaves.
    QScrollBar* scroller = page->scrollView()->verticalScrollBar();
    EXPECT_TRUE(scroller->isVisible());
    EXPECT_GT(scroller->width(), 0);
    const int w = page->scrollView()->viewport()->width();
    EXPECT_EQ(w, KXFontDetailView::kPageWidth - scroller->width());
    EXPECT_EQ(page->contentView()->width(), w);
    EXPECT_EQ(frame("name").left(), 0) << "the name spans the column, not the page under the bar";
    EXPECT_EQ(frame("name").width(), w);
    EXPECT_EQ(frame("overlay"), frame("cover"));
    EXPECT_EQ(frame("cover"), QRect(5, 33, w - 10, 209));
    // Name, then three introduction pictures overlapping by one point.
    EXPECT_EQ(gapAbove("picture:intro_img:0"), 50);
    EXPECT_EQ(frame("picture:intro_img:0"), QRect(10, frame("picture:intro_img:0").top(), w - 20, 140));
    EXPECT_EQ(gapAbove("picture:intro_img:1"), -1);
    EXPECT_EQ(frame("picture:intro_img:1").height(), 280);
    EXPECT_EQ(gapAbove("picture:intro_img:2"), -1);

    struct Gap {
        const char* name;
        int gap;
        int height;  // -1: not checked
    };
    const Gap gaps[] = {
        {"title:字体应用", 30, -1},
        {"ornament:字体应用", 2, 4},
        {"picture:ft_apply:0", 50, 140},
        {"picture:ft_apply:1", 50, 70},
        {"title:常用标点、西文字符", 50, -1},
        {"picture:punctuation", 30, 60},
        {"title:多字重", 50, -1},
        {"weight:0", 50, -1},
        {"title:应用案例", 50, -1},
        {"picture:apply_img_new:0", 50, 140},
        {"picture:apply_img_new:1", 0, 0},  // never arrives: takes no room
        {"picture:apply_img_new:2", 0, 280},
        {"title:字体标签", 50, -1},
        {"tags", 40, -1},
        {"title:字体介绍", 50, -1},
        {"describe", 50, -1},
        {"info:1", 30, -1},
    };
    for (const Gap& g : gaps) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(gapAbove(g.name), g.gap);
        if (g.height >= 0) EXPECT_EQ(frame(g.name).height(), g.height);
    }
    // Weights: name and sample side by side; the next name 20 under the sample.
    for (int i = 0; i < 3; ++i) {
        const QRect name = frame(QString("weight:%1").arg(i));
        const QRect sample = frame(QString("picture:font_list:%1").arg(i));
        EXPECT_EQ(name.left(), 10);
        EXPECT_EQ(name.width(), 80);
        EXPECT_EQ(sample, QRect(100, name.top() + (name.height() - 20) / 2, 200, 20));
        if (i > 0) EXPECT_EQ(gapAbove(QString("weight:%1").arg(i)), 20);
    }
    EXPECT_EQ(frame("tags").width(), 250);
    EXPECT_EQ(frame("tags").left(), (w - 250) / 2);
    EXPECT_EQ(frame("describe"), QRect(10, frame("describe").top(), w - 20, frame("describe").height()));
    EXPECT_EQ(page->contentView()->height(), frame("info:5").bottom() + 1 + 30);
    EXPECT_FALSE(page->itemNames().contains("picture:apply_img"));
    EXPECT_EQ(page->infoDic().value("unknown_key").toString(), "ignored");  // kept, not shown

    // Looked at, day and night: the page keeps its own colours.
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);
        const QString png = grabToPng(page, day ? "fontdetail-day" : "fontdetail-night");
        const QImage image(png);
        ASSERT_FALSE(image.isNull());
        const qreal s = image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor(QPoint(150, 15) * s).rgb(), QColor(Qt::white).rgb()) << png.toStdString();
        EXPECT_EQ(image.pixelColor(QPoint(150, 120) * s).rgb(), kCover.rgb()) << png.toStdString();
        const QPoint onScroller(KXFontDetailView::kPageWidth - scroller->width() / 2, 400);
        EXPECT_NE(image.pixelColor(onScroller * s).rgb(), QColor(Qt::white).rgb()) << "the scroller is drawn";
    }
    // Further down: a section title's ornament in its gold.
    page->scrollView()->verticalScrollBar()->setValue(frame("ornament:字体应用").top() - 100);
    spin(50);
    const QImage lower(grabToPng(page, "fontdetail-sections"));
    const QPoint tip =
        frame("ornament:字体应用").center() - QPoint(0, page->scrollView()->verticalScrollBar()->value());
    EXPECT_EQ(lower.pixelColor(tip * lower.devicePixelRatio()).rgb(), QColor(185, 153, 90).rgb());
    // Further down: the weights, and the end of the column with the information lines.
    for (const QString& section : {QStringLiteral("多字重"), QStringLiteral("字体介绍")}) {
        QScrollBar* bar = page->scrollView()->verticalScrollBar();
        const QRect ornament = frame("ornament:" + section);
        bar->setValue(ornament.top() - 200);
        spin(50);
        const QImage shot(grabToPng(page, section == "多字重" ? "fontdetail-weights" : "fontdetail-end"));
        const QPoint at = ornament.center() - QPoint(0, bar->value());
        EXPECT_EQ(shot.pixelColor(at * shot.devicePixelRatio()).rgb(), QColor(185, 153, 90).rgb())
            << section.toStdString();
    }
}

// Pictures of extreme shapes from the service: a view whose height follows
// its picture's shape stays bounded, and holds no more pixels than it shows;
// a long picture of an ordinary shape keeps its height.
TEST_F(FontDetailViewTest, PicturesOfExtremeShapesKeepTheirViewsBounded) {
    auto serveJpeg = [&](const QString& name, QSize size) {
        StandinDownload d;
        d.data = solidPicture(size, QColor(120, 160, 120), "JPEG");
        d.contentType = "image/jpeg";
        standin->addDownload(name, d);
        return standin->downloadUrl(name);
    };
    const QString tall = serveJpeg("tall-16x65500.jpg", QSize(16, 65500));
    const QString wide = serveJpeg("wide-65500x16.jpg", QSize(65500, 16));
    const QString long_ = serveJpeg("long-280x2800.jpg", QSize(280, 2800));
    QVariantMap payload = minimalPayload();
    payload["intro_img"] = QVariantList{tall, wide, long_};
    payload["apply_img_new"] = QVariantList{tall};
    open(payload);
    ASSERT_TRUE(page);
    struct Case {
        const char* name;
        int least;
        int most;
    };
    const Case cases[] = {
        {"picture:intro_img:0", 1000, 4096},
        {"picture:intro_img:1", 1, 2},
        {"picture:intro_img:2", 2800, 2800},
        {"picture:apply_img_new:0", 1000, 4096},
    };
    ASSERT_TRUE(waitUntil([&] {
        for (const Case& c : cases)
            if (page->item(c.name)->height() == 0) return false;
        return ImageLoader::sharedLoader().loadsInFlight() == 0;
    }));
    spin(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = qobject_cast<QLabel*>(page->item(c.name));
        ASSERT_TRUE(view);
        EXPECT_GE(view->height(), c.least);
        EXPECT_LE(view->height(), c.most);
        EXPECT_EQ(view->pixmap().size(), view->contentsRect().size() * view->devicePixelRatio());
    }
    EXPECT_EQ(page->contentView()->height(), frame("info:5").bottom() + 1 + 30);
}

TEST_F(FontDetailViewTest, TheWheelOverThePageIsALiveScrollTheCatalogueListHears) {
    open(payloadFixture());
    ASSERT_TRUE(page);
    QScrollBar* bar = page->scrollView()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    ASSERT_FALSE(global.scrollSate());
    QWidget* viewport = page->scrollView()->viewport();
    QWidget* under = wheelUnderPointer(viewport->mapToGlobal(viewport->rect().center()), -120);
    ASSERT_TRUE(under && viewport->isAncestorOf(under));
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(global.scrollSate()) << "the list hears the start";
    EXPECT_TRUE(waitUntil([&] { return !global.scrollSate(); })) << "and the end";
}

TEST_F(FontDetailViewTest, BackRemovesThePageAndLeavesTheListUnder) {
    const QList<int> rows = testing_support::firstIds(list->dataArray());
    open(minimalPayload());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->backButton()->accessibleName(), "返回");  // an image: named for assistive tools
    click(page->backButton());
    EXPECT_EQ(page ? page->parentWidget() : nullptr, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(window->findChild<KXFontDetailView*>(), nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(testing_support::firstIds(list->dataArray()), rows);
    EXPECT_TRUE(catalogueRow(kFont)) << "the list is where it was, its rows there";
}

}  // namespace
