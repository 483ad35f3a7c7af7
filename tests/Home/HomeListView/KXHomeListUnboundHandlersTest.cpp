// The catalogue list of the running program: its family back button under a
// real pointer, the handlers no control of its layout is bound to (language,
// style, weight and type buttons, sort, size, font finder, the desktop
// notification and the application icon), the sign-in prompt header, and the
// row's bounce and image fitting.

#include "MainWindowListSupport.h"

#include "Home/Filter/KXFilterView.h"
#include "Home/Filter/KXHomeFilterView.h"
#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/progressView.h"
#include "Platform/Notifications/DesktopNotifier.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/HomeList/KXHomePreImageView.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Popover/KXCustomPopoverController.h"
#include "support/OwnSessionBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPainter>
#include <QScopeGuard>

using namespace testing_support;

namespace {

// The notification service of the desktop, on the test session's bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    // One received notification, cut down to what the tests compare. The image stays an invalid
    // QSize (-1, -1) unless Notify could read a well-formed picture from the hints.
    struct Call {
        QString summary;
        QString body;
        QSize image;
    };
    QList<Call> calls;

  public Q_SLOTS:
    // D-Bus matches a call to this slot by its name and its parameter types, so changing a type,
    // even of an unnamed parameter, makes the call miss it.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int) {
        Call call{summary, body, QSize()};
        if (hints.contains(QStringLiteral("image-data"))) {
            // A D-Bus structure inside a variant map arrives as a QDBusArgument and has to be
            // unpacked by hand, field by field, in the order the sender wrote it.
            const QDBusArgument arg = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
            int w = 0, h = 0, stride = 0, bits = 0, channels = 0;
            bool alpha = false;
            QByteArray data;
            arg.beginStructure();
            arg >> w >> h >> stride >> alpha >> bits >> channels >> data;
            arg.endStructure();
            // Only a picture whose byte count fits its header is recorded: 64 x 64 with a stride
            // of 256 needs 256 * 64 = 16384 bytes. Anything else leaves the size invalid, and the
            // size comparison in the test then fails.
            if (data.size() == stride * h && channels == 4 && bits == 8) call.image = QSize(w, h);
        }
        calls.append(call);
        // Taken after the append, so the first notification gets id 1 and the id is never 0.
        return uint(calls.size());
    }
};

class UnboundHandlersTest : public MainWindowListTest {
  protected:
    // Qt keeps sibling widgets in stacking order, so the walk runs backwards from the last child.
    // Hidden widgets and separate windows parented to the list are passed over; null means the
    // list shows no child at all.
    QWidget* topmost() const {
        const QObjectList kids = list->children();
        for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
            auto* w = qobject_cast<QWidget*>(*it);
            if (w && !w->isHidden() && !w->isWindow()) return w;
        }
        return nullptr;
    }
    // The name belongs to a container that is a direct child of the list, and the panel itself is
    // searched for beneath it. A panel covered by another child counts as not open, because only
    // the topmost child is looked at.
    KXFilterView* openPanel() const {
        QWidget* top = topmost();
        return top && top->objectName() == QStringLiteral("KXFilterView") ? top->findChild<KXFilterView*>()
                                                                          : nullptr;
    }
    // The assertion makes this return early, but only from the helper: a calling test goes on
    // after a failure here.
    void toRecentFonts() {
        list->setTabTypeNum(3);
        ASSERT_EQ(list->tabTypeNum(), 3);
    }
};

