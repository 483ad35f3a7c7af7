// The shared loading overlay's show/dismiss state machine, its back button and
// theme, and the network-error view, with screenshots in day and night.

#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Loading/KXNetErrorView.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

// The overlay is shared by all these tests. They leave it without a parent at their end, since a
// show while it is attached elsewhere is ignored and would upset the next test. It is looked up
// again on each use instead of being held, because it can be destroyed along with its page.
KXScreenLoadingView& overlay() {
    return KXScreenLoadingView::sharedLoading();
}

// Takes the overlay through attached, removal pending and detached in one run. The steps build on
// the state left by the one before, so their order matters.
TEST(KXScreenLoadingViewTest, ShowDismissAndAShowBeforeTheRemovalKeepsIt) {
    QWidget page, other;
    page.resize(600, 500);
    other.resize(300, 300);

    KXScreenLoadingView::showLoadingWithView(&page);
    ASSERT_EQ(overlay().parentWidget(), &page);
    // The overlay covers the whole page, in the page's own coordinates. Neither page is shown, as
    // geometry and parent can be checked without that.
    EXPECT_EQ(overlay().geometry(), page.rect());
    EXPECT_FALSE(overlay().isHaveBackBtn());
    EXPECT_EQ(overlay().textLabel()->text(), "全力加载中，请耐心等待");

    // Shown elsewhere while attached: nothing happens.
    KXScreenLoadingView::showLoadingWithView(&other);
    EXPECT_EQ(overlay().parentWidget(), &page);

    // A dismiss removes it 0.1 s later.
    KXScreenLoadingView::dissmissLoading();
    // Still attached right after the dismissal: the removal runs from a timer, and until it fires
    // another show can call it off.
    EXPECT_EQ(overlay().parentWidget(), &page);
    ASSERT_TRUE(waitUntil([] { return overlay().parentWidget() == nullptr; }));

    // A show right after a dismiss wins over the pending removal.
    KXScreenLoadingView::showLoadingWithView(&page);
    KXScreenLoadingView::dissmissLoading();
    KXScreenLoadingView::showLoadingWithView(&page);
    testing_support::timersStartedBeforeFired(300);  // past the removal's 0.1 s
    EXPECT_EQ(overlay().parentWidget(), &page);
    // The flag has to drop along with the removal itself, or a later check would take the overlay
    // for one about to go.
    EXPECT_FALSE(overlay().isRemovalPending());

    // ... also when it is asked for another view.
    KXScreenLoadingView::dissmissLoading();
    // Unlike the show for another view further up, this one isn't ignored. A pending removal frees
    // the overlay to move, so it ends up on the new view with that view's size.
    KXScreenLoadingView::showLoadingWithView(&other);
    testing_support::timersStartedBeforeFired(300);
    EXPECT_EQ(overlay().parentWidget(), &other);
    EXPECT_EQ(overlay().geometry(), other.rect());

    KXScreenLoadingView::dissmissLoading();
    ASSERT_TRUE(waitUntil([] { return overlay().parentWidget() == nullptr; }));
    KXScreenLoadingView::dissmissLoading();  // not attached: ignored
    EXPECT_FALSE(overlay().isRemovalPending());
}

