// The member fonts page and the trial offer as the program composes them: the
// real main window with the program's pages installed, the page opened from its
// navigation entry, and the member gate's offers over the window. The page's
// family list, detail page and custom-text pictures are driven through its rows
// and its bottom bar.

#include "Home/FontDetail/KXFontDetailView.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Home/MemberFonts/KXMemberListView.h"
#include "Home/MemberFonts/KXSelectMemberAlertView.h"
#include "Home/Membership/MembershipTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseTextField.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "standin/StandinServer.h"
#include "support/AnswerArrivals.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

KXUserCenterConfig& member() {
    return KXUserCenterConfig::sharedKXUserCenterConfig();
}

// The standard catalogue with details for its member font 601, and a family of
// four member fonts (701 to 704) with details for its head.
QVariantList memberPageCatalogue() {
    QVariantList rows = testing_support::standardCatalogueFonts();
    QVariantMap single = rows.last().toMap();  // 601
    single["has_info"] = 1;
    rows.last() = single;
    for (int i = 0; i < 4; ++i) {
        QVariantMap m = single;
        m["fontid"] = 701 + i;
        m["fontname"] = QStringLiteral("会员家族 %1").arg(i);
        m["image"] = QStringLiteral("http://127.0.0.1/images/%1.png").arg(701 + i);
        m["sort_name"] = "huiyuanjiazu";
        m["is_sort_default"] = i == 0 ? 1 : 0;
        m["default_sort"] = 5 - i;
        m["has_info"] = i == 0 ? 1 : 0;
        rows << m;
    }
    return rows;
}

// The service's pictures of a custom text for each id asked, named "text/<tag>/<id>.png".
QVariantMap textPictures(const QString& base, const QString& tag, const QList<int>& ids) {
    QVariantList lists;
    for (int id : ids)
        lists << QVariantMap{
            {"fontid", id},
            {"image", QStringLiteral("%1text/%2/%3.png").arg(base, tag).arg(id)},
            {"night_image", QStringLiteral("%1text/%2/%3_night.png").arg(base, tag).arg(id)}};
    return {{"lists", lists}};
}

// The records of the page's row that shows the font, or none.
std::vector<KXFontBaseModelPtr> recordsOfRow(KXMemberListView* page, int fontid) {
    const int row = int(testing_support::firstIds(page->dataArray()).indexOf(fontid));
    std::vector<KXFontBaseModelPtr> records;
    if (row < 0) return records;
    const KXFontEntry& entry = page->dataArray()[size_t(row)];
    for (size_t i = 0; i < entry.count(); ++i) records.push_back(entry.fonts[i]);
    return records;
}

QList<int> fontIdsOf(const std::vector<KXFontBaseModelPtr>& fonts) {
    QList<int> ids;
    for (const auto& f : fonts) ids << f->fontid;
    return ids;
}

class MemberFontsInProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { allowWebEngineAsRoot(); }
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        ASSERT_TRUE(testing_support::writeCatalogue(KXPaths::catalogueFile(), memberPageCatalogue()));
        UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
        buyPage = servePurchasePage(standin.server());
        UserDefaults::standard().setValue(KXDefaultsKey::vqk_user_buy, buyPage);
        // Signed in without membership.
        Keychain::shared().setValue(KXKeychainItem::token, "tok-member-page");
        member().setIslogin(true);
        member().setUserType(KXUserCenterConfig::NoMembership);
        member().setSecondary_vip_type(1);
        window = KXHomeWindow::openMainWindow();
        ASSERT_TRUE(window);
        window->show();
    }
    void TearDown() override {
        closePurchaseWindows();
        delete window;
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        member().setIslogin(false);
        member().setUserType(KXUserCenterConfig::NotLoggedIn);
        Keychain::shared().remove(KXKeychainItem::token);
        testing_support::spin(50);
    }
    KXHomeViewController* home() const { return window->contentViewController(); }
    // The page from its navigation entry, once its rows are in.
    KXMemberListView* openMemberPage() {
        home()->tabViewTouched(home()->entry(KXHomePageIdentifier::memberFonts));
        auto* page = qobject_cast<KXMemberListView*>(home()->topmostView());
        EXPECT_TRUE(page);
        if (page) EXPECT_TRUE(waitUntil([&] { return rowShowing(page, 701) != nullptr; }));
        return page;
    }
    static KXHomeListTableCellView* rowShowing(KXMemberListView* page, int fontid) {
        TableView* table = page->listTableView();
        for (int r = 0; r < table->numberOfRows(); ++r)
            if (auto* row = qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(r)))
                if (row->isVisible() && row->model() && row->model()->fontid == fontid) return row;
        return nullptr;
    }
    static void click(QWidget* widget) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // The user enters a text in the bottom bar and confirms it, or deletes the text.
    static void typePreview(KXMemberListView* page, const QString& text) {
        THSearchField* field = page->bottomView()->customStrTF();
        field->setFocus();
        if (text.isEmpty()) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            return;
        }
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // The font ids asked for in each picture request since the last clear, in order.
    QStringList pictureRequests() {
        QStringList asked;
        for (const auto& r : standin->requests("getFontsImg"))
            asked << r.form.value("str").toString() + ":" + r.form.value("fids").toString();
        return asked;
    }

    ScopedStandin standin;
    QPointer<KXHomeWindow> window;
    QString buyPage;
};

}  // namespace

