// The licence purchase pages against the stand-in: the cart list's selection
// and removal, the kind chooser with its pop-up, the offer detail's prices,
// the order confirmation's pricing (stale answers dropped) and its hand-over
// to the browser, and how the pages look.

#include "Home/Filter/KXFilterTagButton.h"
#include "Home/Licences/KXFontSaleBuyView.h"
#include "Home/Licences/KXFontsSaleList.h"
#include "Home/Licences/KXFontsSaleOrderView.h"
#include "Home/Licences/KXSaleBrandPages.h"
#include "Home/Licences/KXSaleText.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "SaleTestSupport.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "standin/StandinServer.h"
#include "support/AnswerArrivals.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <optional>

using namespace testing_support;

namespace {

KXFontBaseModelPtr font(int id, const QString& name, const QString& marketing = {}) {
    auto f = std::make_shared<KXFontBaseModel>();
    f->fontid = id;
    f->fontname = name;
    f->marketing = marketing;
    return f;
}

// There is one font for each price class. The second carries "m2,vip" to show that its class is
// found among several marks.
std::vector<KXFontBaseModelPtr> threeFonts() {
    return {font(31, "墨韵宋体", "m1"), font(32, "远山黑体", "m2,vip"), font(33, "清风手写", "m20")};
}

// The catalogue the cart's fonts are read from: the three fonts above.
QVariantList cartCatalogue() {
    // The first standard font serves as a template, so a row keeps every column the catalogue has
    // and only the four set below differ.
    const QVariantMap model = standardCatalogueFonts().first().toMap();
    QVariantList rows;
    for (const KXFontBaseModelPtr& f : threeFonts()) {
        QVariantMap row = model;
        row["fontid"] = f->fontid;
        row["fontname"] = f->fontname;
        row["sort_name"] = QStringLiteral("cart%1").arg(f->fontid);
        row["marketing"] = f->marketing;
        rows << row;
    }
    return rows;
}

// The models are held by shared pointers, which compare by address, so the tests compare ids to
// recognise fonts that were read anew from the catalogue.
QList<int> idsOf(const std::vector<KXFontBaseModelPtr>& fonts) {
    QList<int> ids;
    for (const auto& f : fonts) ids << f->fontid;
    return ids;
}

// Holds every thread of the shared pool, so work queued there waits until release().
class HeldPool {
  public:
    // Starts one blocking job for each thread the pool may run, then waits for that many start
    // signals. With 4 threads it returns only after 4 jobs sit at the gate, so anything queued
    // afterwards has no thread to run on. Work already running in the pool delays the return until
    // it ends.
    HeldPool() {
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                // The signal comes before the wait at the gate. The other way round, the
                // constructor would wait for signals that no job could give.
                m_started.release();
                m_gate.acquire();
            });
        m_started.acquire(threads);
        m_held = threads;
    }
    ~HeldPool() { release(); }
    // Gives the gate one permit for each held job. Setting m_held to zero makes a second call
    // harmless, as happens when the destructor runs after an explicit release.
    void release() {
        m_gate.release(m_held);
        m_held = 0;
    }

  private:
    QSemaphore m_started, m_gate;
    int m_held = 0;
};

// An activity price of 0 means no promotion, so this brand sells at its regular 120 until a test
// overwrites the fields it needs.
QVariantMap pagesBrand(const QString& id, const QString& name) {
    return {{"brand_id", id},      {"brand_name", name}, {"auth_scope", "商业使用"}, {"price", 120},
            {"activity_price", 0}, {"base_price", 99},   {"good_price", 199},        {"year", "1"}};
}

QString hudText() {
    return MLHudAlert::exists() ? MLHudAlert::shared().messageField()->text() : QString();
}

// Every amount is present in the answer, and the given ones replace the defaults by key. Passing
// only price "111" leaves the other six at 0.
QVariantMap priceAnswer(const QVariantMap& amounts) {
    QVariantMap data{{"price", "398"},   {"favorable_price", 0}, {"base_price", 0}, {"good_price", 0},
                     {"heart_price", 0}, {"activity_price", 0},  {"vip_price", 0}};
    for (auto it = amounts.begin(); it != amounts.end(); ++it) data[it.key()] = it.value();
    return data;
}

class SalePagesTest : public ::testing::Test {
  protected:
    // Resets what outlives a single test: the message, the shared list of authorisations and the
    // catalogue file. Without this a test could read what the one before it left behind.
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        // Messages stay for five seconds, long enough for hudText() to read them after a click.
        MLHudAlert::setDismissDelayMs(5000);
        MLHudAlert::alertWithWindow(nullptr, 0, QString());
        KXSelectedAuthorisations::setShared(nullptr);
        ASSERT_TRUE(writeCatalogue(KXPaths::catalogueFile(), cartCatalogue()));
        window.resize(560, 640);
        window.show();
    }
    // Gives the page the whole window and shows it. The explicit show() is needed because the
    // window is already visible, and a child widget added to a visible parent stays hidden until
    // it is shown itself.
    template <class Page>
    Page* open(Page* page) {
        page->setGeometry(window.rect());
        page->show();
        return page;
    }
    // The fonts go in before the brands, so that each brand starts with all three of them. The
    // first pricing then carries "31,32,33" for every brand.
    KXFontsSaleOrderView* openOrder(const KXBrandList& brands) {
        auto* page = open(new KXFontsSaleOrderView(&window));
        page->setBuyCartFonts(threeFonts());
        page->setDataA(brands);
        return page;
    }
    // Gives an empty map when nothing was sent to the path, so a test should first wait for the
    // request if it means to check that a key is absent.
    QVariantMap lastOrderInfo(const QString& path) {
        const auto request = standin->lastRequest(path);
        return request ? request->form : QVariantMap();
    }

    ScopedStandin standin;
    QWidget window;
};

}  // namespace

