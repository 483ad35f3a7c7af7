// The followed collections page as the user reaches it from the navigation of
// the main window, with the program's own pages installed: how its discover
// link and its header look.

#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/MyCollections/KXMyfocusSetView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestScreenshot.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTest>

namespace {

namespace Id = KXHomePageIdentifier;

// Wraps the rows under the "follow" key and leaves the rest of the reply at its defaults. An empty
// list is therefore an ordinary answer with nothing followed, not a refusal.
StandinReply followedAnswer(const QVariantList& rows) {
    StandinReply r;
    r.data = QVariantMap{{"follow", rows}};
    return r;
}

class FollowedPageInProgram : public HomePagesTest {
  protected:
    // The page from its navigation entry, once the followed list has been answered.
    KXMyfocusSetView* openFollowed() {
        QTest::mouseClick(home->entry(Id::myFocus), Qt::LeftButton);
        auto* page = qobject_cast<KXMyfocusSetView*>(home->topmostView());
        EXPECT_TRUE(page);
        // A function that returns a value can't use ASSERT_TRUE, so a failed cast is recorded
        // above and null is returned. Callers have to assert on the result before using it.
        if (!page) return nullptr;
        EXPECT_TRUE(waitUntil([this] { return !standin->requests("getMyCollect").isEmpty(); }));
        testing_support::standinAnswersHandled(standin.server(), "getMyCollect");
        return page;
    }
};

TEST_F(FollowedPageInProgram, NothingFollowedOffersAnUnderlinedDiscoverLinkByDayAndByNight) {
    signIn(KXUserCenterConfig::NoMembership);
    // The page is opened once per theme, so the scripted answer has to outlast a single request.
    standin->scriptAnswer("getMyCollect", followedAnswer({}), StandinServer::Times::Always);
    makeHome();
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        KXMyfocusSetView* page = openFollowed();
        ASSERT_TRUE(page);
        // The hidden table is the sign that the empty answer has been applied, so the link is
        // examined after that and not while the page is still loading.
        ASSERT_TRUE(waitUntil([page] { return page->tableview()->isHidden(); }));
        KXBaseButton* link = page->toFoundBtn();
        ASSERT_TRUE(link->isVisible());
        EXPECT_EQ(link->title(), "去发现");
        EXPECT_TRUE(link->titleFont().underline());
        EXPECT_EQ(link->titleColor(), QColor(84, 135, 250));
        // A colour that was never set and a fully transparent one both count as having no fill.
        EXPECT_FALSE(link->layerBackgroundColor().isValid() && link->layerBackgroundColor().alpha() > 0)
            << "no fill";

        // Drawn: the words and their underline in the link's blue, on the page's own white.
        const QImage shot =
            testing_support::screenshot(page, QStringLiteral("followed-empty-%1").arg(day ? "day" : "night"));
        const QFontMetrics metrics(link->titleFont());
        // The title is taken to be centred: with a link 100 wide and a title 42 wide, textLeft is
        // 29 and the scans below cover x from 29 to 70.
        const int textLeft = (link->width() - metrics.horizontalAdvance(link->title())) / 2;
        const QPoint corner = link->mapTo(page, QPoint(0, 0));
        EXPECT_TRUE(pixelIs(shot, corner + QPoint(2, 2), Qt::white, 4)) << "no button face";
        int blue = 0;
        for (int y = 0; y < link->height(); ++y)
            for (int x = textLeft; x < link->width() - textLeft; ++x)
                if (pixelIs(shot, corner + QPoint(x, y), QColor(84, 135, 250), 30)) ++blue;
        EXPECT_GT(blue, metrics.horizontalAdvance(link->title()) - 4) << "at least the underline's length";
        // The line under the words runs the whole row of the text.
        int underlineRun = 0;
        // Scans the lower half alone, where the underline lies. Each row's blue pixels are
        // counted, and the fullest row is kept. A row crossing just the strokes of the characters
        // has gaps, so a count close to the text's width points to the line.
        for (int y = link->height() / 2; y < link->height(); ++y) {
            int run = 0;
            for (int x = textLeft; x < link->width() - textLeft; ++x)
                run += pixelIs(shot, corner + QPoint(x, y), QColor(84, 135, 250), 40) ? 1 : 0;
            underlineRun = std::max(underlineRun, run);
        }
        EXPECT_GE(underlineRun, metrics.horizontalAdvance(link->title()) - 3);
        testing_support::grabToPng(home,
                                   QStringLiteral("followed-empty-window-%1").arg(day ? "day" : "night"));
    }
    // The theme manager is shared by the whole process and the loop leaves it on night, so the day
    // look is put back for later tests.
    KXThemeManager::themeManager().setIsNight(true);
}

TEST_F(FollowedPageInProgram, TheHeadersDiscoverButtonTakesItsOwnBlue) {
    signIn(KXUserCenterConfig::NoMembership);
    standin->scriptAnswer(
        "getMyCollect",
        followedAnswer({QVariantMap{
            {"id", 1}, {"collect_name", QStringLiteral("海报标题字")}, {"fonts", QVariantList{}}}}),
        StandinServer::Times::Always);
    makeHome();
    KXMyfocusSetView* page = openFollowed();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([page] { return page->groupDataA().size() == 1; }));
    EXPECT_TRUE(page->headView()->isVisible());
    // This blue differs from the (84, 135, 250) of the empty page's link: the two buttons are
    // coloured separately.
    EXPECT_EQ(page->toFoundBtn2()->titleColor(), QColor(59, 118, 255));
    testing_support::grabToPng(home, QStringLiteral("followed-one-collection"));
}

}  // namespace