TEST_F(UnboundHandlersTest, TheFamilyListsBackButtonShowsItsHoverImageUnderThePointer) {
    KXHomeListTableCellView* head = catalogueRow(101);
    ASSERT_TRUE(head && head->hasFamilyControls());
    click(head->familyExpandBtn());
    ASSERT_TRUE(list->isFamilyListShown());
    KXBaseButton* back = list->backButton();
    ASSERT_TRUE(back->isVisible());
    // Pixmaps are compared as images, pixel by pixel, since two pixmaps with the same content need
    // not be the same object.
    auto shows = [back](const QString& name) {
        return back->image().toImage() == KXImages::pixmap(name).toImage();
    };
    EXPECT_TRUE(shows(QStringLiteral("FamilyFontBackButton")));

    QWidget* top = list->window();
    // Resting the pointer in the middle of the list first makes the next move a real entry into
    // the button. The events go to the window, so both points are mapped into its coordinates.
    const QPoint away = list->mapTo(top, QPoint(list->width() / 2, list->height() / 2));
    QTest::mouseMove(top, away);
    QTest::mouseMove(top, back->mapTo(top, back->rect().center()));
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("FamilyFontBackButtonHover")); }));
    grabToPng(top, QStringLiteral("family-back-button-hover"));
    QTest::mouseMove(top, away);
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("FamilyFontBackButton")); }));

    click(back);
    EXPECT_FALSE(list->isFamilyListShown());
}

TEST_F(UnboundHandlersTest, TheLanguageButtonsMoveTheUnderlineSetThePreviewLanguageAndClearTheFilter) {
    // The handlers take the clicked button as an argument, so two loose buttons can stand in for
    // controls the layout does not have.
    KXBaseButton cn, en;
    const QVariantMap chosen{{"字体标签", QVariantList{"11"}}, {"风格", QVariantList{"x"}}};
    // The filter is set both in the global state and in the list, and the marker is checked to be
    // shown, so that the clearing seen after the click is a real change.
    global().setFilterD(chosen);
    list->filterViewTagsClick(chosen);
    ASSERT_TRUE(list->isFilterPointShown());

    list->enBtnClick(&en);
    EXPECT_TRUE(global().isEnLanguage());
    EXPECT_EQ(list->selectLanguageBtn(), &en);
    EXPECT_TRUE(en.selected());
    // The underline takes x 57 to 87 and y 77 to 79 under the English button; for the Chinese one
    // it moves to x 13 to 37 on the same rows.
    EXPECT_EQ(list->targetLine()->geometry(), QRect(57, 77, 31, 3));
    EXPECT_TRUE(global().filterD().isEmpty());
    EXPECT_FALSE(list->isFilterPointShown());

    list->cnBtnClick(&cn);
    EXPECT_FALSE(global().isEnLanguage());
    EXPECT_EQ(list->selectLanguageBtn(), &cn);
    EXPECT_TRUE(cn.selected());
    EXPECT_FALSE(en.selected());
    EXPECT_EQ(list->targetLine()->geometry(), QRect(13, 77, 25, 3));

    // The language in force again: nothing moves.
    global().setEnLanguage(true);
    // The flag was turned to English behind the list's back while cn is still the selected button.
    // A click that acted would set it to false, so its staying true shows that the selected
    // button, not the flag alone, decides whether a click counts.
    list->cnBtnClick(&cn);
    EXPECT_TRUE(global().isEnLanguage());
    EXPECT_EQ(list->targetLine()->geometry(), QRect(13, 77, 25, 3));

    // Away from the catalogue: the main window goes back to it first.
    global().setEnLanguage(false);
    // The flag was put back to false just before, so the English setting found at the end can only
    // come from the click.
    toRecentFonts();
    list->enBtnClick(&en);
    EXPECT_EQ(list->tabTypeNum(), 1);
    EXPECT_TRUE(global().isEnLanguage());
}