// One page is used throughout, and each block starts from the selection and the mode the block
// before it left.
TEST_F(SalePagesTest, CartListSelectionCountAndRemoval) {
    auto* page = open(new KXFontsSaleList(&window));
    EXPECT_TRUE(page->listTableview()->isHidden());  // nothing loads the cart

    // Select all on an empty cart changes nothing.
    page->allSelectedbtn()->click();
    // The click would normally check the button, so finding it unchecked shows that the page
    // turned it back for want of rows.
    EXPECT_FALSE(page->allSelectedbtn()->isChecked());
    EXPECT_EQ(KXStyledText::of(page->fontsNumLabel()).text, "已选0款");

    std::vector<KXFontBaseModelPtr> fonts;
    for (int id : {12, 34, 56, 78, 90}) fonts.push_back(font(id, QStringLiteral("字体%1").arg(id), "m1"));
    page->setDataA(fonts);
    QApplication::processEvents();
    // Scrolls the row into view and lets the table settle before asking for its cell. The cell is
    // looked up anew on each call and never kept across scrolling.
    auto rowBox = [&](int row) {
        page->listTableview()->scrollRowToVisible(row);
        QApplication::processEvents();
        return static_cast<KXFontSaleListCell*>(page->listTableview()->viewAtRow(row))->checkBtn();
    };
    for (int row : {0, 1, 2}) rowBox(row)->click();
    KXStyledText count = KXStyledText::of(page->fontsNumLabel());
    EXPECT_EQ(count.text, "已选3款");
    // In "已选3款" index 2 is the number and index 3 the character after it. Only the number has a
    // colour and size of its own.
    EXPECT_EQ(count.at(2).colour, QColor(238, 84, 84));
    EXPECT_EQ(count.at(2).pixelSize, 16);
    EXPECT_FALSE(count.at(3).colour.isValid());
    EXPECT_FALSE(page->allSelectedbtn()->isChecked());
    for (int row : {3, 4}) rowBox(row)->click();
    // The button follows the rows: checking the fifth and last box by hand turns it on, and
    // unchecking any row turns it off again.
    EXPECT_TRUE(page->allSelectedbtn()->isChecked());
    rowBox(1)->click();
    EXPECT_FALSE(page->allSelectedbtn()->isChecked());
    EXPECT_EQ(KXStyledText::of(page->fontsNumLabel()).text, "已选4款");

    page->allSelectedbtn()->click();  // on: every font, in row order
    // Font 34 was the one missing before this click. Had it merely been appended, the list would
    // read 12, 56, 78, 90, 34, so the order shows that the selection is rebuilt from the rows.
    EXPECT_EQ(page->selectedArray(), (QList<int>{12, 34, 56, 78, 90}));
    EXPECT_TRUE(rowBox(4)->isChecked());
    EXPECT_TRUE(rowBox(0)->isChecked());
    page->allSelectedbtn()->click();
    EXPECT_TRUE(page->selectedArray().isEmpty());
    EXPECT_FALSE(rowBox(0)->isChecked());

    // Buying nothing warns; manage mode keeps the selection.
    page->buyBtn()->click();
    EXPECT_EQ(hudText(), "没有选中字体");
    rowBox(0)->click();
    rowBox(1)->click();
    // There is no border until manage mode has been entered once. The loop below finds that it
    // then remains.
    EXPECT_FALSE(page->buyBtn()->layer().hasBorder());
    page->manaBtn()->click();
    EXPECT_EQ(page->buyBtn()->title(), "删除");
    EXPECT_EQ(page->manaBtn()->title(), "完成");
    EXPECT_EQ(page->selectedArray(), (QList<int>{12, 34}));
    // Manage mode draws a red edge on the white button; it stays in buy mode.
    for (const char* mode : {"manage", "buy"}) {
        const QImage button = page->buyBtn()->grab().toImage();
        EXPECT_TRUE(pixelIs(button, {0, button.height() / 2}, QColor(217, 42, 42), 40)) << mode;
        EXPECT_EQ(page->buyBtn()->layer().borderColor, QColor(217, 42, 42)) << mode;
        EXPECT_EQ(page->buyBtn()->layer().borderWidth, 1) << mode;
        EXPECT_EQ(page->buyBtn()->layer().cornerRadius, 4) << mode;
        // The first pass switches from manage to buy and the second switches back, so the page is
        // in manage mode after the loop. The deletion below relies on that.
        page->manaBtn()->click();
    }
    EXPECT_EQ(page->buyBtn()->title(), "删除");
    EXPECT_EQ(page->selectedArray(), (QList<int>{12, 34}));

    // In manage mode the buy button opens the delete dialog, and nothing is removed until the
    // dialog is confirmed.
    page->buyBtn()->click();
    auto* dialog = window.findChild<KXDeleteBuyCartsView*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->contentLabel()->text(), "确定将这2款字体删除");
    screenshot(&window, "sale-cart-delete");
    dialog->sureBtn()->click();
    // The count drops to zero as soon as the dialog is confirmed, whereas the table hides later
    // and has to be waited for.
    EXPECT_EQ(KXStyledText::of(page->fontsNumLabel()).text, "已选0款");
    ASSERT_TRUE(waitUntil([&] { return page->listTableview()->isHidden(); }));
    EXPECT_EQ(lastOrderInfo("delCarts").value("fids"), "12,34");
}

