// The preview of a font row as the catalogue list of the main window draws
// it: a preview wider than its row reaches the row's right edge, one that
// fits ends where its picture ends. Screenshots of the rows are kept.

#include "MainWindowListSupport.h"

#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "support/TestScreenshot.h"

#include <QBuffer>
#include <QPainter>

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
    // The row showing the font once its preview is in.
    KXHomeListTableCellView* rowWithPreview(int fontid, int width) {
        KXHomeListTableCellView* row = nullptr;
        waitUntil([&] {
            row = catalogueRow(fontid);
            return row && row->cimageView()->isVisible() && row->cimageView()->width() >= width;
        });
        return row;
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
        KXHomeListTableCellView* wide = rowWithPreview(wideFont, 400);
        ASSERT_TRUE(wide);
        const QImage wideShot = screenshot(wide, "row-preview-wide-" + look);
        const int w = wide->width();
        const int band = wide->cimageView()->geometry().center().y();
        ASSERT_GT(w, 200);
        for (const int x : {w / 2, w - 13, w - 6, w - 1})
            EXPECT_TRUE(pixelIs(wideShot, {x, band}, kInk, 20)) << "x " << x << " of a row " << w << " wide";

        // 200 x 70 fits: the row's colour right after it.
        KXHomeListTableCellView* narrow = rowWithPreview(kFirstPlain, 60);
        ASSERT_TRUE(narrow);
        const QImage shortShot = screenshot(narrow, "row-preview-short-" + look);
        const QRect preview = narrow->cimageView()->geometry();
        EXPECT_LT(preview.right(), narrow->width() / 2);
        EXPECT_TRUE(pixelIs(shortShot, {preview.right() - 2, band}, kInk, 20));
        EXPECT_TRUE(
            pixelIs(shortShot, {preview.right() + 3, band}, KXThemeManager::themeManager().listcellBGC(), 8));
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