TEST_F(UnboundHandlersTest, TheStyleWeightAndTypeButtonsOpenTheirPageOfTheFilterPanel) {
    const struct {
        void (KXHomeListView::*click)();
        unsigned int page;
    } cases[] = {{&KXHomeListView::fontStyleBtnClick, 1},
                 {&KXHomeListView::fontWeightBtnClick, 2},
                 {&KXHomeListView::fontTypeBtnClick, 3}};
    // Called through a local: GCC 12's vptr check (-fsanitize=undefined, -O1)
    // miscompiles a member-pointer call on this fixture's member in this loop.
    KXHomeListView* view = list;
    // The pages are opened one after another without closing any, so each turn also checks that
    // the new panel ends up on top of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        (view->*c.click)();
        KXFilterView* panel = openPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->currentMode(), c.page);
        EXPECT_EQ(topmost()->geometry().top(), 81);
    }
    // One panel at a time: the earlier ones went with each opening.
    int shown = 0;
    // Only direct children are searched, and hidden containers are not counted, so a closed panel
    // that still exists as an object does not spoil the count.
    for (QWidget* w :
         list->findChildren<QWidget*>(QStringLiteral("KXFilterView"), Qt::FindDirectChildrenOnly))
        shown += w->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 1);

    toRecentFonts();
    list->fontStyleBtnClick();
    EXPECT_EQ(list->tabTypeNum(), 1);
    ASSERT_TRUE(openPanel());
    EXPECT_EQ(openPanel()->currentMode(), 1u);
}

TEST_F(UnboundHandlersTest, AllTagsClearsTheTagTheLanguageAndTheFilterAndShowsTheCatalogue) {
    const KXCloudFonts::Shared kept = KXCloudFonts::get();
    // More than ten rows are required so that the comparisons of ids below cannot pass on an empty
    // or tiny catalogue.
    ASSERT_TRUE(kept && kept->size() > 10);
    const QList<int> catalogue = firstIds(*kept);
    list->fontStyleBtnClick();
    ASSERT_TRUE(openPanel());
    // Each value the handler has to reset is first moved off its default; otherwise the checks
    // after the click would hold even if it did nothing.
    global().setTagfFilterStr(QStringLiteral("11"));
    global().setEnLanguage(true);
    global().setFilterD({{"字体标签", QVariantList{"11"}}});
    UserDefaults::standard().setValue(KXDefaultsKey::sortingSelected, QStringLiteral("热度排序"));
    // With the rows emptied, whatever the list shows after the click was put there by the handler.
    list->setDataArray({});

    list->allTagsBtnClick();
    EXPECT_FALSE(openPanel());
    EXPECT_TRUE(global().TagfFilterStr().isEmpty());
    EXPECT_FALSE(global().isEnLanguage());
    EXPECT_TRUE(global().filterD().isEmpty());
    // The default order, with the kept catalogue shown at once; the fresh read
    // that follows leaves the same rows.
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::sortingSelected), QStringLiteral("默认排序"));
    // Nothing is waited for between the click and this line, so the rows must have been filled
    // within the call itself. The check is repeated once the reads asked for have been answered.
    EXPECT_EQ(firstIds(list->dataArray()), catalogue);
    catalogueReadsAskedSoFarAnswered();
    EXPECT_EQ(firstIds(list->dataArray()), catalogue);
}

