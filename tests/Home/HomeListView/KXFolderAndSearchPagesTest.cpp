// The folder and search pages as the main window opens them. The family
// button: the folder page opens a family in place and closes it again, asking
// the text's pictures for the rows it now shows; on the search page a single
// found family arrives open and stays so, and any other family opens in the
// page's family list. An emptied preview text on either page keeps the
// catalogue's pictures even when the earlier text's answer comes later.

#include "MainWindowListSupport.h"

#include "Home/Collections/KXFontManagerDetailView.h"
#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/MyCollections/KXFontGroupAddView.h"
#include "Home/MyCollections/KXGroupExtendView.h"
#include "Home/MyCollections/KXSearchRecomView.h"
#include "Home/MyCollections/KXSidebarCollections.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Home/Search/KXSearchResultTopView.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "Widgets/HomeList/THSearchField.h"

#include <optional>

using namespace testing_support;

namespace {

class FolderAndSearchPagesTest : public MainWindowListTest {
  protected:
    // A folder of the "收藏的字体" pop-up, opened from the pop-up, once its rows are in.
    KXFontManagerDetailView* openFolder(const QVariantList& fonts, size_t rows) {
        const QVariantMap folder{{"id", "g1"}, {"name", "家族收藏"}, {"fonts", fonts}};
        user().setGroupsInfo({folder});
        KXHomeWindowHooks::shared().MouseOnMyCollection(home());
        auto* sidebar = home()->findChild<KXSidebarCollections*>();
        EXPECT_TRUE(sidebar);
        if (!sidebar) return nullptr;
        sidebar->KXGroupExtendCellClik(folder, KXGroupExtendView::kOwnMode);
        auto* page = home()->findChild<KXFontManagerDetailView*>();
        EXPECT_TRUE(page);
        if (page) EXPECT_TRUE(waitUntil([&] { return page->dataArray().size() == rows; }));
        return page;
    }
    // The search page opened from the catalogue list, showing what the service finds for text.
    void answerSearch(const QString& fids) {
        StandinReply found;
        found.data = QVariantMap{{"fids", fids}};
        standin->scriptAnswer("getSearch", found);
    }
    KXHomeSearchView* search(const QString& fids) {
        answerSearch(fids);
        if (!searchPage) {
            list->searchingClick();
            searchPage = list->findChild<KXHomeSearchView*>();
        }
        EXPECT_TRUE(searchPage);
        if (!searchPage) return nullptr;
        const qsizetype asked = standin->requests("getSearch").size();
        searchPage->customStrTF()->setText(QStringLiteral("青柳"));
        QTest::keyClick(searchPage->customStrTF(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return standin->requests("getSearch").size() > asked; }));
        return searchPage;
    }
    static QList<int> rowIds(const KXFontEntryList& rows) { return firstIds(rows); }
    // The service's pictures of a text for these fonts, answered after 600 ms.
    void answerPicturesLate(const QList<int>& ids) {
        QVariantList pictures;
        for (int id : ids)
            pictures << QVariantMap{
                {"fontid", id},
                {"image", QStringLiteral("%1text/late/%2.png").arg(standin.baseUrl()).arg(id)},
                {"night_image", QString()}};
        StandinReply late;
        late.data = QVariantMap{{"lists", pictures}};
        late.delayMs = 600;
        standin->scriptAnswer("getFontsImg", late);
    }
    static void expectCataloguePictures(const KXFontEntryList& rows) {
        for (const KXFontEntry& e : rows)
            EXPECT_TRUE(e.first()->image.endsWith(QStringLiteral("/images/%1.png").arg(e.first()->fontid)))
                << e.first()->image.toStdString();
    }

    QPointer<KXHomeSearchView> searchPage;
};