TEST_F(SalePagesTest, CartBuyOpensOneChooserWhoseConfirmNeedsABrand) {
    auto* page = open(new KXFontsSaleList(&window));
    page->setDataA({font(31, "墨韵宋体"), font(32, "远山黑体")});
    page->allSelectedbtn()->click();
    page->buyBtn()->click();
    // The second click finds the chooser already open and must not stack another one on top of it.
    page->buyBtn()->click();
    EXPECT_EQ(page->findChildren<KXFontsSaleAuthorizeView*>().size(), 1);
    KXFontsSaleAuthorizeView* chooser = page->chooser();
    ASSERT_TRUE(chooser);
    // Waits for three things that may arrive at different times: the two kinds, the index of their
    // three brands, and the two cart fonts read from the catalogue. The checks below need all of
    // them.
    ASSERT_TRUE(waitUntil([&] {
        return chooser->dataA().size() == 2 && chooser->brandsDic().size() == 3 &&
               chooser->buyCartFonts().size() == 2;
    }));
    EXPECT_EQ(KXSaleAuth::sellInfo(), "授权限时八折");
    // The first kind has two brands, which makes a row of 100, and the table's row rectangle is 3
    // higher.
    EXPECT_EQ(chooser->listTableview()->rectOfRow(0).height(), 100 + 3);

    chooser->sureBtn()->click();
    EXPECT_EQ(hudText(), "请选择至少一个授权");
    EXPECT_FALSE(chooser->orderView());

    // Hovering a brand shows its prices, with the promotion's regular price struck through.
    QApplication::processEvents();
    auto* row = static_cast<KXFontSaleAuthorizeCell*>(chooser->listTableview()->viewAtRow(0));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->brandButtons().size(), 2);
    // The hover handler is called directly, so the result does not depend on where the real mouse
    // pointer is.
    chooser->KXFontSaleAuthorizeCellButtonMouseEntered(row->brandButtons().at(0));
    KXFontsSaleAlertView* alert = chooser->alertView();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->normalCaption()->text(), "基础字");
    EXPECT_EQ(alert->qualityCaption()->text(), "精品字");
    EXPECT_EQ(alert->normalLabel()->text(), "¥199起");
    EXPECT_EQ(alert->qualityLabel()->text(), "¥399起");
    EXPECT_LE(alert->normalCaption()->geometry().right(), alert->normalLabel()->x());
    KXStyledText price = KXStyledText::of(alert->priceLabel());
    // Index 1 is the first digit of 88 and is drawn at 18 pixels. Index 3 is the character after
    // the amount, and its size of 0 means that none is set for it.
    EXPECT_EQ(price.text, "￥88元起");
    EXPECT_EQ(price.at(1).pixelSize, 18);
    EXPECT_EQ(price.at(3).pixelSize, 0);
    EXPECT_EQ(KXStyledText::of(alert->origLabel()).text, "￥120元起");
    EXPECT_TRUE(KXStyledText::of(alert->origLabel()).at(0).strikeOut);
    EXPECT_LT(alert->y(),
              row->brandButtons().at(0)->mapTo(chooser->listTableview()->viewport(), QPoint()).y());
    chooser->KXFontSaleAuthorizeCellButtonMouseEntered(row->brandButtons().at(1));
    // The second brand has no promotion, so its regular price takes the main place and the
    // struck-through line must be emptied of the first brand's 120.
    EXPECT_EQ(KXStyledText::of(alert->priceLabel()).text, "￥199元起");
    EXPECT_TRUE(alert->origLabel()->text().isEmpty());
    chooser->KXFontSaleAuthorizeCellButtonMouseExited(row->brandButtons().at(1));
    EXPECT_TRUE(waitUntil([&] { return alert->isHidden(); }));

    // A button further down gets its pop-up below it.
    auto* second = static_cast<KXFontSaleAuthorizeCell*>(chooser->listTableview()->viewAtRow(1));
    ASSERT_TRUE(second);
    KXBaseButton* personal = second->brandButtons().at(0);
    chooser->KXFontSaleAuthorizeCellButtonMouseEntered(personal);
    // The point lies five below the button's lower edge, in the coordinates of the table's
    // viewport. The pop-up is expected there, shifted right by 3.
    const QPoint below =
        personal->mapTo(chooser->listTableview()->viewport(), QPoint(0, personal->height() + 5));
    EXPECT_EQ(alert->geometry(), QRect(below.x() + 3, below.y(), 191, 147));
    const QImage shot = screenshot(&window, "sale-chooser-popup");
    // The point is halfway across the 191 wide pop-up and 2 below its top. White there shows that
    // the pop-up is really painted over the rows.
    EXPECT_TRUE(pixelIs(shot, alert->mapTo(&window, QPoint(95, 2)), Qt::white));
    chooser->KXFontSaleAuthorizeCellButtonMouseExited(personal);

    // Clicking a brand twice leaves the selection as it was; once, it is chosen.
    row->brandButtons().at(0)->click();
    row->brandButtons().at(0)->click();
    EXPECT_TRUE(chooser->selectedA()->isEmpty());
    row->brandButtons().at(1)->click();
    ASSERT_EQ(chooser->selectedA()->size(), 1);
    chooser->sureBtn()->click();
    ASSERT_TRUE(chooser->orderView());
    EXPECT_EQ(KXSelectedAuthorisations::shared(), chooser->selectedA());  // one list, not a copy
    // The order gets the cart's fonts, read from the catalogue, and the chosen brand.
    KXFontsSaleOrderView* order = chooser->orderView();
    EXPECT_EQ(idsOf(order->buyCartFonts()), (QList<int>{31, 32}));
    EXPECT_EQ(order->dataA().size(), 1);
    // Font 32 is chosen without any click on the order page, since a brand handed over by the
    // chooser starts with all the cart's fonts.
    EXPECT_TRUE(order->order().isChosen(KXSaleAuth::brandId(order->dataA().first()), "32"));
}