TEST_F(UnboundHandlersTest, TheFontFinderPageOpensOnceOverTheCatalogueWithTheListAsItsOwner) {
    // The second group holds one entry, so the comparison with the page's data covers nested
    // content and not just an empty list.
    const QVariantList groups{QVariantList{}, QVariantList{QVariantMap{{"风格", QVariantList{}}}}};
    list->setFilterDataArray(groups);
    toRecentFonts();
    list->filterClick();
    EXPECT_EQ(list->tabTypeNum(), 1);
    auto* page = qobject_cast<KXHomeFilterView*>(topmost());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->dataArray(), groups);
    EXPECT_EQ(page->delegate(), static_cast<KXHomeFilterViewDelegate*>(list));
    // The page fills the list below its top 80 pixels: in a list 600 high it would start at y 80
    // and be 520 high.
    EXPECT_EQ(page->geometry(), QRect(0, 80, list->width(), list->height() - 80));

    // A second click with the page already open must not stack another one on it.
    list->filterClick();
    EXPECT_EQ(list->findChildren<KXHomeFilterView*>().size(), 1);

    // Its choices reach the list's rows.
    ASSERT_TRUE(waitUntil([&] { return list->dataArray().size() > 10; }));
    // The full row count is taken only after the rows have loaded, because the filtered count is
    // measured against it.
    const size_t all = list->dataArray().size();
    // The choice goes through the page's delegate pointer, the path the page itself has to the
    // list.
    page->delegate()->filterViewTagsClick({{"字体标签", QVariantList{"12"}}});
    // Fewer rows alone would also be true of a list just emptied for reloading, so at least one
    // row must remain.
    EXPECT_TRUE(waitUntil([&] { return !list->dataArray().empty() && list->dataArray().size() < all; }));

    // Another kind closes it.
    toRecentFonts();
    EXPECT_FALSE(qobject_cast<KXHomeFilterView*>(topmost()));
    EXPECT_TRUE(list->findChildren<KXHomeFilterView*>().isEmpty());
}

TEST_F(UnboundHandlersTest, TheSortPopoverOpensOnTheCatalogueOnlyAndItsChoiceIsStored) {
    // A stored order other than the default shows that the popover takes its selected title from
    // the settings.
    UserDefaults::standard().setValue(KXDefaultsKey::sortingSelected, QStringLiteral("热度排序"));
    list->sortingClick();
    auto* sorting = list->findChild<KXCustomPopoverController*>();
    ASSERT_TRUE(sorting && sorting->popover());
    EXPECT_TRUE(sorting->popover()->isVisible());
    EXPECT_EQ(KXCustomPopoverController::selectedTitle(), QStringLiteral("热度排序"));
    EXPECT_EQ(sorting->delegate(), static_cast<KXCustomPopoverControllerDelegate*>(list));
    // Index 1 is the alphabetical order. Choosing it both stores the title and closes the popover;
    // the controller may go a little later, which is why its absence is waited for.
    sorting->tableViewAction(1);
    EXPECT_EQ(UserDefaults::standard().string(KXDefaultsKey::sortingSelected), QStringLiteral("字母排序"));
    EXPECT_TRUE(waitUntil([&] { return !list->findChild<KXCustomPopoverController*>(); }));

    // Elsewhere it only goes back to the catalogue.
    toRecentFonts();
    list->sortingClick();
    EXPECT_EQ(list->tabTypeNum(), 1);
    EXPECT_FALSE(list->findChild<KXCustomPopoverController*>());
}

TEST_F(UnboundHandlersTest, TheSizeButtonsControllerIsMadeForTheListWithoutShowingIt) {
    // The key is the process's: a click of an earlier run in this process may have set it.
    list->imgSizeClick();
    // The second click must reuse the first controller, as the count of one below checks.
    list->imgSizeClick();
    EXPECT_EQ(KXHomeListView::sliderKey(), QStringLiteral("imgsize"));
    ASSERT_TRUE(list->sliderPopover());
    EXPECT_EQ(list->findChildren<KXCustomSliderPopoverController*>().size(), 1);
    EXPECT_EQ(list->sliderPopover()->delegate(), static_cast<KXCustomSliderPopoverControllerDelegate*>(list));
    // Either state passes: no popover made yet, or one made but not visible.
    EXPECT_FALSE(list->sliderPopover()->popover() && list->sliderPopover()->popover()->isVisible());
}