TEST_F(FolderAndSearchPagesTest, TheFolderPageOpensAFamilyInPlaceAndClosesItAgain) {
    KXFontManagerDetailView* page = openFolder({"101", "102", "103", "301"}, 2);
    ASSERT_TRUE(page);
    const KXFontEntryList before = page->dataArray();
    ASSERT_EQ(before.size(), 2u);
    const int familyRow = before[0].isFamily() ? 0 : 1;
    const KXFontEntry& family = before[size_t(familyRow)];
    ASSERT_EQ(family.count(), 3u);
    const int head = family.first()->fontid;

    page->customStrTF()->setText(QStringLiteral("永字八法"));
    QTest::keyClick(page->customStrTF(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
    standin->clearRequests();

    KXHomeListTableCellView* row = rowShowing(page->listTableView(), head);
    ASSERT_TRUE(row && row->hasFamilyControls());
    click(row->familyExpandBtn());
    QList<int> open = rowIds(before);
    for (size_t i = 1; i < family.count(); ++i) open.insert(familyRow + int(i), family.fonts[i]->fontid);
    ASSERT_EQ(rowIds(page->dataArray()), open);
    EXPECT_EQ(page->listTableView()->numberOfRows(), 4);
    for (size_t i = 0; i < family.count(); ++i) EXPECT_EQ(family.fonts[i]->is_family_Expand, 1) << i;
    // The rows now shown get the text's pictures, the members' included.
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
    const QStringList asked = standin->lastRequest("getFontsImg")->form.value("fids").toString().split(',');
    for (size_t i = 0; i < family.count(); ++i)
        EXPECT_TRUE(asked.contains(QString::number(family.fonts[i]->fontid))) << family.fonts[i]->fontid;

    // Closed again: the rows are the records they were.
    row = rowShowing(page->listTableView(), head);
    ASSERT_TRUE(row);
    click(row->familyExpandBtn());
    ASSERT_EQ(rowIds(page->dataArray()), rowIds(before));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(page->dataArray()[i].fonts, before[i].fonts) << i;
    EXPECT_EQ(family.fonts[2]->is_family_Expand, 0);
    EXPECT_EQ(page->listTableView()->numberOfRows(), 2);
}

TEST_F(FolderAndSearchPagesTest, TheSearchPageKeepsASingleFoundFamilyOpenAndOpensOthersInItsFamilyList) {
    // One family found: it arrives open, a row of its own per font, and stays so.
    KXHomeSearchView* page = search("101,102,103");
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->groupArray().size() == 3; }));
    const KXFontEntryList open = page->groupArray();
    ASSERT_EQ(open.front().count(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(open.front().fonts[i]->is_family_Expand, 1) << i;
        if (i > 0) EXPECT_EQ(open[i].first(), open.front().fonts[i]) << i;
    }
    KXHomeListTableCellView* row = rowShowing(page->listTableView(), open.front().first()->fontid);
    ASSERT_TRUE(row && row->hasFamilyControls());
    click(row->familyExpandBtn());
    EXPECT_EQ(rowIds(page->groupArray()), rowIds(open));
    EXPECT_FALSE(page->isFamilyListShown());

    // A family among other fonts opens in the family list over the page.
    page = search("101,102,103,301");
    ASSERT_TRUE(waitUntil([&] { return page->groupArray().size() == 2; }));
    const KXFontEntryList rows = page->groupArray();
    const KXFontEntry& family = rows[0].isFamily() ? rows[0] : rows[1];
    row = rowShowing(page->listTableView(), family.first()->fontid);
    ASSERT_TRUE(row && row->hasFamilyControls());
    click(row->familyExpandBtn());
    ASSERT_TRUE(page->isFamilyListShown());
    QList<int> shown;
    for (const auto& f : page->familyListView()->dataArray()) shown << f->fontid;
    QList<int> members;
    for (size_t i = 0; i < family.count(); ++i) members << family.fonts[i]->fontid;
    EXPECT_EQ(shown, members);
    EXPECT_EQ(rowIds(page->groupArray()), rowIds(rows));
}

TEST_F(FolderAndSearchPagesTest, TheCollectionResultsKeepTheFamilyDisplayTheyFoundAndPutItBackWhenTheyGo) {
    KXGlobalDataBase& shared = KXGlobalDataBase::sharedKXGlobalDataBase();
    shared.setFamilyFontState(false);  // as a list of single fonts leaves it
    KXHomeSearchView* page = search("301,401");
    ASSERT_TRUE(page);
    EXPECT_TRUE(shared.familyFontState()) << "on while the search page is open";
    ASSERT_TRUE(
        waitUntil([&] { return page->searchResultTopView() && page->searchResultTopView()->isVisible(); }));
    auto* side = dynamic_cast<KXSearchCollections*>(page->collectionSide());
    ASSERT_TRUE(side && side->recomview());
    QPointer<KXSearchRecomView> collections = side->recomview();
    EXPECT_TRUE(collections->isShowFamily()) << "the search page's, when the list was made";

    KXSearchResultTopView* top = page->searchResultTopView();
    const struct {
        KXBaseButton* button;
        bool family;
    } switches[] = {{top->colleBtn(), false}, {top->fontsBtn(), true}, {top->colleBtn(), false}};
    for (const auto& c : switches) {
        top->topicBtnClick(c.button);
        EXPECT_EQ(shared.familyFontState(), c.family) << c.button->objectName().toStdString();
    }

    // Closed on the collections side: the list goes first and puts back what
    // it found, then the page what the catalogue list had.
    std::optional<bool> whenTheListWent;
    QObject::connect(collections, &QObject::destroyed, [&] { whenTheListWent = shared.familyFontState(); });
    click(page->cancelBtn());  // empties the field
    click(page->cancelBtn());  // closes the page
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !searchPage && !collections;
    }));
    ASSERT_TRUE(whenTheListWent.has_value());
    EXPECT_TRUE(*whenTheListWent);
    EXPECT_FALSE(shared.familyFontState());
}