TEST_F(MemberFontsInProgram, TheTransferOrderBannerAndThePromotionStackAboveTheList) {
    standin->setDefaultAnswer("userExtend", StandinServer::envelope(QVariantMap{{"offline_order_num", 1}}));
    home()->tabViewTouched(home()->entry(KXHomePageIdentifier::memberFonts));
    auto* page = qobject_cast<KXMemberListView*>(home()->topmostView());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->publicTransferTitleView() != nullptr; }));
    testing_support::spin(50);
    QWidget* transfer = page->publicTransferTitleView();
    QWidget* promotion = page->noticeTitleView();
    ASSERT_TRUE(promotion);
    EXPECT_TRUE(transfer->isVisible() && promotion->isVisible());
    EXPECT_FALSE(transfer->geometry().intersects(promotion->geometry()));
    EXPECT_EQ(transfer->y(), 81);
    EXPECT_EQ(promotion->y(), 81 + 32 + 6);
    EXPECT_EQ(page->listTop(), promotion->geometry().bottom() + 1 + 5);

    // Without the order the promotion goes back up, and the list with it.
    page->applyPublicTransferCount(0);
    testing_support::spin(50);
    EXPECT_EQ(promotion->y(), 87);
    EXPECT_EQ(page->listTop(), 87 + 32 + 5);
}

// The promotion's picture is asked for at the address the service gives, its
// percent escapes (here "%2F") as they are.
TEST_F(MemberFontsInProgram, ThePromotionPictureIsAskedForAtTheAddressGiven) {
    const QString address = standin->downloadUrl("banner/open.png");
    ASSERT_TRUE(address.contains("banner%2Fopen.png")) << address.toStdString();
    member().setUserTrialActivityInfo({{"open_member", QVariantMap{{"nav_url", address}}}});
    ASSERT_TRUE(openMemberPage());
    EXPECT_TRUE(waitUntil([&] { return standin->downloadCount("banner/open.png") > 0; }));
    member().setUserTrialActivityInfo({});
}