TEST_F(UnboundHandlersTest, TheApplicationIconFollowsTheApplicationFontsAreSetIn) {
    const struct {
        int app;
        const char* image;
    } cases[] = {{0, "icon_word_online"},
                 {1, "icon_powerpoint_online"},
                 {2, "icon_photoshop_online"},
                 {3, "icon_illustrator_online"},
                 {4, "icon_indesign_online"},
                 {5, "icon_sketch_online"},
                 {6, "selfLogo"},
                 {-1, "selfLogo"}};
    // Numbers outside 0 to 5, tried here with 6 and -1, fall back to the program's own icon.
    // Looking each name up in the image set as well catches a name that is mapped correctly but
    // has no picture.
    for (const auto& c : cases) {
        EXPECT_EQ(KXHomeListView::appLabelImageName(c.app), QString::fromLatin1(c.image)) << c.app;
        EXPECT_TRUE(KXImages::contains(QString::fromLatin1(c.image))) << c.image;
    }
    // No design application in front here: the program's own icon.
    list->changeAppLabel();
    EXPECT_EQ(list->appLabelImgName(), QStringLiteral("selfLogo"));
    EXPECT_EQ(list->appLabelImg()->pixmap().toImage(),
              KXImages::pixmap(QStringLiteral("selfLogo")).toImage());
}

// The desktop's notification service on a session bus of the test's own: the
// service one test puts there is not seen by the tests running beside it.
class NotificationsTest : public UnboundHandlersTest {
  protected:
    // The bus has to be in place before the base fixture starts the program, because Qt opens its
    // session bus connection once, on first use, and keeps it for the process. If this assertion
    // fails, the test body is not run.
    void SetUp() override {
        address = useOwnSessionBus();
        ASSERT_FALSE(address.isEmpty()) << "no session bus of the test's own";
        UnboundHandlersTest::SetUp();
    }
    QString address;
};

TEST_F(NotificationsTest, TheTestMessageReachesTheDesktopsNotificationServiceWithTheApplicationIcon) {
    // The service is a client of the bus of its own, as the desktop's is.
    const QString name = QStringLiteral("notices");
    // A separately named connection makes the call cross the bus; Qt can deliver a call to an
    // object on the caller's own connection without it.
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    ASSERT_TRUE(bus.isConnected());
    FakeNotifications service;
    ASSERT_TRUE(bus.registerObject(QString::fromLatin1(DesktopNotifier::kPath), &service,
                                   QDBusConnection::ExportAllSlots));
    // Gone with the test, whatever it found: the next test's bus has no service.
    const auto gone = qScopeGuard([&bus, &name] {
        bus.unregisterService(QString::fromLatin1(DesktopNotifier::kService));
        bus.unregisterObject(QString::fromLatin1(DesktopNotifier::kPath));
        QDBusConnection::disconnectFromBus(name);
    });
    // The name is claimed only after the object is registered, so a caller that finds the service
    // also finds its object.
    ASSERT_TRUE(bus.registerService(QString::fromLatin1(DesktopNotifier::kService)));

    list->changeAppLabel();
    // Empty means no answer yet, which is different from an answer of false. The callback writes
    // to this local by reference, so the test must wait for it before going on.
    std::optional<bool> shown;
    list->sendMessage([&](bool delivered) { shown = delivered; });
    ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
    EXPECT_TRUE(*shown);
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls.first().summary, QStringLiteral("test"));
    EXPECT_EQ(service.calls.first().body, QStringLiteral("testTitle\ninformativeText"));
    EXPECT_EQ(service.calls.first().image, list->appLabelImg()->pixmap().toImage().size());
}

// No notification service on the bus: nothing was shown, and the list is told so.
TEST_F(NotificationsTest, WithoutANotificationServiceTheTestMessageIsReportedNotShown) {
    // Checks the precondition: a service left on this bus would make the message succeed and the
    // test fail for the wrong reason.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QString::fromLatin1(DesktopNotifier::kService)));
    std::optional<bool> shown;
    list->sendMessage([&](bool delivered) { shown = delivered; });
    ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
    EXPECT_FALSE(*shown);
}