TEST_F(FolderAndSearchPagesTest, OnTheFolderPageTheOwnFontsOfASearchKeepTheirNameForACustomText) {
    KXFontManagerDetailView* page = openFolder({"301", "401"}, 2);
    ASSERT_TRUE(page);
    // A font of the user's own, as the search finds it, among the folder's rows.
    auto own = std::make_shared<KXFontBaseModel>();
    own->fontid = 9001;
    own->fontname = QStringLiteral("本机黑");
    own->localTitle = own->fontname;
    own->isMyfontsSearch = true;
    KXFontEntryList rows = page->dataArray();
    rows.emplace_back(own);
    page->setDataArray(rows);

    page->customStrTF()->setText(QStringLiteral("永字八法"));
    QTest::keyClick(page->customStrTF(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("getFontsImg").has_value(); }));
    EXPECT_EQ(own->localTitle, QStringLiteral("本机黑"));
}

TEST_F(FolderAndSearchPagesTest, TheCollectPopoverOfTheFolderPageTicksAtOnceAndItsAddRedrawsEveryRow) {
    // Every reading of the folders fails until the add: what the pages show is the kept list.
    standin->scriptAnswer("getMyTag", StandinReply::status(500), StandinServer::Times::Always);
    KXFontManagerDetailView* page = openFolder({"301", "401"}, 2);
    ASSERT_TRUE(page);
    auto folder = [](const char* id, const char* name, const QVariantList& fonts) {
        return QVariant(QVariantMap{{"id", QString::fromLatin1(id)},
                                    {"name", QString::fromUtf8(name)},
                                    {"tag_name", QString::fromUtf8(name)},
                                    {"fonts", fonts}});
    };
    user().setGroupsInfo({folder("g1", "家族收藏", {"301", "401"}), folder("g2", "标题", {})});
    KXHomeListTableCellView* row = rowShowing(page->listTableView(), 401);
    ASSERT_TRUE(row);
    click(row->collectionBtn());
    auto* popover = page->findChild<KXFontGroupAddView*>();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("getMyTag").isEmpty(); }));
    standinAnswersHandled(standin.server(), "getMyTag");
    auto ticked = [popover](int r) {
        auto* cell = qobject_cast<KXFontGroupAddCell*>(popover->grouoList()->viewAtRow(r));
        return cell && cell->itemButton()->isChecked();
    };
    EXPECT_TRUE(ticked(0)) << "the folder that holds the font";
    EXPECT_FALSE(ticked(1));

    // Added to the second folder; meanwhile the first lost 301 elsewhere, as
    // the folders read after the add say: every row is drawn again.
    StandinReply after;
    after.data =
        QVariantMap{{"tag", QVariantList{folder("g1", "家族收藏", {"401"}), folder("g2", "标题", {"401"})}}};
    standin->clearScripts();
    standin->scriptAnswer("getMyTag", after, StandinServer::Times::Always);
    standin->clearRequests();
    auto* second = qobject_cast<KXFontGroupAddCell*>(popover->grouoList()->viewAtRow(1));
    ASSERT_TRUE(second);
    click(second->itemButton());
    click(popover->sureBtn());
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("getMyTag").isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] {
        KXHomeListTableCellView* other = rowShowing(page->listTableView(), 301);
        return other && !other->model()->isCollected;
    }));
    KXHomeListTableCellView* added = rowShowing(page->listTableView(), 401);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->model()->isCollected);

    // A number at the list's count still redraws the table.
    user().setGroupsInfo({folder("g1", "家族收藏", {"301", "401"})});
    page->refreshowCell(int(page->dataArray().size()));
    KXHomeListTableCellView* back = rowShowing(page->listTableView(), 301);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->model()->isCollected);
}

TEST_F(FolderAndSearchPagesTest, AnEmptiedTextOnTheFolderPageKeepsTheCataloguesPictures) {
    KXFontManagerDetailView* page = openFolder({"301", "401"}, 2);
    ASSERT_TRUE(page);
    answerPicturesLate({301, 401});

    page->customStrTF()->setText(QStringLiteral("永字八法"));
    QTest::keyClick(page->customStrTF(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getFontsImg").size() == 1; }));
    page->customStrTF()->setText(QString());
    QTest::keyClick(page->customStrTF(), Qt::Key_Return);
    standinAnswersHandled(standin.server(), "getFontsImg");  // the answer for the emptied text has come
    expectCataloguePictures(page->dataArray());
}

TEST_F(FolderAndSearchPagesTest, AnEmptiedTextOnTheSearchPageKeepsTheCataloguesPictures) {
    KXHomeSearchView* page = search("301,401");
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->groupArray().size() == 2; }));
    answerPicturesLate({301, 401});
    THSearchField* text = page->bottomView()->customStrTF();
    text->setText(QStringLiteral("永字"));
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getFontsImg").size() == 1; }));
    const qsizetype searched = standin->requests("getSearch").size();
    answerSearch("301,401");
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Backspace);
    // The results come again, then the answer for the emptied text.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getSearch").size() > searched; }));
    standinAnswersHandled(standin.server(), "getSearch");
    standinAnswersHandled(standin.server(), "getFontsImg");
    ASSERT_EQ(page->groupArray().size(), 2u);
    expectCataloguePictures(page->groupArray());
}

}  // namespace