TEST_F(SalePagesTest, AConfirmBeforeTheCartsFontsAreReadStillHandsThemToTheOrder) {
    auto* page = open(new KXFontsSaleList(&window));
    page->setDataA({font(31, "墨韵宋体"), font(32, "远山黑体")});
    page->allSelectedbtn()->click();
    // The pool has to be held before the buy button is clicked, because that click leads to the
    // catalogue read. The kinds still arrive while it is held, as the wait below shows.
    std::optional<HeldPool> pool(std::in_place);  // the catalogue read waits
    page->buyBtn()->click();
    KXFontsSaleAuthorizeView* chooser = page->chooser();
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(waitUntil([&] { return chooser->dataA().size() == 2; }));
    QApplication::processEvents();
    auto* row = static_cast<KXFontSaleAuthorizeCell*>(chooser->listTableview()->viewAtRow(0));
    ASSERT_TRUE(row);
    row->brandButtons().at(1)->click();
    chooser->sureBtn()->click();
    // Guards the test itself: had the fonts been read by now, the confirm would not have been
    // early and the rest would prove nothing.
    ASSERT_TRUE(chooser->buyCartFonts().empty()) << "the read was meant to be still running";

    // Destroying the holder opens the gate. The read can then run, and the order opens from the
    // earlier confirm without a second click.
    pool.reset();
    ASSERT_TRUE(waitUntil([&] { return chooser->buyCartFonts().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return chooser->orderView() != nullptr; }));
    KXFontsSaleOrderView* order = chooser->orderView();
    EXPECT_EQ(idsOf(order->buyCartFonts()), (QList<int>{31, 32}));
    EXPECT_EQ(order->dataA().size(), 1);
    // Exactly one pricing is sent and it names both fonts, so the page did not ask for a price
    // while its fonts were still missing.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getPrice").size() == 1; }));
    const QJsonDocument sent = QJsonDocument::fromJson(lastOrderInfo("getPrice").value("info").toByteArray());
    EXPECT_EQ(sent.array().at(0).toObject().value("fids").toString(), "31,32");
}

