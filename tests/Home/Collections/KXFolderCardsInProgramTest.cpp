// The favourites folders as the user reaches them from the navigation of the
// main window, with the program's own pages installed: a click on a card's
// name, count, pictures or free area opens that folder; the card's buttons do
// their own job only.

#include "Home/Collections/KXFontManagerView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLayerView.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestScreenshot.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <memory>

namespace {

namespace Id = KXHomePageIdentifier;

class FolderCardsInProgram : public HomePagesTest {
  protected:
    void SetUp() override {
        HomePagesTest::SetUp();
        serveFolders(QStringLiteral("海报"));
    }
    // Two folders of the catalogue's fonts; the first is the default one, the
    // second has the user's name.
    void serveFolders(const QString& secondName) {
        auto folder = [](int id, const QString& name, const QVariantList& fonts) {
            return QVariant(QVariantMap{{"id", id},
                                        {"tag_name", name},
                                        {"fonts", fonts},
                                        {"font_num", fonts.size()},
                                        {"is_publish", 0},
                                        {"is_encrypt", 0}});
        };
        StandinReply folders;
        folders.data = QVariantMap{{"tag", QVariantList{folder(301, QStringLiteral("喜欢的字体"), {301}),
                                                        folder(302, secondName, {401})}}};
        standin->clearScripts();
        standin->scriptAnswer("getMyTag", folders, StandinServer::Times::Always);
    }
    // The folder list from its navigation entry, once the service's folders are shown.
    KXFontManagerView* openFolders() {
        KXLeftTabView* entry = home->entry(Id::favouriteFolders);
        EXPECT_TRUE(entry);
        if (!entry) return nullptr;
        const qsizetype fetched = standin->requests("getMyTag").size();
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        auto* page = qobject_cast<KXFontManagerView*>(home->topmostView());
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        // The page's own fetch answered and applied (it reloads the rows).
        EXPECT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() > fetched; }));
        testing_support::standinAnswersHandled(standin.server(), "getMyTag");
        EXPECT_TRUE(waitUntil([page] {
            return page->groupDataA().size() == 2 && page->tableview()->viewAtRow(1) &&
                   page->tableview()->viewAtRow(1)->isVisible();
        }));
        return page;
    }
    static KXFontManagerCell* card(KXFontManagerView* page, int row) {
        return qobject_cast<KXFontManagerCell*>(page->tableview()->viewAtRow(row));
    }
    // The folder's fonts, as its record lists them.
    static QList<int> fontsOf(const QVariantMap& folder) {
        QList<int> ids;
        for (const QVariant& id : folder.value("fonts").toList()) ids << int(Json::toInt(id, 0));
        return ids;
    }
    static QList<int> shownFonts(const KXFontManagerDetailView* fonts) {
        QList<int> ids;
        for (const KXFontEntry& e : fonts->dataArray())
            for (const auto& f : e.fonts) ids << f->fontid;
        return ids;
    }
    // Closes an open folder page with its back button, as the user does.
    static void closeFolder(KXFontManagerView* page) {
        QPointer<KXFontManagerDetailView> fonts = page->detailView();
        ASSERT_TRUE(fonts);
        KXBaseButton* back = fonts->backBtn();
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return fonts.isNull();
        }));
    }
};

TEST_F(FolderCardsInProgram, AClickOnACardsTextPicturesOrFreeAreaOpensThatFolder) {
    signIn(KXUserCenterConfig::NoMembership);
    makeHome();
    KXFontManagerView* page = openFolders();
    ASSERT_TRUE(page);
    ASSERT_FALSE(fontsOf(page->groupDataA().at(0).toMap()).isEmpty());
    ASSERT_FALSE(fontsOf(page->groupDataA().at(1).toMap()).isEmpty());

    // Where the user clicks: a child of a card and the point in it.
    struct Spot {
        const char* name;
        int row;
        std::function<QWidget*(KXFontManagerCell*)> widget;
        std::function<QPoint(QWidget*)> at;
    };
    auto centre = [](QWidget* w) { return w->rect().center(); };
    const Spot spots[] = {
        {"the name", 1, [](KXFontManagerCell* c) -> QWidget* { return c->titleLabel(); }, centre},
        {"the count", 1, [](KXFontManagerCell* c) -> QWidget* { return c->countLabel(); }, centre},
        {"the state picture", 1, [](KXFontManagerCell* c) -> QWidget* { return c->stateIMG(); }, centre},
        {"the corner mark", 0, [](KXFontManagerCell* c) -> QWidget* { return c->CornerIMg(); },
         [](QWidget*) { return QPoint(6, 6); }},
        // The card's middle, where no label lies.
        {"the card's free area", 0, [](KXFontManagerCell* c) -> QWidget* { return c->bgView(); },
         [](QWidget* w) { return QPoint(w->width() / 2, w->height() / 2 + 2); }},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        KXFontManagerCell* cell = card(page, spot.row);
        ASSERT_TRUE(cell);
        QWidget* target = spot.widget(cell);
        ASSERT_TRUE(target && target->isVisible());
        const QPoint at = spot.at(target);
        // The click lands on that very view, not on one laid over it.
        ASSERT_EQ(page->window()->childAt(target->mapTo(page->window(), at)), target);
        const QVariantMap folder = page->groupDataA().at(spot.row).toMap();

        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        ASSERT_TRUE(waitUntil([page] { return page->detailView() != nullptr; }));
        KXFontManagerDetailView* fonts = page->detailView();
        EXPECT_EQ(fonts->tabTypeNum(), 4);
        EXPECT_EQ(shownFonts(fonts), fontsOf(folder));
        closeFolder(page);
        ASSERT_TRUE(waitUntil([page] { return card(page, 1) && card(page, 1)->isVisible(); }));
    }
}

