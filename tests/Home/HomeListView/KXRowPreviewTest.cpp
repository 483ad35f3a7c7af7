// The preview of a font row as the catalogue list of the main window draws
// it: a preview wider than its row reaches the row's right edge, one that
// fits ends where its picture ends. Screenshots of the rows are kept.

#include "MainWindowListSupport.h"

#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "support/TestPictures.h"
#include "support/TestScreenshot.h"

#include <QBuffer>
#include <QPainter>
#include <cmath>

using namespace testing_support;

namespace {

const QColor kInk(0x22, 0x22, 0x22);

// A preview picture: a band of ink across its whole width, as wide as asked.
QByteArray previewPicture(int width) {
    QImage image(width, 70, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(QRect(0, 20, width, 30), kInk);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace

class RowPreviewInProgram : public MainWindowListTest {
  protected:
    // Every font's preview is wider than a row of the list, but the first plain font's.
    void adjustCatalogue(QVariantList& fonts) override {
        for (const auto& [name, width] : {std::pair{"wide.png", 1400}, std::pair{"short.png", 200}}) {
            StandinDownload picture;
            picture.data = previewPicture(width);
            picture.contentType = "image/png";
            standin->addDownload(name, picture);
        }
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            const QString address =
                standin->downloadUrl(m["fontid"].toInt() == kFirstPlain ? "short.png" : "wide.png");
            m["image"] = address;
            m["night_image"] = address;
            f = m;
        }
    }
    // The row showing the font once its preview picture (width x 70) is in: the
    // picture itself, not the place the row keeps for it while it loads.
    KXHomeListTableCellView* rowWithPreview(int fontid, int width) {
        KXHomeListTableCellView* row = nullptr;
        const bool shown = waitUntil([&] {
            row = catalogueRow(fontid);
            if (!row || !row->cimageView()->isVisible()) return false;
            const QPixmap picture = row->cimageView()->pixmap();
            const double shape = width / 70.0;
            return !picture.isNull() &&
                   std::abs(double(picture.width()) / picture.height() - shape) < shape / 20;
        });
        return shown ? row : nullptr;
    }
};

TEST_F(RowPreviewInProgram, APreviewIsCutOnlyWhereItsRowEnds) {
    const int wideFont = testing_support::firstIds(list->dataArray()).first();
    // (The theme's flag is set for the day look.)
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        const QString look = day ? "day" : "night";
        KXThemeManager::themeManager().setIsNight(day);
        list->listTableView()->reloadData();

        // 1400 x 70 at the row's preview height: far wider than the row.
        KXHomeListTableCellView* wide = rowWithPreview(wideFont, 1400);
        ASSERT_TRUE(wide);
        const QImage wideShot = screenshot(wide, "row-preview-wide-" + look);
        const int w = wide->width();
        const int band = wide->cimageView()->geometry().center().y();
        ASSERT_GT(w, 200);
        for (const int x : {w / 2, w - 13, w - 6, w - 1})
            EXPECT_TRUE(pixelIs(wideShot, {x, band}, kInk, 20)) << "x " << x << " of a row " << w << " wide";

        // 200 x 70 fits: the row's colour right after it.
        KXHomeListTableCellView* narrow = rowWithPreview(kFirstPlain, 200);
        ASSERT_TRUE(narrow);
        const QImage shortShot = screenshot(narrow, "row-preview-short-" + look);
        const QRect preview = narrow->cimageView()->geometry();
        EXPECT_LT(preview.right(), narrow->width() / 2);
        EXPECT_TRUE(pixelIs(shortShot, {preview.right() - 2, band}, kInk, 20));
        EXPECT_TRUE(
            pixelIs(shortShot, {preview.right() + 3, band}, KXThemeManager::themeManager().listcellBGC(), 8));
    }
}

// Every font's preview is one picture, served by the stand-in.
class RowOnePreviewInProgram : public MainWindowListTest {
  protected:
    virtual StandinDownload preview() = 0;
    void adjustCatalogue(QVariantList& fonts) override {
        standin->addDownload("preview", preview());
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            m["image"] = standin->downloadUrl("preview");
            m["night_image"] = m["image"];
            f = m;
        }
    }
    // The visible rows whose preview holds its picture, once three do.
    QList<KXHomeListTableCellView*> rowsShowingPreviews() {
        TableView* table = list->listTableView();
        QList<KXHomeListTableCellView*> rows;
        EXPECT_TRUE(waitUntil([&] {
            rows.clear();
            for (int r = 0; r < table->numberOfRows(); ++r)
                if (auto* row = qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(r)))
                    if (row->isVisible() && row->cimageView()->isVisible() &&
                        !row->cimageView()->pixmap().isNull())
                        rows << row;
            return rows.size() >= 3;
        }));
        return rows;
    }
};