TEST_F(SalePagesTest, OfferDetailShowsPricesYearsAndNotes) {
    // The announcement is set before the page is opened, and the page shows it in adLabel()
    // further down.
    KXSaleAuth::setSellInfo("授权限时八折");
    auto* detail = open(new KXFontSaleBuyView(&window));
    QVariantMap b = pagesBrand("41", "墨韵字库");
    b["activity_price"] = 99;
    b["price"] = 199;
    b["base_year"] = 1;
    b["good_year"] = 2;
    b["buyinfo"] = "第一行<br/>第二行<br/>第三行";
    detail->setDataDic(b);
    KXStyledText price = KXStyledText::of(detail->priceLabel());
    // The text starts with a line break at index 0, so 1 and 2 are the digits of 99 and 6 is the
    // number of years. The loop checks that just these are large and red, and index 3 has no size
    // of its own.
    EXPECT_EQ(price.text, "\n99元起/1年");
    for (int i : {1, 2, 6}) {
        EXPECT_EQ(price.at(i).pixelSize, 20) << i;
        EXPECT_EQ(price.at(i).colour, QColor(208, 48, 48)) << i;
    }
    EXPECT_EQ(price.at(3).pixelSize, 0);
    EXPECT_EQ(KXStyledText::of(detail->oriPriceLabel()).text, "\n原价：199元起");
    // Index 3 is the colon before the amount, so the strike covers more than the digits.
    EXPECT_TRUE(KXStyledText::of(detail->oriPriceLabel()).at(3).strikeOut);
    EXPECT_EQ(detail->basePriceLabel()->text(), "99元起/1年");
    EXPECT_EQ(detail->qualityPriceLabel()->text(), "199元起/2年");
    // Each of the two <br/> marks becomes a line break, which makes three lines.
    EXPECT_EQ(detail->notesLabel()->text().split('\n').size(), 3);
    EXPECT_EQ(detail->adLabel()->text(), "授权限时八折");
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        const QImage shot = screenshot(&window, day ? "sale-offer-detail-day" : "sale-offer-detail-night");
        for (QLabel* badge : {detail->iconView(), detail->iconView2()}) {
            ASSERT_TRUE(badge->isVisible());
            EXPECT_FALSE(badge->text().isEmpty());
            // The point lies just inside the badge's corner, away from its text, so it shows the
            // background, which is the same red by day and by night.
            EXPECT_TRUE(pixelIs(shot, badge->mapTo(&window, QPoint(1, 1)), QColor(238, 84, 84)));
        }
    }
    // The theme belongs to a shared manager, so the day look is put back for whatever runs next.
    KXThemeManager::themeManager().setIsNight(true);

    b["activity_price"] = 0;
    b["buyinfo"] = QVariant::fromValue(nullptr);
    // The same page is filled a second time. The lines without a value now must be emptied, or the
    // struck price and the three notes would remain from the first offer.
    detail->setDataDic(b);
    EXPECT_EQ(KXStyledText::of(detail->priceLabel()).text, "\n199元起/1年");
    EXPECT_TRUE(detail->oriPriceLabel()->text().isEmpty());
    EXPECT_TRUE(detail->notesLabel()->text().isEmpty());

    // See order tells the main window once, without an object, and the detail closes.
    int posted = 0;
    QObject observer;
    // A notice without user info adds 1 and one with it adds 100. A total of exactly 1 therefore
    // proves both that it came once and that it carried no object.
    KXNotificationCenter::defaultCenter().addObserver(
        "buyCartsGoToOrder", &observer,
        [&](const KXNotification& n) { posted += n.userInfo.isEmpty() ? 1 : 100; });
    QPointer<KXFontSaleBuyView> alive(detail);
    detail->seeOrderBtn()->click();
    EXPECT_EQ(posted, 1);
    // An object given to deleteLater() goes only when its deferred delete event is delivered, so
    // that event is sent here by hand. The QPointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // The observer's function refers to local variables, so it has to be taken out of the shared
    // centre before they go out of scope.
    KXNotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(SalePagesTest, OrderPricesEveryChoiceAndShowsOnlyTheNewestAnswer) {
    const QVariantMap a = pagesBrand("7", "墨韵字库"), b = pagesBrand("12", "远山字库");
    auto* page = openOrder({a, b});
    QApplication::processEvents();
    // A row is 70 high plus 35 for each font, so three fonts make 175.
    EXPECT_EQ(page->listTableview()->rectOfRow(0).height(), 70 + 3 * 35);
    auto* row = static_cast<KXFontsSaleOrderViewCell*>(page->listTableview()->viewAtRow(0));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->fontBtnA().size(), 3);
    for (KXBaseButton* box : row->fontBtnA()) EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(row->fontBtnA().at(2)->title(), "【晴岚字】 清风手写");
    EXPECT_EQ(row->fontBtnA().at(1)->title(), "【基础字】 远山黑体");

    // Fonts are counted once for each brand: two brands with three fonts each make six, although
    // there are only three different fonts.
    ASSERT_TRUE(waitUntil([&] { return page->fontsNumLabel()->text() == "已选2种授权，6款字体"; }));
    const QJsonDocument sent = QJsonDocument::fromJson(lastOrderInfo("getPrice").value("info").toByteArray());
    EXPECT_EQ(sent.array().size(), 2);
    EXPECT_EQ(sent.array().at(0).toObject().value("fids").toString(), "31,32,33");
    EXPECT_TRUE(lastOrderInfo("getPrice").contains("brand_id"));
    EXPECT_TRUE(page->allSelectBtn()->isChecked());

    // A slow answer for an older choice arrives after the newer one: the newer stays.
    StandinReply slow;
    slow.data = priceAnswer({{"price", "111"}});
    slow.delayMs = 600;
    standin->scriptAnswer("getPrice", slow);
    StandinReply quick;
    quick.data = priceAnswer({{"price", "222"},
                              {"favorable_price", "0.80"},
                              {"heart_price", 0},
                              {"base_price", 30},
                              {"vip_price", 5}});
    // Scripted answers are used up in the order they are given. The click that takes font 31 out
    // gets the 600 ms one, and the click that puts it back gets this one.
    standin->scriptAnswer("getPrice", quick);
    const qsizetype before = standin->requests("getPrice").size();
    // Set up before the clicks, so that both answers are counted.
    AnswerArrivals prices("getPrice");
    row->fontBtnA().at(0)->click();  // off: the first brand loses font 31
    EXPECT_FALSE(page->allSelectBtn()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getPrice").size() == before + 1; }));
    row->fontBtnA().at(0)->click();  // on again
    ASSERT_TRUE(waitUntil([&] { return KXStyledText::of(page->countPriceLabel()).text == "合计：￥222"; }));
    prices.waitFor(2);  // the slow one too
    // The same text is checked again once both answers are in. Only this second check can catch
    // the late 111 replacing the 222.
    EXPECT_EQ(KXStyledText::of(page->countPriceLabel()).text, "合计：￥222");
    EXPECT_TRUE(page->allSelectBtn()->isChecked());
    KXStyledText total = KXStyledText::of(page->countPriceLabel());
    // In "合计：￥222" index 3 is the currency sign and 4 the first digit, while index 2, the colon,
    // keeps the label's own size.
    EXPECT_EQ(total.at(3).colour, QColor(238, 84, 84));
    EXPECT_EQ(total.at(4).pixelSize, 16);
    EXPECT_EQ(total.at(2).pixelSize, 0);
    // A discount of "0.80" has a whole part of 0 and counts as none, so both the text and the
    // button for its details stay away.
    EXPECT_TRUE(page->allDiscountLabel()->text().isEmpty());
    EXPECT_TRUE(page->seeDetailDiscountBtn()->isHidden());
    // A price class that costs nothing is given a single space and a line height of 0.1, which all
    // but closes its line. The base price of 30 keeps the normal 13.
    EXPECT_EQ(page->heartPriceLabel()->text(), " ");
    EXPECT_DOUBLE_EQ(KXFontsSaleOrderView::lineHeight(page->heartPriceLabel()), 0.1);
    EXPECT_EQ(page->basePriceLabel()->text(), "基础字：¥30");
    EXPECT_DOUBLE_EQ(KXFontsSaleOrderView::lineHeight(page->basePriceLabel()), 13);
    EXPECT_FALSE(page->vipDiscountLabel()->isHidden());
    EXPECT_EQ(page->vipDiscountLabel()->text(), "-￥5");
    EXPECT_EQ(page->bottomViewHeight(), 122);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(page->discountDetailBgView()->graphicsEffect());
    ASSERT_TRUE(shadow);
    // An alpha of 51 out of 255 is a black at 20 percent.
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 51));
    EXPECT_EQ(shadow->offset(), QPointF(0, 0));
    EXPECT_EQ(shadow->blurRadius(), 7);
    screenshot(&window, "sale-order");

    // The last box of a row cannot go off.
    row->fontBtnA().at(0)->click();
    row->fontBtnA().at(1)->click();
    row->fontBtnA().at(2)->click();
    // Fonts 31 and 32 have gone, so the third click would leave the brand without any font. The
    // box goes back to checked and the order keeps 33.
    EXPECT_TRUE(row->fontBtnA().at(2)->isChecked());
    EXPECT_EQ(hudText(), "请选择至少一款字体");
    EXPECT_TRUE(page->order().isChosen("7", "33"));
    EXPECT_FALSE(page->order().isChosen("7", "31"));

    // All on chooses every font again; all off asks nothing, shows zero texts, and buying warns.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getPrice").size() == before + 4; }));
    // Four requests since the count was taken: two from the clicks on the first box and two from
    // taking out 31 and 32. The refused click asked for no price.
    EXPECT_FALSE(page->allSelectBtn()->isChecked());
    page->allSelectBtn()->click();
    EXPECT_TRUE(page->order().isChosen("7", "31"));
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getPrice").size() == before + 5; }));
    const qsizetype asked = before + 5;
    page->allSelectBtn()->click();
    EXPECT_EQ(page->countPriceLabel()->text(), "合计：￥0");
    EXPECT_EQ(page->fontsNumLabel()->text(), "已选0种授权，0款字体");
    QApplication::processEvents();
    for (KXBaseButton* box : row->fontBtnA()) EXPECT_FALSE(box->isChecked());  // the rows show the choice
    page->buyBtn()->click();
    EXPECT_EQ(hudText(), "请选择至少一个授权及字体");
    requestsSentSoFarAnswered();  // a pricing or order sent would have reached the service
    EXPECT_EQ(standin->requests("getPrice").size(), asked);
    EXPECT_FALSE(standin->lastRequest("subOrder"));
}