TEST_F(UnboundHandlersTest, TheSignInPromptHeaderOpensTheLoginWindowAndItsCloseButtonRemovesIt) {
    signIn(false);
    for (bool day : {false, true}) {
        // The flag is passed as it is, not negated: true goes with the light look, as the grey
        // checks below confirm. The list takes the new look on in themeClick.
        KXThemeManager::themeManager().setIsNight(day);
        list->themeClick();
        // Fetched again on each pass, because the close button at the end of the pass before
        // removed the earlier header.
        QWidget* header = list->tableviewHeader();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->size(), QSize(365, 36));
        EXPECT_EQ(header->parentWidget(), list->listTableView());
        const QList<QLabel*> labels = header->findChildren<QLabel*>();
        bool prompt = false;
        for (QLabel* l : labels) prompt |= l->text() == QStringLiteral("请登录墨集，收藏并同步字体。");
        EXPECT_TRUE(prompt);
        auto* login = header->findChild<KXBaseButton*>(QStringLiteral("loginBtn"));
        ASSERT_TRUE(login);
        EXPECT_EQ(login->title(), QStringLiteral("点击登录"));
        EXPECT_TRUE(login->titleFont().underline());
        EXPECT_TRUE(header->rect().contains(login->geometry()));
        // Named for the look it shows: a light list by day, a dark one by night.
        const QImage shot(
            grabToPng(list, QStringLiteral("list-sign-in-header-%1").arg(day ? "day" : "night")));
        ASSERT_FALSE(shot.isNull());
        // A point in the table 40 pixels below the header, mapped to the list's coordinates. The
        // screenshot is in device pixels, so at a ratio of 2 an x of 150 is read at 300.
        const QPoint rowGap = list->listTableView()->mapTo(list, QPoint(150, header->height() + 40));
        const int grey = qGray(shot.pixel(rowGap * shot.devicePixelRatio()));
        // The two checks leave a gap on purpose: a middling grey of 130 fails the first one by day
        // and the second one by night, so an unclear look passes in neither.
        EXPECT_EQ(grey > 160, day) << "grey " << grey;
        EXPECT_EQ(grey < 100, !day) << "grey " << grey;
        grabToPng(header, QStringLiteral("sign-in-header-%1").arg(day ? "day" : "night"));
        // The login window is opened only on the last pass, so it is not there while the
        // screenshots are taken.
        if (day) {
            click(login);
            EXPECT_TRUE(
                waitUntil([&] { return home()->loginWindow() && home()->loginWindow()->isVisible(); }));
        }
        click(header->findChild<KXBaseButton*>(QStringLiteral("canbutton")));
        EXPECT_FALSE(list->hasTableviewHeader());
        // The header is still read after its removal, so the close handler may hide it but must
        // not delete it on the spot.
        EXPECT_FALSE(header->isVisible());
    }
    KXThemeManager::themeManager().setIsNight(true);
    // Two calls must return the same view, not build a new one each time.
    EXPECT_EQ(list->controlView(), list->controlView());
}

TEST_F(UnboundHandlersTest, TheSeeExamplesButtonBouncesAndComesBackToItsPlace) {
    KXHomeListTableCellView* row = catalogueRow(301);
    ASSERT_TRUE(row);
    KXBaseButton* button = row->seeFontDemoBtn();
    // Noted before the first bounce. If the second call started a bounce of its own from a moved
    // position, the button could come to rest somewhere else.
    const QPoint rest = button->pos();
    row->seeFontDemoanimations();
    row->seeFontDemoanimations();  // one bounce at a time
    EXPECT_TRUE(waitUntil([&] { return button->y() < rest.y(); }));
    // The child object named "bounce" exists while the movement runs, so its disappearance marks
    // the end and the position is final.
    EXPECT_TRUE(waitUntil([&] { return !button->findChild<QObject*>(QStringLiteral("bounce")); }));
    EXPECT_EQ(button->pos(), rest);
}

