// The recognition pages in the main window as the program composes them: the
// tab page's column beside its scroller, and the result page handed to the tab
// page as the recognition window hands it over, with where its controls lie.

#include "Home/Recognition/KXAIFontMatchView.h"
#include "Home/Recognition/KXAIFontRecognitionView.h"
#include "HomeWindowTestSupport.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "support/TestScreenshot.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

namespace Id = KXHomePageIdentifier;

class RecognitionResultInWindowTest : public HomePagesTest {
  protected:
    // The result page of a picture that fills its box, with one part at its top-left corner.
    KXAIFontMatchView* showResult() {
        QTest::mouseClick(home->entry(Id::recognition), Qt::LeftButton);
        auto* tab = qobject_cast<KXAIFontRecognitionView*>(home->topmostView());
        EXPECT_TRUE(tab);
        if (!tab) return nullptr;
        QImage picture(274, 172, QImage::Format_RGB32);
        picture.fill(Qt::white);
        tab->AIFontMatchView(
            {{"baseImage", QVariant::fromValue(picture)},
             {"parts", QVariantList{QVariantMap{
                           {"chinesestr", "墨韵宋体"},
                           {"left", 0},
                           {"top", 0},
                           {"right", 120},
                           {"bottom", 40},
                           {"fonts", QVariantList{QVariantMap{{"fontid", 101},
                                                              {"fontname", "墨韵宋体"},
                                                              {"ai_image", "http://127.0.0.1/ai.png"}}}},
                           {"recommend_data", QVariantList{301}}}}}});
        auto* result = tab->findChild<KXAIFontMatchView*>();
        EXPECT_TRUE(result);
        testing_support::timersStartedBeforeFired(0);  // laid out
        return result;
    }
    // The part of the widget that shows, in its own coordinates.
    static QRect shown(QWidget* w) { return w->visibleRegion().boundingRect(); }
};

TEST_F(RecognitionResultInWindowTest, TheBackArrowAndTheChosenPartsChipShowWhole) {
    signIn(KXUserCenterConfig::NoMembership);
    makeHome();
    KXAIFontMatchView* result = showResult();
    ASSERT_TRUE(result);
    const QImage shot = testing_support::screenshot(home, "recognition-result-in-window");

    // The back arrow lies clear of the search box and its magnifier.
    auto* header = result->findChild<KXHomeListTopView*>();
    ASSERT_TRUE(header);
    const auto onPage = [result](QWidget* w) { return QRect(w->mapTo(result, QPoint()), w->size()); };
    const QRect back = onPage(result->backBtn());
    EXPECT_FALSE(back.intersects(onPage(header->bgview())));
    EXPECT_FALSE(back.intersects(onPage(header->iconImg())));
    EXPECT_TRUE(result->rect().contains(back));
    EXPECT_EQ(shown(result->backBtn()), result->backBtn()->rect());

    // The chosen part's chip sits 6 points above its mark and shows whole.
    ASSERT_EQ(result->topImgButtonA().size(), 1);
    KXBaseButton* chip = result->topImgButtonA().first();
    QLabel* mark = result->topTargertImgA().first();
    EXPECT_EQ(onPage(chip).top(), onPage(mark).top() - 6);
    EXPECT_EQ(onPage(chip).left(), onPage(mark).right() + 1);
    EXPECT_EQ(shown(chip), chip->rect());
    EXPECT_EQ(shown(mark), mark->rect());
    // Its selected border is drawn along its top edge too.
    const QPoint top = chip->mapTo(home, QPoint(chip->width() / 2, 0));
    EXPECT_TRUE(pixelIs(shot, top, QColor(255, 224, 43), 40));
}

// The column of the recognition tab is as wide as what shows of it: its texts,
// its separator and its card end their side distance before the scroller, by
// day and by night (the page keeps its day look either way).
TEST_F(RecognitionResultInWindowTest, TheTabColumnEndsBeforeItsScroller) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        signIn(KXUserCenterConfig::NoMembership);
        makeHome();
        if (night) chooseNightLook();
        QTest::mouseClick(home->entry(Id::recognition), Qt::LeftButton);
        auto* tab = qobject_cast<KXAIFontRecognitionView*>(home->topmostView());
        ASSERT_TRUE(tab);
        testing_support::timersStartedBeforeFired(0);  // laid out
        QScrollBar* bar = tab->scrollView()->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << "the column is taller than the page";
        const int barLeft = bar->mapTo(home, QPoint()).x();
        QWidget* column = tab->scrollView()->widget();
        EXPECT_EQ(column->height(), 1500);
        EXPECT_EQ(column->mapTo(home, QPoint(column->width(), 0)).x(), barLeft);

        auto* requirements = column->findChild<QLabel*>(QStringLiteral("requirementsLabel"));
        auto* separator = column->findChild<QWidget*>(QStringLiteral("separator"));
        ASSERT_TRUE(requirements && separator);
        EXPECT_EQ(requirements->mapTo(home, QPoint(requirements->width(), 0)).x(), barLeft - 10);
        EXPECT_TRUE(textFits(requirements));
        EXPECT_EQ(tab->topBgView()->mapTo(home, QPoint(tab->topBgView()->width(), 0)).x(), barLeft - 12);
        auto* sizeCaption = column->findChild<QLabel*>(QStringLiteral("sizeCaption"));
        auto* contentCaption = column->findChild<QLabel*>(QStringLiteral("contentCaption"));
        ASSERT_TRUE(sizeCaption && contentCaption);
        EXPECT_TRUE(textFits(sizeCaption));
        EXPECT_TRUE(textFits(contentCaption));

        const QImage shot =
            testing_support::screenshot(home, night ? "recognition-tab-night" : "recognition-tab-day");
        // The separator's line stops 12 before the scroller; white between.
        const int lineY = separator->mapTo(home, QPoint()).y();
        EXPECT_TRUE(pixelIs(shot, {barLeft - 14, lineY}, QColor(239, 241, 246), 4));
        for (int x = barLeft - 11; x < barLeft; ++x)
            EXPECT_TRUE(pixelIs(shot, {x, lineY}, Qt::white, 4)) << x;
        // No ink of the requirements lines in their margin beside the scroller,
        // and some left of it.
        const QRect text(requirements->mapTo(home, QPoint()), requirements->size());
        int margin = 0, inside = 0;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = barLeft - 10; x < barLeft; ++x) margin += qGray(shot.pixel(x, y)) < 200;
            for (int x = text.left(); x <= text.right(); ++x) inside += qGray(shot.pixel(x, y)) < 200;
        }
        EXPECT_EQ(margin, 0);
        EXPECT_GT(inside, 100);
        delete home;
    }
}

}  // namespace