TEST_F(SalePagesTest, ReselectionAndRemovalChangeTheOrdersBrands) {
    const QVariantMap a = pagesBrand("7", "墨韵字库"), b = pagesBrand("12", "远山字库"),
                      c = pagesBrand("30", "清风字库");
    auto* page = openOrder({a, b});
    // The order page is opened directly here, so the test shares the list that the chooser would
    // otherwise share. The checks at the end expect it to shrink along with the order.
    KXSelectedAuthorisations::setShared(std::make_shared<KXBrandList>(KXBrandList{a, b}));
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getPrice").size() == 1; }));
    QApplication::processEvents();
    // Brand 12 gives up font 31, so that the reselection below can show whether a kept brand also
    // keeps its own choice.
    static_cast<KXFontsSaleOrderViewCell*>(page->listTableview()->viewAtRow(1))->fontBtnA().at(0)->click();

    page->KXFontsSaleOrderViewCellAddClassClick({});
    auto* sheet = page->findChild<KXFontsSaleReselectedView*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(*sheet->selectedA(), (KXBrandList{a, b}));
    // Each call switches one brand in the sheet: the first takes brand 7 out and the second adds
    // brand 30. The order itself changes only when the sheet is confirmed.
    sheet->KXFontSaleAuthorizeCellButtonClick(a);
    sheet->KXFontSaleAuthorizeCellButtonClick(c);
    sheet->sureBtn()->click();
    EXPECT_EQ(page->dataA(), (KXBrandList{b, c}));
    EXPECT_EQ(page->infoString(), R"([{"bid":"12","fids":"32,33"},{"bid":"30","fids":"31,32,33"}])");
    // The new brand's row fades in; the kept one stays still and the dropped one goes at once.
    auto opacityOf = [&](int row) -> std::optional<double> {
        auto* effect =
            qobject_cast<QGraphicsOpacityEffect*>(page->listTableview()->viewAtRow(row)->graphicsEffect());
        return effect ? std::optional(effect->opacity()) : std::nullopt;
    };
    // Row 1 is now the new brand. A row that is not fading has no opacity effect at all, so an
    // empty result means that it stands still, and the effect is expected to go when the fade
    // ends.
    ASSERT_TRUE(opacityOf(1).has_value());
    EXPECT_LT(*opacityOf(1), 1.0);
    EXPECT_FALSE(opacityOf(0).has_value());
    EXPECT_TRUE(page->listTableview()->findChildren<QLabel*>("fadingRow").isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !opacityOf(1).has_value(); }));
    // Three pricings so far: one on opening, one for the font taken out and one for the confirmed
    // reselection.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getPrice").size() == 3; }));

    // Back from a sheet changes nothing.
    page->KXFontsSaleOrderViewCellAddClassClick({});
    // An earlier sheet may still be among the children, so the newest one is taken from the end of
    // the list.
    sheet = page->findChildren<KXFontsSaleReselectedView*>().last();
    sheet->KXFontSaleAuthorizeCellButtonClick(b);
    sheet->backBtnClick();
    EXPECT_EQ(page->dataA(), (KXBrandList{b, c}));

    // Removing both brands empties the order and hides its table; each row fades out.
    for (int i = 0; i < 2; ++i) {
        page->KXFontsSaleOrderViewCellremoveClassClick(page->dataA().first());
        auto* confirm = page->findChildren<KXFontsSaleDeleteAuthView*>().last();
        confirm->sureBtn()->click();
        if (i == 0) {
            // The removed row lives on as a label named "fadingRow" while it fades. It keeps the
            // place at the top that the row had, and it has to be gone before the second removal.
            const auto fading = page->listTableview()->findChildren<QLabel*>("fadingRow");
            ASSERT_EQ(fading.size(), 1);
            EXPECT_EQ(fading.first()->geometry().top(), 0);
            EXPECT_TRUE(waitUntil(
                [&] { return page->listTableview()->findChildren<QLabel*>("fadingRow").isEmpty(); }));
        }
        QApplication::processEvents();
    }
    EXPECT_TRUE(page->dataA().isEmpty());
    EXPECT_TRUE(page->listTableview()->isHidden());
    // The shared list shrinks with the order, so reopening the choice would not bring removed
    // brands back.
    EXPECT_EQ(KXSelectedAuthorisations::shared()->size(), 0);
    EXPECT_EQ(page->infoString(), "[]");
}