TEST(KXScreenLoadingViewTest, TheBackButtonIsOnlyThereWhenAskedForAndClosesThePage) {
    QWidget host;
    host.resize(600, 500);
    host.show();
    // Allocated with new because the back button is expected to get the page deleted; the host
    // would own it otherwise.
    auto* page = new QWidget(&host);
    page->resize(600, 500);
    // Turns null when the page is destroyed, so the final check never touches freed memory.
    QPointer<QWidget> guard(page);

    KXScreenLoadingView::showWithBackBtnLoadingWithView(page);
    ASSERT_TRUE(overlay().isHaveBackBtn());
    ASSERT_NE(overlay().backHomeBtn(), nullptr);
    // The button is 24 pixels square and 12 from the top and right edges: 600 - 12 - 24 puts its
    // left side at 564.
    EXPECT_EQ(overlay().backHomeBtn()->geometry(), QRect(600 - 12 - 24, 12, 24, 24));
    // The overlay keeps hold of the page it covers, which is the one the button closes.
    EXPECT_EQ(overlay().superBaseView(), page);
    KXScreenLoadingView::dissmissLoading();
    ASSERT_TRUE(waitUntil([] { return overlay().parentWidget() == nullptr; }));

    // The same overlay is used again on the same page, so a plain show must take away the button
    // left by the show before it.
    KXScreenLoadingView::showLoadingWithView(page);
    EXPECT_FALSE(overlay().isHaveBackBtn());
    EXPECT_EQ(overlay().backHomeBtn(), nullptr);
    KXScreenLoadingView::dissmissLoading();
    ASSERT_TRUE(waitUntil([] { return overlay().parentWidget() == nullptr; }));

    KXScreenLoadingView::showWithBackBtnLoadingWithView(page);
    QTest::mouseClick(overlay().backHomeBtn(), Qt::LeftButton);
    // The button detaches the overlay at once, without the delay of an ordinary dismissal, so
    // there is no wait here.
    EXPECT_EQ(overlay().parentWidget(), nullptr);
    // Deferred deletions normally wait for the event loop, so they are delivered by hand before
    // the guard is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the covered page is closed";
}

TEST(KXScreenLoadingViewTest, APageDestroyedUnderTheOverlayLeavesAUsableOverlay) {
    auto* page = new QWidget;
    page->resize(400, 400);
    KXScreenLoadingView::showLoadingWithView(page);
    // The overlay is a child of the page at this point, and Qt deletes children with their parent.
    // No dismissal comes first, so the next show has to end up with a live overlay by itself.
    delete page;
    QWidget next;
    next.resize(400, 400);
    KXScreenLoadingView::showLoadingWithView(&next);
    EXPECT_EQ(overlay().parentWidget(), &next);
    KXScreenLoadingView::dissmissLoading();
    ASSERT_TRUE(waitUntil([] { return overlay().parentWidget() == nullptr; }));
}

// The layout, the spins and the theme colour, drawn day and night.
TEST(KXScreenLoadingViewTest, ScreenshotsDayAndNight) {
    KXThemeManager& theme = KXThemeManager::themeManager();
    const struct {
        const char* name;
        bool dayFlag;  // setIsNight(true) selects the day look
    } looks[] = {{.name = "day", .dayFlag = true}, {.name = "night", .dayFlag = false}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        theme.setIsNight(look.dayFlag);
        QWidget page;
        page.resize(560, 620);
        page.show();
        KXScreenLoadingView::showWithBackBtnLoadingWithView(&page);
        // Centred across the page: (560 - 52) / 2 = 254 from the left.
        EXPECT_EQ(overlay().loadingIMg1()->geometry(), QRect((560 - 52) / 2, 260, 52, 52));
        // Both centres are compared as QRect rounds them. The outer image spans 254 to 305, which
        // gives 279, and the 41-pixel one inside must give the same.
        EXPECT_EQ(overlay().loadingIMg2()->geometry().center(), overlay().loadingIMg1()->geometry().center());
        EXPECT_EQ(overlay().loadingIMg2()->size(), QSize(41, 41));
        EXPECT_EQ(overlay().textLabel()->geometry().top(), 260 + 52 + 20);
        EXPECT_TRUE(overlay().loadingIMg1()->isSpinning());
        testing_support::spin(120);
        const QImage shot(
            testing_support::grabToPng(&page, QStringLiteral("KXScreenLoadingView-%1").arg(look.name)));
        ASSERT_FALSE(shot.isNull());
        // The grab can be larger than the page on a scaled screen. A width of 1120 gives a factor
        // of 2, so the point (20, 500) is read at (40, 1000).
        const qreal s = shot.width() / 560.0;
        // A point low on the left, clear of the spinning images and the text, where only the
        // background shows.
        EXPECT_EQ(QColor(shot.pixel(int(20 * s), int(500 * s))).rgb(), theme.RightBGC().rgb());
        KXScreenLoadingView::dissmissLoading();
        ASSERT_TRUE(waitUntil([] { return overlay().parentWidget() == nullptr; }));
    }
    // The theme manager is shared too, so the day look is put back for the tests that follow.
    theme.setIsNight(true);
}