// Whatever the filter shows, every banner stays above the list and above the filter's notice.
TEST_F(MemberFontsInProgram, NoBannerLiesUnderTheListWhateverTheFilterShows) {
    const struct {
        const char* what;
        bool member;
        bool order;
    } accounts[] = {
        {.what = "member with an order", .member = true, .order = true},
        {.what = "member", .member = true, .order = false},
        {.what = "non-member with an order", .member = false, .order = true},
        {.what = "non-member", .member = false, .order = false},
    };
    const struct {
        const char* what;
        QVariantMap choice;
    } filters[] = {
        {.what = "filter with results", .choice = {{"字体标签", QVariantList{"12"}}}},
        {.what = "filter with no result", .choice = {{"字体标签", QVariantList{"999"}}}},
        {.what = "filter cleared", .choice = {}},
    };
    for (const auto& a : accounts) {
        SCOPED_TRACE(a.what);
        member().setUserType(a.member ? KXUserCenterConfig::Member : KXUserCenterConfig::NoMembership);
        UserDefaults::standard().setValue(
            KXDefaultsKey::user_expire,
            a.member ? QDate::currentDate().addDays(90).toString("yyyy-MM-dd") : QString());
        standin->setDefaultAnswer(
            "userExtend", StandinServer::envelope(QVariantMap{{"offline_order_num", a.order ? 1 : 0}}));
        KXMemberListView* page = openMemberPage();
        ASSERT_TRUE(page);
        if (a.order) ASSERT_TRUE(waitUntil([&] { return page->publicTransferTitleView() != nullptr; }));
        for (const auto& f : filters) {
            SCOPED_TRACE(f.what);
            bool done = false;
            auto c = QObject::connect(page, &KXMemberListView::filtered, [&] { done = true; });
            page->filterViewTagsClick(f.choice);
            ASSERT_TRUE(waitUntil([&] { return done; }));
            QObject::disconnect(c);
            // The banners' answers of a cleared filter have come.
            testing_support::requestsSentSoFarAnswered();
            testing_support::poolWorkDone();
            // The order's banner stays while the order is open; the promotion shows without
            // one (with one, only until the banners are built again).
            if (a.order) ASSERT_TRUE(page->publicTransferTitleView());
            if (!a.member && !a.order) ASSERT_TRUE(page->noticeTitleView());
            QList<QWidget*> banners;
            for (QWidget* banner : {static_cast<QWidget*>(page->publicTransferTitleView()),
                                    static_cast<QWidget*>(page->noticeTitleView())})
                if (banner) banners << banner;
            if (a.member) EXPECT_FALSE(page->noticeTitleView());
            const QRect list = page->listTableView()->geometry();
            for (QWidget* banner : banners) {
                EXPECT_TRUE(banner->isVisible());
                EXPECT_FALSE(banner->geometry().intersects(list))
                    << banner->objectName().toStdString() << " at " << banner->y() << ", list at "
                    << list.y();
                if (page->tagFilterNoticeView()->isVisible())
                    EXPECT_FALSE(banner->geometry().intersects(page->tagFilterNoticeView()->geometry()));
            }
            if (a.order) {
                // "查看订单" can be clicked: the banner's button is what the pointer meets there.
                QWidget* transfer = page->publicTransferTitleView();
                QWidget* button = transfer->childAt(transfer->width() - 20, transfer->height() / 2);
                const QPoint onPage = transfer->mapTo(page, QPoint(transfer->width() - 20, 16));
                EXPECT_EQ(page->childAt(onPage), button);
            }
            testing_support::grabToPng(window, QStringLiteral("member-banners-%1-%2")
                                                   .arg(QString::fromLatin1(a.what).replace(' ', '-'),
                                                        QString::fromLatin1(f.what).replace(' ', '-')));
        }
    }
    // The last page by night, its banners and filter result as they stand.
    auto* page = qobject_cast<KXMemberListView*>(home()->topmostView());
    ASSERT_TRUE(page);
    page->applyPublicTransferCount(1);
    page->filterViewTagsClick({{"字体标签", QVariantList{"12"}}});
    page->bottomView()->themeBtnClick();
    testing_support::spin(100);
    testing_support::grabToPng(window, QStringLiteral("member-banners-night"));
    page->bottomView()->themeBtnClick();
}

// The count line names the licence class as the service's tag list names it:
// placeholders in that name are shown as they are, never filled with the counts.
TEST_F(MemberFontsInProgram, TheCountLineShowsTheLicenceClassNameAsTheServiceGaveIt) {
    const QString name = QStringLiteral("商用%2授权%1");
    QVariantMap answer = defaultAnswerOf(standin.server(), "getTagV2");
    QVariantMap data = answer.value("quorvel_data").toMap();
    QVariantList groups = data.value("tags").toList();
    QVariantMap licences = groups.last().toMap();
    licences["data"] = QVariantList{QVariantMap{{"tagname", name}, {"tagid", "12"}}};
    groups.last() = licences;
    data["tags"] = groups;
    answer["quorvel_data"] = data;
    // The main window asks for the tag list when it loads: it opens again once
    // the service names the class so.
    ASSERT_TRUE(waitUntil(
        [&] { return KXGlobalDataBase::sharedKXGlobalDataBase().copyrightCountDic().contains("12"); }));
    delete window;
    standin->setDefaultAnswer("getTagV2", answer);
    window = KXHomeWindow::openMainWindow();
    ASSERT_TRUE(window);
    window->show();

    KXMemberListView* page = openMemberPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] {
        return KXGlobalDataBase::sharedKXGlobalDataBase().copyrightCountDic().value("12").toMap().value(
                   "name") == name;
    }));
    const QString count = KXGlobalDataBase::sharedKXGlobalDataBase()
                              .copyrightCountDic()
                              .value("12")
                              .toMap()
                              .value("count")
                              .toString();
    bool done = false;
    auto c = QObject::connect(page, &KXMemberListView::filtered, [&] { done = true; });
    page->filterViewTagsClick({{"授权范围", QVariantList{"12"}}});
    ASSERT_TRUE(waitUntil([&] { return done; }));
    QObject::disconnect(c);
    ASSERT_TRUE(page->tagFilterNoticeView()->isVisible());
    const QString line = page->tagNoticeTitleLabel()->text();
    EXPECT_TRUE(
        line.contains(QStringLiteral("所选筛选选项中包含%1字体%2个，满足筛选条件字体").arg(name, count)))
        << line.toStdString();
    EXPECT_FALSE(line.contains("%3")) << line.toStdString();
}