TEST_F(SalePagesTest, SubmittedOrderGoesToTheBrowserAndCountsDown) {
    SaleUrlRecorder browser;
    // The mark is stored outside the page, so it is cleared first. The "2" found later can then
    // only come from this test.
    UserDefaults::standard().setValue("my_orderClick", QString());
    QStringList objects;
    QObject observer;
    KXNotificationCenter::defaultCenter().addObserver(
        "buyCartsGoToOrder", &observer,
        [&](const KXNotification& n) { objects << n.userInfo.value("object").toString(); });

    // A flagged order waits for the user: rethink keeps the page as it was.
    auto* page = openOrder({pagesBrand("7", "墨韵字库")});
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getPrice").size() == 1; }));
    StandinReply flagged;
    flagged.data = QVariantMap{{"carts_error", 1}, {"jump_url", standin.baseUrl() + "web/pay?order=1"}};
    standin->scriptAnswer("subOrder", flagged);
    page->buyBtn()->click();
    KXFontsSaleCheckOrderView* check = nullptr;
    // The condition also stores the view it finds, so check is set once the wait succeeds.
    ASSERT_TRUE(
        waitUntil([&] { return (check = page->findChild<KXFontsSaleCheckOrderView*>()) != nullptr; }));
    for (KXBaseButton* button : {check->ReThinkBtn(), check->continueBtn()}) {
        EXPECT_EQ(button->layer().borderColor, QColor(245, 245, 245));
        EXPECT_EQ(button->layer().borderWidth, 1);
        EXPECT_EQ(button->layer().cornerRadius, 3);
    }
    check->ReThinkBtn()->click();
    timersStartedBeforeFired(50);  // a page opened later would have been handed over
    EXPECT_TRUE(browser.urls.isEmpty());
    EXPECT_TRUE(page->waitBgView()->isHidden());
    const QVariantMap sent = lastOrderInfo("subOrder");
    EXPECT_EQ(sent.value("info"), R"([{"bid":"7","fids":"31,32,33"}])");
    EXPECT_EQ(sent.value("fids"), "");
    EXPECT_EQ(sent.value("brand_id"), "");
    // Asks for the key itself, whatever value it carries: an order for several brands still sends
    // brand_id beside info.
    EXPECT_TRUE(sent.contains("brand_id"));

    // The order mark is the number of fonts the page was handed.
    page->setFids({"31", "32"});
    page->buyBtn()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->waitBgView()->isHidden(); }));
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_TRUE(browser.urls.first().toString().endsWith("web/pay?order=88001"));
    // The mark is 2, from setFids, although the page holds three cart fonts and the order names
    // all of them.
    EXPECT_EQ(UserDefaults::standard().string("my_orderClick"), "2");
    // A single entry over both attempts: the order that was called back after rethinking told the
    // main window nothing.
    EXPECT_EQ(objects, QStringList{"scac"});
    EXPECT_TRUE(page->backBtn()->isHidden());
    auto* title = page->seeOrderBtn()->findChild<QLabel*>("styledTitle");
    ASSERT_TRUE(title);
    KXStyledText shown = KXStyledText::of(title);
    EXPECT_EQ(shown.text, "请等待 5S 将自动跳转到\n个人中心-我的订单，也可点击前往");
    // Index 4 is the seconds, in red. The line break is at 13, so 14 is the first character of the
    // second line, in blue.
    EXPECT_EQ(shown.at(4).colour, QColor(238, 84, 84));
    EXPECT_EQ(shown.at(14).colour, QColor(49, 123, 255));
    // One step from 5 to 4 is enough to show that the countdown runs, and the limit of three
    // seconds leaves room for a slow machine.
    ASSERT_TRUE(waitUntil([&] { return KXStyledText::of(title).text.startsWith("请等待 4S"); }, 3000));
    KXNotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(SalePagesTest, SingleBrandFormPricesOneBrandWithoutAnOrderText) {
    auto* page = open(new KXFontsSaleOrderView(&window));
    page->setBuyCartFonts(threeFonts());
    // The font ids and the scripted answer must both be in place before setDataDic, because that
    // call sends the pricing request.
    page->setFids({31, 32});
    StandinReply answer;
    answer.data = priceAnswer({{"price", "188"},
                               {"favorable_price", 0},
                               {"heart_price", 0},
                               {"good_price", "120"},
                               {"base_price", "68"},
                               {"activity_price", "3"},
                               {"vip_price", "5"}});
    standin->scriptAnswer("getPrice", answer);
    page->setDataDic(pagesBrand("7", "墨韵字库"));
    EXPECT_EQ(page->dataDic().value("brand_id"), "7");
    ASSERT_TRUE(waitUntil([&] { return KXStyledText::of(page->countPriceLabel()).text == "合计：￥188"; }));
    const QVariantMap sent = lastOrderInfo("getPrice");
    EXPECT_EQ(sent.value("fids"), "31,32");
    EXPECT_EQ(sent.value("brand_id"), "7");
    // The single-brand form names its brand and fonts in fields of their own, so info has to be
    // left out altogether.
    EXPECT_FALSE(sent.contains("info"));

    // Every line is filled as sent, zero amounts included.
    EXPECT_EQ(page->allDiscountLabel()->text(), "优惠：-￥0");
    EXPECT_EQ(KXStyledText::of(page->countPriceLabel()).at(4).pixelSize, 16);
    EXPECT_EQ(page->heartPriceLabel()->text(), "晴岚字：¥0");
    EXPECT_EQ(page->qualityPriceLabel()->text(), "精品字：¥120");
    EXPECT_EQ(page->basePriceLabel()->text(), "基础字：¥68");
    EXPECT_EQ(page->activityDiscountLabel()->text(), "活动优惠：-￥3");
    // The discount is written with its caption here, while the form for several brands shows the
    // bare amount.
    EXPECT_EQ(page->vipDiscountLabel()->text(), "VIP 优惠：-￥5");
    EXPECT_FALSE(page->vipDiscountLabel()->isHidden());
    EXPECT_EQ(page->bottomViewHeight(), 122);
    EXPECT_EQ(page->bottomView()->height(), 122);

    // A refused pricing leaves the lines as they were.
    standin->scriptAnswer("getPrice", StandinReply::error(1, "价格计算失败"));
    page->setDataDic(pagesBrand("12", "远山字库"));
    // Seeing the request arrive is not enough: unchanged labels prove something only after the
    // refusal has come back and been handled, which the next two calls wait for.
    ASSERT_TRUE(waitUntil([&] { return lastOrderInfo("getPrice").value("brand_id") == "12"; }));
    requestsSentSoFarAnswered();
    poolWorkDone();  // the refusal has come and been handled
    EXPECT_EQ(KXStyledText::of(page->countPriceLabel()).text, "合计：￥188");
    EXPECT_EQ(page->basePriceLabel()->text(), "基础字：¥68");
}