// A preview picture far larger than any row shows (8000 x 4000, a small file)
// is held at about the size the rows show it: every visible row's picture and
// the loader's copy are a few kilobytes, not the 128 MB of the picture whole,
// and the row still shows the picture's shape and ink.
class RowHugePreviewInProgram : public RowOnePreviewInProgram {
  protected:
    StandinDownload preview() override {
        QImage image(8000, 4000, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(QRect(0, 1000, 8000, 2000), kInk);
        StandinDownload picture;
        QBuffer buffer(&picture.data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        EXPECT_LT(picture.data.size(), 1024 * 1024);
        picture.contentType = "image/png";
        return picture;
    }
};

TEST_F(RowHugePreviewInProgram, AHugePreviewIsHeldAtTheSizeItIsShown) {
    const QList<KXHomeListTableCellView*> rows = rowsShowingPreviews();
    ASSERT_FALSE(rows.isEmpty());
    const double ratio = rows.first()->devicePixelRatioF();
    for (KXHomeListTableCellView* row : rows) {
        const QPixmap held = row->cimageView()->pixmap();
        EXPECT_LE(held.height(), std::ceil(52 * ratio)) << "font " << row->model()->fontid;
        EXPECT_NEAR(double(held.width()) / held.height(), 2.0, 0.05);
        EXPECT_LE(qint64(held.width()) * held.height() * 4, 64 * 1024);
        // Placed in the picture's shape, as high as the row's preview.
        const QRect placed = row->cimageView()->geometry();
        EXPECT_NEAR(double(placed.width()) / placed.height(), 2.0, 0.1);
    }
    KXHomeListTableCellView* row = rows.first();
    const QImage shot = screenshot(row, "row-preview-huge");
    const QRect placed = row->cimageView()->geometry();
    EXPECT_TRUE(pixelIs(shot, placed.center(), kInk, 30)) << "the picture's ink";
    EXPECT_TRUE(pixelIs(shot, {placed.center().x(), placed.top() + 1}, Qt::white, 30)) << "its white edge";
}

// A preview picture of an extreme shape (65,500 x 16): the row's preview
// follows its shape only so far, and holds no more pixels than it shows.
class RowExtremePreviewInProgram : public RowOnePreviewInProgram {
  protected:
    StandinDownload preview() override {
        StandinDownload picture;
        picture.data = solidPicture({65500, 16}, kInk, "JPEG");
        picture.contentType = "image/jpeg";
        return picture;
    }
};

TEST_F(RowExtremePreviewInProgram, AnExtremelyWidePreviewIsBounded) {
    const QList<KXHomeListTableCellView*> rows = rowsShowingPreviews();
    ASSERT_FALSE(rows.isEmpty());
    for (KXHomeListTableCellView* row : rows) {
        SCOPED_TRACE(row->model()->fontid);
        const QLabel* view = row->cimageView();
        EXPECT_GT(view->width(), 1000) << "as wide as its shape asks, up to the bound";
        EXPECT_LE(view->width(), 4096);
        EXPECT_EQ(view->pixmap().size(), view->contentsRect().size() * view->devicePixelRatio());
    }
}

// The row under a pointer at rest keeps showing what hovering shows when the
// list reads its rows again beneath it, as at the start: the font's likes
// from the service and its cases.
class RowHoverInProgram : public MainWindowListTest {
  protected:
    void adjustCatalogue(QVariantList& fonts) override {
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            m["has_info"] = 1;
            f = m;
        }
    }
};

TEST_F(RowHoverInProgram, TheRowUnderThePointerShowsItsLikesAndCasesAfterTheListIsReadAgain) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TableView* table = list->listTableView();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(1)); }));
    const QPoint rest = table->viewAtRow(1)->mapTo(window, table->viewAtRow(1)->rect().center());
    const auto under = [&] { return qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(1)); };
    const auto showsHover = [&] {
        KXHomeListTableCellView* row = under();
        return row && row->model() && row->verbBtn()->isVisible() && row->verbBtn()->title() == "18" &&
               row->seeFontDemoBtn()->isVisible();
    };
    QTest::mouseMove(window, rest);
    ASSERT_TRUE(waitUntil(showsHover)) << "hovering a row shows the likes and the cases";

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const KXFontBaseModelPtr before = under()->model();
        list->setDataNewWithoutDelay();
        ASSERT_TRUE(waitUntil([&] { return under() && under()->model() && under()->model() != before; }));
        EXPECT_TRUE(waitUntil(showsHover));
    }
}