// A spinner at rest shows its image turned by where its runs ended.
TEST(KXSpinningImageViewTest, RestsShowingTheImageTurnedByItsRuns) {
    QPixmap image(40, 40);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed on, since a pixmap
        // shouldn't be copied while it is being painted.
        QPainter p(&image);
        p.fillRect(0, 0, 20, 20, Qt::red);  // the top left quarter only
    }
    // The image turns about its centre (20, 20), so a quarter turn takes the red centre from (10,
    // 10) to (30, 10) and a half turn to (30, 30). The full turn must bring it back to its start.
    const struct {
        double radians;
        QPoint redAt;  // the quarter's centre once turned, clockwise on screen
    } cases[] = {{M_PI / 2, {30, 10}}, {M_PI, {30, 30}}, {3 * M_PI / 2, {10, 30}}, {2 * M_PI, {10, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radians);
        QWidget page;
        page.resize(60, 60);
        page.setStyleSheet(QStringLiteral("background: white;"));
        auto* spinner = new KXSpinningImageView(&page);
        spinner->setGeometry(0, 0, 40, 40);
        spinner->setImage(image);
        page.show();
        spinner->startSpin(c.radians, 10, 1);
        ASSERT_TRUE(waitUntil([&] { return !spinner->isSpinning(); }));
        // Reads the centres of the four quarters and wants red at the given one and at none of the
        // others, so a picture drawn twice or smeared fails as well.
        const auto redOnlyAt = [&](QPoint at) {
            const QImage shot = spinner->grab().toImage();
            const qreal s = shot.width() / 40.0;
            for (const QPoint quarter : {QPoint(10, 10), QPoint(30, 10), QPoint(30, 30), QPoint(10, 30)})
                if ((QColor(shot.pixel(int(quarter.x() * s), int(quarter.y() * s))) == QColor(Qt::red)) !=
                    (quarter == at))
                    return false;
            return true;
        };
        // Polled, because the picture at rest may be painted a little after isSpinning() turns
        // false.
        EXPECT_TRUE(waitUntil([&] { return redOnlyAt(c.redAt); }));
    }
}

class RetryCounter : public KXNetErrorViewDelegate {
  public:
    void KXNetErrorViewRetryBtnClick() override { ++clicks; }
    int clicks = 0;
};

TEST(KXNetErrorViewTest, RetryTellsTheDelegateAndTheLinkPartIsBlue) {
    KXNetErrorView view;
    view.resize(560, 500);
    // The button must work with no delegate set, so the null case comes before one is attached.
    view.retryBtnClick();  // no delegate: nothing
    RetryCounter counter;
    view.setDelegate(&counter);
    QTest::mouseClick(view.reTryBtn(), Qt::LeftButton);
    EXPECT_EQ(counter.clicks, 1);

    const QString rich = KXNetErrorView::attributedRetryTitle(KXNetErrorView::retryTitle);
    // The text between the tags is matched from the end of the style to the next tag, so exactly
    // these four characters must form the link part.
    EXPECT_TRUE(rich.contains("rgb(48,104,255); text-decoration: underline\">点击重试<"));
    // Shorter than 12 characters: all grey.
    EXPECT_FALSE(KXNetErrorView::attributedRetryTitle("网络连接失败，请重试").contains("underline"));

    KXThemeManager& theme = KXThemeManager::themeManager();
    for (const bool day : {true, false}) {
        theme.setIsNight(day);
        // A new view is made for each look, after the theme is set. A theme change while a view is
        // open isn't covered here.
        KXNetErrorView shown;
        shown.resize(560, 500);
        shown.show();
        const QImage shot(
            testing_support::grabToPng(&shown, day ? "KXNetErrorView-day" : "KXNetErrorView-night"));
        const qreal s = shot.width() / 560.0;
        EXPECT_EQ(QColor(shot.pixel(int(10 * s), int(10 * s))).rgb(), theme.RightBGC().rgb());
    }
    theme.setIsNight(true);
}

}  // namespace
