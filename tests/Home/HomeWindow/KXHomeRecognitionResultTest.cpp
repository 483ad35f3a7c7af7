// The recognition result page in the main window as the program composes it:
// the recognition entry opened by the user, the result handed to the tab page
// as the recognition window hands it over, and where the page's controls lie.

#include "Home/Recognition/KXAIFontMatchView.h"
#include "Home/Recognition/KXAIFontRecognitionView.h"
#include "HomeWindowTestSupport.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "support/TestScreenshot.h"

#include <QLabel>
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
        testing_support::spin(100);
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

}  // namespace
