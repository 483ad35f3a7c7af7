// The new-user guide and the community and questionnaire dialogs: the
// first-start rule, opening and closing over a page, the pictures named by the
// defaults (served by the stand-in over HTTP), the login rule of the community
// dialog, the questionnaire dot, and how they look over a day and a night page.

#include "Home/HomeGuide/KXDiversionGroupView.h"
#include "Home/HomeGuide/KXHomeAlertView.h"
#include "Home/HomeGuide/KXNewHomeUserGuideView.h"
#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Images/KXImages.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace testing_support;

namespace {

// A page with a button, standing for the main window's area.
class Host : public QWidget {
  public:
    // The size is fixed so that the pixel positions checked below are known. The page fills its
    // own background, because the palette colour set by paintTheme() has to show in the
    // screenshots.
    Host() {
        resize(366, 640);
        button = new QPushButton(QStringLiteral("page"), this);
        button->setGeometry(20, 20, 80, 30);
        setAutoFillBackground(true);
    }
    // Reads the theme's colour at the moment of the call, so it has to be called again after each
    // switch between day and night.
    void paintTheme() {
        QPalette p = palette();
        p.setColor(QPalette::Window, KXThemeManager::themeManager().RightBGC());
        setPalette(p);
    }
    QPushButton* button;
};

// The image has no alpha and PNG keeps colours exactly, so a picture that was served, loaded and
// decoded can be compared with the colour it was made from.
QByteArray png(const QColor& colour, QSize size = {200, 200}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Looks at direct children only, so the parts inside an overlay are not counted. With T as QWidget
// the list also holds the page's own button.
template <typename T>
QList<T*> overlaysOf(QWidget* host) {
    return host->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
}

class HomeGuideTest : public ::testing::Test {
  protected:
    // Defaults and the image caches outlive a single test, so both are emptied before the host
    // appears. The host must be exposed before the tests send it mouse moves and take screenshots.
    void SetUp() override {
        for (const QString& key :
             {KXDefaultsKey::install, KXDefaultsKey::bigFontsSet, KXDefaultsKey::qq_group,
              KXDefaultsKey::questionnaire, KXDefaultsKey::questionnaireIcon})
            defaults().remove(key);
        // Both caches have to go: a picture left in either could be shown without a request, and
        // the download count expected by the community dialog test would be wrong.
        ImageLoader::sharedLoader().clearMemoryCache();
        ImageLoader::sharedLoader().clearDiskCache();
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // The theme manager is shared by all tests, and the screenshot test ends with the night look.
    // Passing true brings the day look back.
    void TearDown() override { KXThemeManager::themeManager().setIsNight(true); }

    // A picture of one colour served under name; its address.
    QString servePicture(const QString& name, const QColor& colour) {
        StandinDownload dl;
        dl.data = png(colour);
        dl.contentType = "image/png";
        standin->addDownload(name, dl);
        return standin->downloadUrl(name);
    }

    // Members are destroyed in reverse order, so the host and any overlays still on it go first,
    // while the server is still there.
    ScopedStandin standin;
    Host host;
};

}  // namespace

// Opens two guides without closing the first, then resizes the host. The geometry is compared with
// host.rect() because a child's geometry is given in its parent's coordinates.
TEST_F(HomeGuideTest, EveryOpeningLaysANewGuideOverTheWholeHost) {
    KXNewHomeUserGuideView* guide = KXNewHomeUserGuideView::showOver(&host);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->parentWidget(), &host);
    EXPECT_EQ(guide->geometry(), host.rect());
    EXPECT_TRUE(guide->isVisible());
    // Qt keeps the widget stacking order in the children list, so the last child is the topmost
    // one.
    EXPECT_EQ(host.children().last(), guide);  // above the page

    // The navigation entry opens a new guide every time, following the host's size.
    KXNewHomeUserGuideView* second = KXNewHomeUserGuideView::showOver(&host);
    EXPECT_NE(second, guide);
    host.resize(500, 700);
    EXPECT_EQ(second->geometry(), host.rect());
}

TEST_F(HomeGuideTest, GuideStylesAndAnimatesItsPicture) {
    KXNewHomeUserGuideView* guide = KXNewHomeUserGuideView::showOver(&host);
    // An alpha kept in 8 bits comes back in steps of 1/255, about 0.004: 0.78887 would be stored
    // as 201 and read as 0.78824. The tolerance of 0.005 covers that step.
    EXPECT_NEAR(guide->layerBackgroundColor().alphaF(), 0.788871284965035, 0.005);
    // rgb() leaves the alpha out, so only the colour is compared here.
    EXPECT_EQ(guide->layerBackgroundColor().rgb(), QColor(Qt::black).rgb());
    KXBaseButton* sure = guide->sureBtn();
    EXPECT_EQ(sure->layerBackgroundColor(), QColor(255, 225, 43));
    EXPECT_EQ(sure->layer().cornerRadius, 19);
    EXPECT_EQ(sure->titleColor(), QColor(68, 68, 68));
    EXPECT_EQ(sure->titleFont().pointSizeF(), systemFontOfSize(16).pointSizeF());
    EXPECT_EQ(sure->titleAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    ASSERT_NE(guide->imgV()->movie(), nullptr);
    EXPECT_TRUE(guide->imgV()->movie()->isValid());
    EXPECT_EQ(guide->imgV()->movie()->state(), QMovie::Running);
    // More than one frame means a real animation; a still picture could also load as a valid
    // movie.
    EXPECT_GT(guide->imgV()->movie()->frameCount(), 1);
}

TEST_F(HomeGuideTest, EveryCloseButtonRemovesItsOverlayAndLeavesThePage) {
    // The overlays share no type beyond QWidget here, so each case carries its own way to open one
    // and to find its closing button. The casts hold because button is only given what open of the
    // same case returned.
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> open;
        std::function<QAbstractButton*(QWidget*)> button;
    };
    const Case cases[] = {
        {.name = "guide",
         .open = [](QWidget* h) -> QWidget* { return KXNewHomeUserGuideView::showOver(h); },
         .button = [](QWidget* w) -> QAbstractButton* {
             return static_cast<KXNewHomeUserGuideView*>(w)->sureBtn();
         }},
        {.name = "group sure",
         .open = [](QWidget* h) -> QWidget* { return KXDiversionGroupView::showOver(h); },
         .button = [](QWidget* w) -> QAbstractButton* {
             return static_cast<KXDiversionGroupView*>(w)->sureBtnView();
         }},
        {.name = "group cancel",
         .open = [](QWidget* h) -> QWidget* { return KXDiversionGroupView::showOver(h); },
         .button = [](QWidget* w) -> QAbstractButton* {
             return static_cast<KXDiversionGroupView*>(w)->cancelBtnView();
         }},
        {.name = "questionnaire",
         .open = [](QWidget* h) -> QWidget* { return KXHomeAlertView::showOver(h); },
         .button = [](QWidget* w) -> QAbstractButton* {
             return static_cast<KXHomeAlertView*>(w)->cancelBtn();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This list is not empty, as it holds the page's button. Comparing with it after the close
        // shows both that the overlay has left and that nothing else on the page went with it.
        const QList<QWidget*> before = overlaysOf<QWidget>(&host);
        QPointer<QWidget> overlay = c.open(&host);
        ASSERT_TRUE(overlay);
        // The veil keeps clicks from the page under it.
        int pageClicks = 0;
        auto link = QObject::connect(host.button, &QPushButton::clicked, [&] { ++pageClicks; });
        QTest::mouseClick(overlay, Qt::LeftButton, {}, host.button->geometry().center());
        EXPECT_EQ(pageClicks, 0);
        // The slot holds a reference to pageClicks, which ends with this turn of the loop, while
        // the button lives on into the next case.
        QObject::disconnect(link);

        QAbstractButton* close = c.button(overlay);
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        EXPECT_EQ(overlaysOf<QWidget>(&host), before);  // gone from the page at once
        EXPECT_TRUE(waitUntil([&] {
            // The overlay leaves its parent first and is destroyed later. Running ordinary events
            // need not carry out a deferred delete, so those events are sent explicitly; the
            // QPointer turns null once the object is really destroyed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return overlay.isNull();
        }));
        EXPECT_TRUE(host.button->isVisible());
    }
}

TEST_F(HomeGuideTest, HoveringTheGuideButtonReachesItButNotThePageUnderTheVeil) {
    KXNewHomeUserGuideView* guide = KXNewHomeUserGuideView::showOver(&host);
    // Counts Enter events and returns false, so the watched button still handles them itself. A
    // watcher that goes out of scope is dropped from the filter list by Qt.
    struct Watcher : QObject {
        int enters = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Enter) ++enters;
            return false;
        }
    } pageWatcher, buttonWatcher;
    host.button->installEventFilter(&pageWatcher);
    guide->sureBtn()->installEventFilter(&buttonWatcher);

    // The pointer passes over the page's button first and the guide's button second. Once the
    // second Enter has arrived, one caused by the first move would have been counted too, so the
    // zero checked at the end means something.
    QTest::mouseMove(&host, host.button->geometry().center());
    QTest::mouseMove(&host, guide->sureBtn()->geometry().center());
    EXPECT_TRUE(waitUntil([&] { return buttonWatcher.enters > 0; }, 2000));
    EXPECT_EQ(guide->sureBtn()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(pageWatcher.enters, 0);
}

TEST_F(HomeGuideTest, CommunityDialogShowsTheServedQrPicture) {
    defaults().setValue(KXDefaultsKey::qq_group, servePicture("qq.png", QColor(20, 160, 90)));
    KXDiversionGroupView* dialog = KXDiversionGroupView::showOver(&host);
    KXRoundedImageView* qr = dialog->QQERCodeImgView();
    // Waiting for a picture that is merely not null would not do, since the built-in placeholder
    // satisfies that as well. The colour of a pixel tells the served picture from it.
    ASSERT_TRUE(waitUntil([&] {
        return !qr->pixmap().isNull() && qr->pixmap().toImage().pixelColor(5, 5) == QColor(20, 160, 90);
    }));
    EXPECT_EQ(standin->downloadCount("qq.png"), 1);
    const QImage shot = screenshot(&host, "KXDiversionGroupView-picture");
    // mapTo() turns the view's own coordinates into the host's, which are those of the screenshot,
    // however deeply the view is nested.
    const QPoint qrCentre = qr->mapTo(&host, qr->rect().center());
    EXPECT_TRUE(pixelIs(shot, qrCentre, QColor(20, 160, 90)));
}

// Covers three ways to have no picture: an empty address, a name the server was never given, and a
// scheme other than HTTP. In each of them the dialog must end with exactly the placeholder's
// pixels.
TEST_F(HomeGuideTest, CommunityDialogFallsBackToTheBuiltInPicture) {
    const QImage placeholder = KXImages::pixmap(KXDiversionGroupView::kPlaceholderImage).toImage();
    const struct {
        const char* name;
        QString address;
    } cases[] = {
        {.name = "no address", .address = QString()},
        {.name = "missing picture", .address = standin->downloadUrl("absent.png")},
        {.name = "not a picture address", .address = QStringLiteral("ftp://example.invalid/qq.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setValue(KXDefaultsKey::qq_group, c.address);
        KXDiversionGroupView* dialog = KXDiversionGroupView::showOver(&host);
        // A failing load keeps the placeholder: the load has ended.
        ASSERT_TRUE(waitUntil([] { return ImageLoader::sharedLoader().loadsInFlight() == 0; }));
        poolWorkDone();
        ASSERT_FALSE(dialog->QQERCodeImgView()->pixmap().isNull());
        EXPECT_EQ(dialog->QQERCodeImgView()->pixmap().toImage(), placeholder);
        // Here cancelBtn() is the action and cancelBtnView() gives the button, whereas cancelBtn()
        // of KXHomeAlertView gives the button. Closing the dialog keeps the cases from piling up
        // on the host.
        dialog->cancelBtn();
    }
}

TEST_F(HomeGuideTest, QuestionnaireShowsItsPictureWithRoundedCorners) {
    defaults().setValue(KXDefaultsKey::questionnaire, servePicture("q.png", QColor(40, 90, 200)));
    KXHomeAlertView* dialog = KXHomeAlertView::showOver(&host);
    KXRoundedImageView* picture = dialog->bgImgView();
    // This view has no placeholder, as the empty case below shows, so a picture that is not null
    // is already the served one.
    ASSERT_TRUE(waitUntil([&] { return !picture->pixmap().isNull(); }));
    EXPECT_EQ(picture->cornerRadius(), 5);
    const QImage shot = screenshot(&host, "KXHomeAlertView-picture");
    // With a radius of 5 the corner's arc is centred at (5, 5). The point (0, 0) lies about 7 away
    // from it and is cut off, while (20, 20) is well inside the picture.
    const QPoint topLeft = picture->mapTo(&host, QPoint(0, 0));
    EXPECT_TRUE(pixelIs(shot, topLeft + QPoint(20, 20), QColor(40, 90, 200)));
    // The very corner is cut: the veil over the page shows there.
    EXPECT_FALSE(pixelIs(shot, topLeft, QColor(40, 90, 200), 30));

    // Without a questionnaire the picture view keeps its own look.
    defaults().setValue(KXDefaultsKey::questionnaire, QString());
    KXHomeAlertView* empty = KXHomeAlertView::showOver(&host);
    ASSERT_TRUE(waitUntil([] { return ImageLoader::sharedLoader().loadsInFlight() == 0; }));
    poolWorkDone();  // a picture asked for would have come
    EXPECT_TRUE(empty->bgImgView()->pixmap().isNull());
    // The rounding comes with the picture: without one the radius stays 0 instead of 5.
    EXPECT_EQ(empty->bgImgView()->cornerRadius(), 0);
}

TEST_F(HomeGuideTest, CommunityDialogFollowsOnlyANewUsersFirstLogin) {
    const QVariantMap first{{"is_first", 1}};
    const QVariantMap firstText{{"is_first", "1"}};
    const QVariantMap notFirst{{"is_first", 0}};
    // Builds the trial map, in which the entry's name repeats its key. An invalid QVariant leaves
    // the day out altogether, which is not the same as day 0.
    auto trial = [](const QVariant& day) {
        QVariantMap entry{{"name", "nav_memer_trial"}};
        if (day.isValid()) entry.insert("day", day);
        return QVariantMap{{"nav_memer_trial", entry}};
    };
    // The dialog is due only when the day is present and 0 and is_first is 1, each as a number or
    // as text. A missing day must not pass as 0, although an empty QVariant converts to 0.
    const struct {
        const char* name;
        QVariantMap trial, login;
        bool shown;
    } cases[] = {
        {.name = "first login, day 0", .trial = trial(0), .login = first, .shown = true},
        {.name = "day as text", .trial = trial("0"), .login = firstText, .shown = true},
        {.name = "day 3", .trial = trial(3), .login = first, .shown = false},
        {.name = "no day", .trial = trial(QVariant()), .login = first, .shown = false},
        {.name = "no trial entry", .trial = {}, .login = first, .shown = false},
        {.name = "not the first login", .trial = trial(0), .login = notFirst, .shown = false},
        {.name = "no is_first", .trial = trial(0), .login = {}, .shown = false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXDiversionGroupView::shouldShowAfterLogin(c.trial, c.login), c.shown) << c.name;
}

TEST_F(HomeGuideTest, ScreenshotsOverDayAndNightPages) {
    defaults().setValue(KXDefaultsKey::qq_group, servePicture("qq-shot.png", QColor(20, 160, 90)));
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        // Must follow setIsNight(), or the page would keep the colour of the look before.
        host.paintTheme();
        const QColor page = KXThemeManager::themeManager().RightBGC();
        const QString look = day ? "day" : "night";

        KXNewHomeUserGuideView* guide = KXNewHomeUserGuideView::showOver(&host);
        spin(50);
        QImage shot = screenshot(&host, "KXNewHomeUserGuideView-" + look);
        // The veil darkens the page to about a fifth of its brightness.
        const double a = 0.788871284965035;
        // A black veil leaves 1 - a of each channel: 255 * 0.2111 is 53.8, cut to 53. The
        // tolerance of 6 below takes up such rounding.
        const QColor veiled(int(page.red() * (1 - a)), int(page.green() * (1 - a)),
                            int(page.blue() * (1 - a)));
        EXPECT_TRUE(pixelIs(shot, QPoint(5, host.height() - 5), veiled, 6));
        // The button's corner radius is 19, so at x = 19 the straight top edge begins and a point
        // 4 below it lies in the plain fill.
        EXPECT_TRUE(
            pixelIs(shot, guide->sureBtn()->geometry().topLeft() + QPoint(19, 4), QColor(255, 225, 43), 6));
        // The guide has to go before the next dialog opens, otherwise two veils would darken the
        // page and the lighter shade expected below would not match.
        guide->sureBtnClick();

        KXDiversionGroupView* group = KXDiversionGroupView::showOver(&host);
        ASSERT_TRUE(waitUntil([&] { return !group->QQERCodeImgView()->pixmap().isNull(); }));
        spin(50);
        shot = screenshot(&host, "KXDiversionGroupView-" + look);
        // This veil is weaker: it leaves 0.8 of each channel, so 255 becomes 204.
        const QColor lightVeil(int(page.red() * 0.8), int(page.green() * 0.8), int(page.blue() * 0.8));
        EXPECT_TRUE(pixelIs(shot, QPoint(5, host.height() - 5), lightVeil, 6));
        const QRect panel = group->centerBgView()->geometry();
        EXPECT_TRUE(pixelIs(shot, panel.topLeft() + QPoint(10, 90), Qt::white));
        const QWidget* sure = group->sureBtnView();
        EXPECT_TRUE(pixelIs(shot, sure->mapTo(&host, QPoint(14, 4)), QColor(251, 89, 46), 6));
        // Closes the dialog so that the night pass starts from the bare page.
        group->sureBtn();
    }
}