// A brand's row shows the service's name as typed, and its prices (styled by
// the program) keep no click: a click on a price opens the brand as a click
// anywhere else on the row does.
TEST_F(SalePagesTest, ABrandRowShowsItsNameAsTypedAndAClickOnItsPricesOpensTheBrand) {
    // The name holds a tag, an entity and an image, all of which a label reading it as rich text
    // would render and not show as typed.
    QVariantMap brand = pagesBrand("7", "<b>x</b> &amp; <img src=\"file:///etc/hostname\">");
    brand["activity_price"] = 99;  // a promotion: the struck price shows beside the price
    StandinReply brands;
    brands.envelope =
        QVariantMap{{"errorcode", 0}, {"quorvel_data", QVariantMap{{"brand_data", QVariantList{brand}}}}};
    // Every request for the brands gets this same answer, however many times the page asks.
    standin->scriptAnswer("getBrand", brands, StandinServer::Times::Always);
    auto* page = open(new KXFontsSaleAuthorSecView(&window));
    page->setAuthid("3");
    ASSERT_TRUE(waitUntil([page] { return page->listTableview()->numberOfRows() == 1; }));
    testing_support::spin(50);
    auto* row = qobject_cast<KXFontsSaleAuthorizeSecCell*>(page->listTableview()->viewAtRow(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel()->text(), brand.value("brand_name").toString());
    // text() returns the string as it was set in either format, so the format has to be checked as
    // well to know that the name is shown as typed.
    EXPECT_EQ(row->titleLabel()->textFormat(), Qt::PlainText);
    testing_support::grabToPng(&window, "sale-brand-row-markup-name");

    // Each label is clicked at its own centre. A label that kept the mouse event for itself would
    // stop the row from opening the brand.
    for (QLabel* price : {row->titleLabel(), row->priceLabel(), row->oriPriceLabel()}) {
        SCOPED_TRACE(price->text().toStdString());
        ASSERT_TRUE(price->isVisible());
        QTest::mouseClick(price, Qt::LeftButton, {}, price->rect().center());
        KXFontSaleBuyView* detail = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (detail = page->findChild<KXFontSaleBuyView*>()) != nullptr; }));
        EXPECT_EQ(detail->dataDic().value("brand_id").toString(), "7");
        // The detail is deleted at once, so that the next pass can find only a page opened by its
        // own click.
        delete detail;
    }
}