// After a filter the keyboard goes where it is asked for: a read-only field
// (a row's family count, a title) never takes it, so none shows its words selected.
TEST_F(MemberFontsInProgram, NoReadOnlyFieldTakesTheKeyboardAfterAFilter) {
    KXMemberListView* page = openMemberPage();
    ASSERT_TRUE(page);
    bool done = false;
    auto c = QObject::connect(page, &KXMemberListView::filtered, [&] { done = true; });
    page->filterViewTagsClick({{"字体标签", QVariantList{"12"}}});
    ASSERT_TRUE(waitUntil([&] { return done; }));
    QObject::disconnect(c);
    window->activateWindow();
    testing_support::spin(50);
    const auto readOnlyFocused = [] {
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field && field->isReadOnly() ? field : nullptr;
    };
    for (int press = 0; press < 40; ++press) {
        QLineEdit* field = readOnlyFocused();
        ASSERT_FALSE(field) << "after " << press << " tabs: \"" << field->text().toStdString()
                            << "\" selected \"" << field->selectedText().toStdString() << "\"";
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(),
                        Qt::Key_Tab);
    }
}

TEST_F(MemberFontsInProgram, TheTrialOffersOpenMembershipButtonOpensThePurchaseWindow) {
    int accepted = 0;
    KXMemberGatePages::current()->showTrialOffer({{"alertImg", ""}, {"title", ""}}, [&] { ++accepted; });
    QPointer<KXSelectMemberAlertView> offer = window->findChild<KXSelectMemberAlertView*>();
    ASSERT_TRUE(offer);
    offer->OpenMemberBtn()->click();
    const QList<KXBuyMemberWindowController*> windows = purchaseWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.first()->urlString(), buyPage);
    EXPECT_EQ(accepted, 0);  // not the trial
    EXPECT_TRUE(waitUntil([&] { return !offer || !offer->isVisible(); }));
}