TEST_F(FolderCardsInProgram, ACardsButtonsDoOnlyTheirOwnJob) {
    signIn(KXUserCenterConfig::NoMembership);
    makeHome();
    KXFontManagerView* page = openFolders();
    ASSERT_TRUE(page);
    KXFontManagerCell* cell = card(page, 1);
    ASSERT_TRUE(cell);

    // The settings button opens the panel, and no folder.
    QTest::mouseClick(cell->settingBtn(), Qt::LeftButton, {}, cell->settingBtn()->rect().center());
    // A folder the click opened would be read on the pool and laid over on the
    // main loop: both have run once the pool is idle and a later call reaches the main loop.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(testing_support::scaledMs(10000)));
    auto reached = std::make_shared<bool>(false);
    Dispatch::onMain([reached] { *reached = true; });
    ASSERT_TRUE(waitUntil([reached] { return *reached; }));
    EXPECT_TRUE(cell->settingView()->isVisible());
    EXPECT_TRUE(cell->manageButton()->isVisible());
    EXPECT_EQ(page->detailView(), nullptr);

    // The panel's manage button opens its own row's folder.
    const QVariantMap folder = cell->info();
    QTest::mouseClick(cell->manageButton(), Qt::LeftButton, {}, cell->manageButton()->rect().center());
    ASSERT_TRUE(waitUntil([page] { return page->detailView() != nullptr; }));
    EXPECT_EQ(shownFonts(page->detailView()), fontsOf(folder));
}

// A folder's name is the user's own text: one that looks like markup shows
// as typed (no bold, no picture, no entity read), by day and by night, and a
// click on it opens the folder like a click anywhere else on the card.
TEST_F(FolderCardsInProgram, ANameThatLooksLikeMarkupShowsAsTypedAndItsClickOpensTheFolder) {
    signIn(KXUserCenterConfig::NoMembership);
    const QString names[] = {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"file:///etc/hostname\">"),
                             QStringLiteral("a &amp; b"), QStringLiteral("&lt;海报&gt;")};
    int shot = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const bool night = shot++ % 2 == 1;
        serveFolders(name);
        makeHome();
        if (night) chooseNightLook();
        KXFontManagerView* page = openFolders();
        ASSERT_TRUE(page);
        KXFontManagerCell* cell = card(page, 1);
        ASSERT_TRUE(cell);
        QLabel* title = cell->titleLabel();
        EXPECT_EQ(title->text(), name);
        EXPECT_EQ(title->textFormat(), Qt::PlainText);

        // Drawn as typed: as wide as the plain text (or the label, where it is cut).
        testing_support::timersStartedBeforeFired(0);  // laid out
        const QImage image = testing_support::screenshot(
            home, QStringLiteral("folder-card-markup-name-%1-%2").arg(shot).arg(night ? "night" : "day"));
        const QRect area(title->mapTo(home, QPoint()), title->size());
        const int typed =
            std::min(title->fontMetrics().horizontalAdvance(name), title->contentsRect().width());
        EXPECT_GE(testing_support::inkWidth(image, area), typed * 8 / 10) << "typed " << typed;
        EXPECT_LE(testing_support::inkWidth(image, area), typed + 4);

        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        ASSERT_TRUE(waitUntil([page] { return page->detailView() != nullptr; }));
        EXPECT_EQ(shownFonts(page->detailView()), QList<int>{401});
        delete home;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