TEST(KXHomeListTableCellViewImages, ResizeImageCoversTheSizeAndKeepsTheCentre) {
    // Left half red, right half blue; cover then cut around the centre.
    QImage halves(200, 100, QImage::Format_RGB32);
    QPainter p(&halves);
    p.fillRect(0, 0, 100, 100, Qt::red);
    p.fillRect(100, 0, 100, 100, Qt::blue);
    p.end();
    const struct {
        QSize size;
    } cases[] = {{QSize(100, 100)}, {QSize(40, 40)}, {QSize(400, 100)}, {QSize(60, 90)}};
    // Covering takes the larger of the two scales. For 40 x 40 that is 0.4, giving 80 x 40 with 20
    // cut from each side; for 400 x 100 it is 2, giving 400 x 200 with 50 cut above and below. The
    // colour border thus stays in the middle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width() * 1000 + c.size.height());
        const QImage out = KXHomeListTableCellView::resizeImage(halves, c.size);
        ASSERT_EQ(out.size(), c.size);
        // Sampled one pixel in from each side at mid-height. A cut that was off centre far enough
        // to lose one half would show the same colour at both ends.
        EXPECT_EQ(QColor(out.pixel(1, c.size.height() / 2)), QColor(Qt::red));
        EXPECT_EQ(QColor(out.pixel(c.size.width() - 2, c.size.height() / 2)), QColor(Qt::blue));
    }
    // A null source or an empty target size gives a null image.
    EXPECT_TRUE(KXHomeListTableCellView::resizeImage(QImage(), QSize(10, 10)).isNull());
    EXPECT_TRUE(KXHomeListTableCellView::resizeImage(halves, QSize(0, 10)).isNull());
}

TEST(KXHomeListTableCellViewImages, ThePercentStretchesTheBarToItsSuperviewsWidthWhateverTheValue) {
    QWidget superview;
    superview.resize(300, 40);
    // Declared after its parent, so it is destroyed first and the parent does not try to delete an
    // object on the stack.
    KXHomeListTableCellView row(&superview);
    progressView* bar = row.downloadview();
    ASSERT_EQ(bar, row.downloadview());
    EXPECT_EQ(bar->size(), QSize(0, 2));
    EXPECT_TRUE(bar->isHidden());
    // The row is made narrower than its own parent, 250 against 300, so the width found below
    // tells which of the two the bar is stretched to.
    row.resize(250, 40);

    bar->setPercent(0.3f);  // no bar yet: the value is kept
    EXPECT_FLOAT_EQ(bar->percent(), 0.3f);
    QWidget layer(bar);
    layer.setGeometry(4, 0, 10, 2);
    bar->setProgressLayer(&layer);
    for (float percent : {0.0f, 0.5f, 1.0f}) {
        bar->setPercent(percent);
        // The width is the row's 250 at 0.0 just as at 1.0, while the layer keeps its x of 4, its
        // top and its height of 2.
        EXPECT_EQ(layer.geometry(), QRect(4, 0, 250, 2)) << percent;
    }
}

TEST(KXHomePreImageViewPlace, TheTouchPointReanchorsThePanelFromTheBottomLeft) {
    KXHomePreImageView picker;
    picker.resize(400, 300);
    picker.show();
    // The vertical distance is counted from the bottom edge up to the panel's bottom: with the
    // starting anchor (20, 40) the top is 300 - 40 - 180 = 80.
    EXPECT_EQ(picker.bgview()->geometry(), QRect(20, 300 - 40 - 180, 150, 180));
    picker.setTouchPoint(QPoint(50, 10));
    EXPECT_EQ(picker.bgview()->geometry(), QRect(50, 300 - 10 - 180, 150, 180));
    picker.resize(400, 400);
    // The touch point outlives a resize: the panel stays 10 above the new bottom edge, which moves
    // its top from 110 to 210.
    EXPECT_EQ(picker.bgview()->geometry(), QRect(50, 400 - 10 - 180, 150, 180));
}

}  // namespace

#include "KXHomeListUnboundHandlersTest.moc"