TEST_F(MemberFontsInProgram, TheFamilyButtonOpensTheFamilyOverThePageWithItsOwnPictures) {
    KXMemberListView* page = openMemberPage();
    ASSERT_TRUE(page);
    const QList<int> pageIds = testing_support::firstIds(page->dataArray());
    ASSERT_TRUE(pageIds.contains(701));
    const std::vector<KXFontBaseModelPtr> family = recordsOfRow(page, 701);
    ASSERT_EQ(family.size(), 4u);

    click(rowShowing(page, 701)->familyExpandBtn());
    KXFamilyFontListView* list = page->familyListView();
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_EQ(fontIdsOf(list->dataArray()), (QList<int>{701, 702, 703, 704}));
    for (const auto& f : list->dataArray())  // copies: the page's rows keep their own records
        EXPECT_NE(f.get(), family[size_t(f->fontid - 701)].get()) << f->fontid;
    EXPECT_EQ(list->geometry(), QRect(0, 40, page->width(), page->height() - 80));
    ASSERT_TRUE(page->backButton() && page->backButton()->isVisible());
    EXPECT_EQ(page->backButton()->geometry(), QRect(page->width() - 10 - 24, 8, 24, 24));
    EXPECT_EQ(page->familyIndex(), pageIds.indexOf(701));

    // A text typed meanwhile: the page and the family list each ask for their fonts' pictures.
    standin->setDefaultAnswer("getFontsImg", StandinServer::envelope(textPictures(
                                                 standin.baseUrl(), "yong", {201, 601, 701, 702, 703, 704})));
    standin->clearRequests();
    typePreview(page, "永字");
    ASSERT_TRUE(waitUntil([&] { return list->dataArray()[3]->image.endsWith("text/yong/704.png"); }));
    EXPECT_TRUE(list->dataArray()[3]->night_image.endsWith("text/yong/704_night.png"));
    EXPECT_EQ(list->customStr(), "永字");
    EXPECT_TRUE(pictureRequests().contains("永字:701,702,703,704"))
        << pictureRequests().join(" ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return family[3]->image.endsWith("text/yong/704.png"); }));

    // Emptying the text: the family list shows fresh copies with the catalogue's pictures.
    typePreview(page, "");
    ASSERT_TRUE(waitUntil([&] { return list->dataArray()[3]->image.endsWith("/images/704.png"); }));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->customStr().isEmpty()) << "its next pictures would be the old text's";

    // The theme button re-themes the family list with the page, by night and by day.
    for (const char* look : {"member-family-list-a", "member-family-list-b"}) {
        click(page->bottomView()->themeChangeBtn());
        const QImage shot = testing_support::screenshot(window, look);
        const QColor ground = KXThemeManager::themeManager().RightBGC();
        // Its header, and the ground below its last row.
        EXPECT_TRUE(pixelIs(shot, list->mapTo(window, QPoint(list->width() - 4, 4)), ground)) << look;
        EXPECT_TRUE(
            pixelIs(shot, list->mapTo(window, QPoint(list->width() / 2, list->height() - 10)), ground))
            << look;
    }

    // Back: the list goes and the page's rows are what they were.
    click(page->backButton());
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(page->backButton()->isVisible());
    EXPECT_EQ(testing_support::firstIds(page->dataArray()), pageIds);
    EXPECT_TRUE(rowShowing(page, 701));
}

TEST_F(MemberFontsInProgram, ATitleClickOpensTheDetailOverThePageAndARefusalOpensNothing) {
    KXMemberListView* page = openMemberPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(rowShowing(page, 601));
    click(rowShowing(page, 601)->titleLabel());
    ASSERT_TRUE(waitUntil([&] { return page->findChild<KXFontDetailView*>() != nullptr; }));
    auto* detail = page->findChild<KXFontDetailView*>();
    EXPECT_EQ(standin->lastRequest("getInfo")->form.value("fontid").toString(), "601");
    EXPECT_FALSE(detail->infoDic().isEmpty());
    EXPECT_EQ(detail->geometry(), page->rect());
    EXPECT_TRUE(detail->isVisible());
    delete detail;

    // The family's head opens its own detail; a refusal or an empty answer opens nothing.
    standin->scriptAnswer("getInfo", StandinReply::error(5, "没有详情"));
    click(rowShowing(page, 701)->titleLabel());
    // One request at a time, so each meets the answer scripted for it.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getInfo").size() == 2; }));
    StandinReply empty;
    empty.data = QVariant();
    standin->scriptAnswer("getInfo", empty);
    click(rowShowing(page, 601)->titleLabel());
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getInfo").size() == 3; }));
    QStringList asked;
    for (const auto& r : standin->requests("getInfo")) asked << r.form.value("fontid").toString();
    EXPECT_EQ(asked, (QStringList{"601", "701", "601"}));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the empty answer has come and been handled
    EXPECT_EQ(page->findChild<KXFontDetailView*>(), nullptr);
}

TEST_F(MemberFontsInProgram, PicturesOfTheTextGoToTheirFontsAndALateAnswerForAnOlderTextIsDropped) {
    KXMemberListView* page = openMemberPage();
    ASSERT_TRUE(page);
    const std::vector<KXFontBaseModelPtr> family = recordsOfRow(page, 701);
    ASSERT_EQ(family.size(), 4u);
    const KXFontBaseModelPtr single = recordsOfRow(page, 601).at(0);

    // A family in the window sends every font's id; an answer without a font leaves its picture.
    StandinReply pictures;
    pictures.data = textPictures(standin.baseUrl(), "spring", {601, 702});
    standin->scriptAnswer("getFontsImg", pictures);
    standin->clearRequests();
    typePreview(page, "春风");
    ASSERT_TRUE(waitUntil([&] { return single->image.endsWith("text/spring/601.png"); }));
    ASSERT_EQ(standin->requests("getFontsImg").size(), 1);
    const QStringList asked =
        standin->requests("getFontsImg").first().form.value("fids").toString().split(',');
    for (const char* id : {"601", "701", "702", "703", "704"}) EXPECT_TRUE(asked.contains(id)) << id;
    EXPECT_TRUE(family[1]->image.endsWith("text/spring/702.png"));
    EXPECT_TRUE(family[0]->image.endsWith("/images/701.png"));
    EXPECT_TRUE(rowShowing(page, 601));

    // The answer for "夏雨" is late; the text is emptied before it comes.
    StandinReply late;
    late.data = textPictures(standin.baseUrl(), "summer", {601, 701, 702, 703, 704});
    late.delayMs = 600;
    standin->scriptAnswer("getFontsImg", late);
    testing_support::AnswerArrivals lateAnswer("getFontsImg");
    typePreview(page, "夏雨");
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getFontsImg").size() == 2; }));
    typePreview(page, "");
    ASSERT_TRUE(waitUntil([&] {
        const auto again = recordsOfRow(page, 601);
        return !again.empty() && again[0] != single && again[0]->image.endsWith("/images/601.png");
    }));
    lateAnswer.waitFor(1);
    for (const KXFontEntry& e : page->dataArray())
        for (const auto& f : e.fonts) EXPECT_FALSE(f->image.contains("text/summer/")) << f->fontid;
}

TEST_F(MemberFontsInProgram, TheTrialOfferOutlinesItsOpenMembershipButtonByDayAndByNight) {
    for (bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        KXThemeManager::themeManager().setIsNight(day);  // true selects the day look
        KXMemberGatePages::current()->showTrialOffer({{"alertImg", ""}, {"title", ""}}, [] {});
        QPointer<KXSelectMemberAlertView> offer = window->findChild<KXSelectMemberAlertView*>();
        ASSERT_TRUE(offer);
        testing_support::spin(50);
        KXBaseButton* open = offer->OpenMemberBtn();
        const QImage shot =
            testing_support::screenshot(offer, QStringLiteral("trial-offer-%1").arg(day ? "day" : "night"));
        // The outline at the button's left and top edges; inside it the backdrop shows through.
        const QPoint left = open->mapTo(offer, QPoint(0, open->height() / 2));
        const QPoint top = open->mapTo(offer, QPoint(open->width() / 2, 0));
        EXPECT_TRUE(pixelIs(shot, left, QColor(255, 213, 94), 40));
        EXPECT_TRUE(pixelIs(shot, top, QColor(255, 213, 94), 40));
        EXPECT_FALSE(pixelIs(shot, top + QPoint(0, 3), QColor(255, 213, 94), 40)) << "no fill";
        EXPECT_EQ(offer->GetNowBtn()->titleFont().weight(), QFont::Medium);
        // The agreement link lies clear of the outlined button.
        EXPECT_FALSE(open->geometry().intersects(offer->seeAgreementBtn()->geometry()));
        offer->closeBtnClick();
        ASSERT_TRUE(waitUntil([&] { return !offer || !offer->isVisible(); }));
    }
    KXThemeManager::themeManager().setIsNight(true);
}

TEST_F(MemberFontsInProgram, AskedToLeaveWithoutRedisplayThePageTakesTheCurrentLookAndStays) {
    KXMemberListView* page = openMemberPage();
    ASSERT_TRUE(page);
    QWidget* parent = page->parentWidget();
    // The look changes where the page does not hear of it.
    KXThemeManager::themeManager().setIsNight(false);
    const QColor night = KXThemeManager::themeManager().RightBGC();
    ASSERT_NE(page->layerBackgroundColor(), night);
    page->removeFromSuperviewWithoutNeedingDisplay();
    EXPECT_EQ(page->parentWidget(), parent);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->layerBackgroundColor(), night);
    const QImage shot = testing_support::screenshot(page, QStringLiteral("member-page-retheme-night"));
    EXPECT_TRUE(pixelIs(shot, QPoint(page->width() - 3, 45), night, 6));
    KXThemeManager::themeManager().setIsNight(true);
}
