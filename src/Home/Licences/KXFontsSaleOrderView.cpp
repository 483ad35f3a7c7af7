/*
 * Runs an order page: a row per brand with the fonts as tick boxes, a bar with the prices, and the
 * submission with its countdown. Ticks, row count and order text all come from m_order; a click
 * changes it, and the page then reloads rows where needed and asks the service for a new price.
 * Answers are matched by m_priceRequest, so a late one is dropped. Submitting sends the order
 * text, may ask for a confirmation, then covers the page, opens the payment address if there is
 * one and counts down.
 */
#include "Home/Licences/KXFontsSaleOrderView.h"

#include "Home/HomeBackground/KXUnpaidOrders.h"
#include "Home/Licences/KXFontSaleBuyView.h"
#include "Home/Licences/KXSaleBrandPages.h"
#include "Home/Licences/KXSaleText.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Windows/KeyWindow.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXImages.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QTimer>

using namespace KXSaleAuth;
using KXSaleLook::label;

namespace {
// Height reserved in a row for one font; heightOfRow adds it to a base of 70. The boxes themselves
// are placed 34 apart.
constexpr int kFontRowStep = 35;
// The order text names the brands; brand_id is still sent, empty.
const QString kNoBrand("");
const QColor kGreyTitle(180, 180, 180);

}  // namespace

// ---------------------------------------------------------------- row

KXFontsSaleOrderViewCell::KXFontsSaleOrderViewCell(QWidget* parent) : QWidget(parent) {
    m_classLabel = label(this, 16, QColor(51, 51, 51), QStringLiteral("系列"));
    auto smallButton = [this](const QString& title, const QString& image) {
        auto* b = new KXBaseButton(this);
        b->setTitle(title);
        b->setImage(KXImages::pixmap(image));
        b->setToolTipTitle(title);
        b->setLayerBackgroundColor(QColor(245, 245, 245));
        b->setNormalBgColor(QColor(245, 245, 245));
        b->setLayerCornerRadius(2);
        b->setNormalColor(QColor(85, 85, 85));
        return b;
    };
    m_addBtn = smallButton(QStringLiteral("+"), QStringLiteral("fontauthaddclass"));
    m_removeBtn = smallButton(QStringLiteral("-"), QStringLiteral("fontauthdeleclass"));
    // The images say + and -; the titles stay for the accessibility names.
    m_addBtn->setTitle(QString());
    m_removeBtn->setTitle(QString());
    m_addBtn->setAccessibleName(QStringLiteral("+"));
    m_removeBtn->setAccessibleName(QStringLiteral("-"));
    connect(m_addBtn, &QAbstractButton::clicked, this, [this] {
        if (auto* d = m_delegate.get()) d->KXFontsSaleOrderViewCellAddClassClick({});
    });
    connect(m_removeBtn, &QAbstractButton::clicked, this, [this] {
        if (auto* d = m_delegate.get()) d->KXFontsSaleOrderViewCellremoveClassClick(m_brand);
    });
    m_separator = new QWidget(this);
    m_separator->setAutoFillBackground(true);
    QPalette pal = m_separator->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_separator->setPalette(pal);
}

void KXFontsSaleOrderViewCell::resizeEvent(QResizeEvent*) {
    const int w = width();
    m_classLabel->setGeometry(10, 20, 200, 22);
    m_addBtn->setGeometry(w - 10 - 29, 16, 29, 20);
    // With a width of 400, + begins at x = 361, - spans 334 to 361 and shares one pixel with it,
    // and the divider lies on + at 362.
    m_removeBtn->setGeometry(m_addBtn->x() + 1 - 28, 16, 28, 20);
    m_separator->setGeometry(m_addBtn->x() + 2 - 1, 16, 1, 20);
    m_separator->raise();
}

void KXFontsSaleOrderViewCell::paintEvent(QPaintEvent*) {
    // The bottom offset is -35 + 34 - 1 = -2, so two pixels at the lower edge stay unpainted and
    // separate the rows.
    QPainter(this).fillRect(rect().adjusted(0, 0, 0, -kFontRowStep + 34 - 1), Qt::white);
}

QString KXFontsSaleOrderViewCell::fontTitle(const KXFontBaseModel& font) {
    return priceClassCaption(priceClass(font.marketing)) + QStringLiteral(" ") + font.fontname;
}

void KXFontsSaleOrderViewCell::setDataDic(const QVariantMap& brand,
                                          const std::vector<KXFontBaseModelPtr>& fonts,
                                          const KXSaleOrder& order) {
    m_brand = brand;
    // Deletes the boxes at once, so this must not be reached from inside a box's own click. The
    // page's font-click handler keeps to that: it updates the order and the price without
    // reloading the table.
    qDeleteAll(m_fontBtnA);
    m_fontBtnA.clear();
    const QString bid = brandId(brand);
    m_classLabel->setProperty("identifier", bid);
    m_classLabel->setText(text(brand.value(QStringLiteral("brand_name"))));
    for (size_t i = 0; i < fonts.size(); ++i) {
        auto* box = new KXBaseButton(this);
        box->setCheckable(true);
        box->setTitle(fontTitle(*fonts[i]));
        box->setProperty("fontid", QString::number(fonts[i]->fontid));
        box->setImage(KXImages::pixmap(QStringLiteral("fontsaleauth1normal")));
        box->setAlternateImage(KXImages::pixmap(QStringLiteral("fontsaleauth1seleted")));
        box->setKXBaseButtonAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        box->setNormalFont(systemFontOfSize(12));
        box->setNormalColor(kGreyTitle);
        // The box shows the order's own choice for this brand.
        box->setChecked(order.isChosen(bid, QString::number(fonts[i]->fontid)));
        box->setGeometry(14, 55 + 34 * int(i), 200, 24);
        // A child added to a parent that is already visible stays hidden until it is shown.
        box->show();
        connect(box, &QAbstractButton::clicked, this, [this, box] { fontBtnClick(box); });
        m_fontBtnA << box;
    }
}

// The box has toggled before this runs. If no box is on, the click has just cleared the last one:
// it is ticked again and the page is not told, so the order keeps that font. setChecked emits no
// clicked, so there is no second call.
void KXFontsSaleOrderViewCell::fontBtnClick(KXBaseButton* box) {
    int on = 0;
    for (KXBaseButton* b : m_fontBtnA) on += b->isChecked() ? 1 : 0;
    if (on == 0) {
        box->setChecked(true);
        MLHudAlert::alertWithWindow(keyWindow(), 1, QStringLiteral("请选择至少一款字体"));
        return;
    }
    if (auto* d = m_delegate.get())
        d->KXFontsSaleOrderViewCellFontBtnClick({{QStringLiteral("brandid"), brandId(m_brand)},
                                                 {QStringLiteral("fontid"), box->property("fontid")},
                                                 {QStringLiteral("state"), box->isChecked() ? 1 : 0}});
}

// Sets the boxes without clicked signals, so the page hears of the brand once and not once per
// font.
void KXFontsSaleOrderViewCell::classCheckBtnClick(bool on) {
    for (KXBaseButton* b : m_fontBtnA) b->setChecked(on);
    if (auto* d = m_delegate.get())
        d->KXFontsSaleOrderViewCellClassBtnClick(
            {{QStringLiteral("brandid"), brandId(m_brand)}, {QStringLiteral("state"), on ? 1 : 0}});
}

// ---------------------------------------------------------------- page

KXFontsSaleOrderView::KXFontsSaleOrderView(QWidget* parent) : KXBaseView(parent) {
    KXSaleChain::markPage(this);
    setLayerBackgroundColor(Qt::white);
    m_backBtn = KXSaleLook::textButton(this, QStringLiteral("< 返回"), QColor(85, 85, 85));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });
    auto* title = label(this, 16, QColor(47, 47, 47), QStringLiteral("确认订单"));
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setGeometry(90, 12, 200, 24);

    m_table = new TableView(this);
    m_table->setDataSource(this);
    m_table->setBackgroundColor(QColor(245, 245, 245));

    m_bottom = new KXSaleBottomBar(this);
    m_allBox = new KXBaseButton(m_bottom);
    m_allBox->setCheckable(true);
    m_allBox->setTitle(QStringLiteral("全选"));
    m_allBox->setImage(KXImages::pixmap(QStringLiteral("fontsaleauth1normal")));
    m_allBox->setAlternateImage(KXImages::pixmap(QStringLiteral("fontsaleauth1seleted")));
    m_allBox->setNormalColor(QColor(85, 85, 85));
    m_allBox->setKXBaseButtonAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_allBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_allBox, &QAbstractButton::clicked, this, [this] { allSelectedBtnClick(); });
    m_fontsNum = label(m_bottom, 12, QColor(102, 102, 102));
    m_countPrice = label(m_bottom, 13, QColor(51, 51, 51));
    m_countPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_allDiscount = label(m_bottom, 12, QColor(102, 102, 102));
    m_allDiscount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_seeDetailBtn = KXSaleLook::textButton(m_bottom, QStringLiteral("明细"), QColor(49, 123, 255));
    m_seeDetailBtn->setDelegate(this);
    m_heartPrice = label(m_bottom, 11, QColor(153, 153, 153));
    m_qualityPrice = label(m_bottom, 11, QColor(153, 153, 153));
    m_basePrice = label(m_bottom, 11, QColor(153, 153, 153));
    for (QLabel* l : {m_heartPrice, m_qualityPrice, m_basePrice}) l->setProperty("lineHeight", 13.0);
    m_actiLabel = label(m_bottom, 11, QColor(153, 153, 153), QStringLiteral("活动优惠"));
    m_activityDiscount = label(m_bottom, 11, KXSaleLook::accent);
    m_vipLabel = label(m_bottom, 11, QColor(153, 153, 153), QStringLiteral("VIP 优惠"));
    m_vipDiscount = label(m_bottom, 11, KXSaleLook::accent);
    m_buyBtn = KXSaleLook::accentButton(m_bottom, QStringLiteral("提交订单"), 4);
    connect(m_buyBtn, &QAbstractButton::clicked, this, [this] { buyBtnClick(); });

    // A child of the page and not of the bar, because it is placed above the bar's top edge and
    // would be clipped inside it.
    auto* detail = new KXBaseView(this);
    detail->setLayerBackgroundColor(Qt::white);
    detail->setLayerCornerRadius(3);
    auto* shadow = new QGraphicsDropShadowEffect(detail);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(7);
    detail->setGraphicsEffect(shadow);
    m_discountDetail = detail;
    m_discountDetail->hide();

    auto* wait = new KXBaseView(this);
    wait->setLayerBackgroundColor(Qt::white);
    m_waitBg = wait;
    m_seeOrderBtn = new KXBaseButton(m_waitBg);
    connect(m_seeOrderBtn, &QAbstractButton::clicked, this, [this] { seeOrderBtnClick(); });
    // Has to be hidden explicitly: backBtnClick asks isHidden() to tell whether the waiting cover
    // is up.
    m_waitBg->hide();
}

KXFontsSaleOrderView::~KXFontsSaleOrderView() = default;

// The event is not read, so showPrice and showSingleBrandPrice can call this with null after
// changing the bar height or the class lines. With a height of 600 and a bar of 122, the table
// gets 434 pixels and the bar starts at 478.
void KXFontsSaleOrderView::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    m_backBtn->setGeometry(12, 10, 64, 26);
    m_table->setGeometry(0, 44, w, h - 44 - m_bottomHeight);
    m_bottom->setGeometry(0, h - m_bottomHeight, w, m_bottomHeight);
    m_allBox->setGeometry(16, 12, 64, 22);
    m_fontsNum->setGeometry(86, 12, 220, 22);
    m_countPrice->setGeometry(w - 16 - 110 - 12 - 220, 8, 220, 24);
    m_allDiscount->setGeometry(w - 16 - 110 - 12 - 220 - 44, 32, 220, 18);
    m_seeDetailBtn->setGeometry(w - 16 - 110 - 12 - 40, 32, 40, 18);
    int y = 52;
    for (QLabel* l : {m_heartPrice, m_qualityPrice, m_basePrice}) {
        // A line without an amount collapses and the next one moves up. If the middle one is
        // empty, the lines start at 52, 65 and 65.
        const int lh = lineHeight(l) >= 1 ? 13 : 0;
        l->setGeometry(16, y, 200, lh);
        y += lh;
    }
    m_actiLabel->setGeometry(220, 52, 60, 13);
    m_activityDiscount->setGeometry(284, 52, 90, 13);
    m_vipLabel->setGeometry(220, 66, 60, 13);
    m_vipDiscount->setGeometry(284, 66, 90, 13);
    m_buyBtn->setGeometry(w - 16 - 110, 14, 110, 36);
    m_discountDetail->setGeometry(w - 16 - 110 - 12 - 200, h - m_bottomHeight - 90, 200, 86);
    m_waitBg->setGeometry(rect());
    m_seeOrderBtn->setGeometry((w - 320) / 2, h / 2 - 40, 320, 80);
}

double KXFontsSaleOrderView::lineHeight(const QLabel* classLine) {
    return classLine->property("lineHeight").toDouble();
}

// ---- the order

void KXFontsSaleOrderView::setDataA(const KXBrandList& brands) {
    // Fills the order with a copy of the brands and the ids of m_fonts, so the fonts have to be
    // set first. The order must be ready before the reload, because the rows are read from it.
    QStringList fonts;
    for (const auto& f : m_fonts) fonts << QString::number(f->fontid);
    m_order.setBrands(std::make_shared<KXBrandList>(brands), fonts);
    m_table->reloadData();
    upDatePrice();
}

void KXFontsSaleOrderView::upDatePrice() {
    m_infoString = m_order.orderText();
    // Counted up even when nothing is asked: if request 5 is still open and the choice is cleared,
    // the counter becomes 6, the zeros are shown and answer 5 is dropped on arrival.
    const quint64 request = ++m_priceRequest;
    // A text of up to three characters is taken as an order without content; the zero prices are
    // then shown without asking the service.
    if (m_infoString.size() <= 3) {
        showZeroPrice();
        return;
    }
    KXHTTPBUSINESS(this).getBuyCartsPriceWithFids({}, kNoBrand, m_infoString,
                                                  [this, request](const QVariantMap& answer) {
                                                      // A later choice was priced meanwhile: this answer no
                                                      // longer matches what is shown.
                                                      if (request != m_priceRequest) return;
                                                      showPrice(answer);
                                                  },
                                                  {});
}

void KXFontsSaleOrderView::showZeroPrice() {
    setPlainText(m_countPrice, QStringLiteral("合计：￥0"));
    m_allDiscount->setText(QStringLiteral("优惠：-￥0"));
    m_heartPrice->setText(QStringLiteral("晴岚字：¥0"));
    m_qualityPrice->setText(QStringLiteral("精品字：¥0"));
    m_basePrice->setText(QStringLiteral("基础字：¥0"));
    m_activityDiscount->setText(QStringLiteral("活动优惠：-￥0"));
    m_vipDiscount->setText(QStringLiteral("VIP 优惠：-￥0"));
    m_fontsNum->setText(QStringLiteral("已选0种授权，0款字体"));
}

// Shows the caption with the amount, such as 晴岚字：¥12, when the whole part reaches 1. Otherwise the
// text is a blank and the height 0.1, which resizeEvent turns into 0, so the caller must lay out
// again afterwards.
void KXFontsSaleOrderView::setClassLine(QLabel* line, const QString& caption, const QVariant& amount) {
    const bool shown = wholePart(amount) >= 1;
    line->setText(shown ? QStringLiteral("%1：¥%2").arg(caption, text(amount)) : QStringLiteral(" "));
    line->setProperty("lineHeight", wholePart(amount) > 0 ? 13.0 : 0.1);
}

bool KXFontsSaleOrderView::priceAccepted(const QVariantMap& answer) {
    // errcode has to be present as well as 0, so an answer without it counts as refused. The
    // callers then return at once and the prices shown before remain.
    if (answer.contains(QStringLiteral("errcode")) && wholePart(answer.value(QStringLiteral("errcode"))) == 0)
        return true;
    KXLogInfo(QStringLiteral("----%1").arg(
        QString::fromUtf8(QJsonDocument::fromVariant(answer).toJson(QJsonDocument::Compact))));
    return false;
}

void KXFontsSaleOrderView::showTotal(const QVariant& amount) {
    const QString total = text(amount);
    KXStyledText count{QStringLiteral("合计：￥%1").arg(total)};
    // Character 3 is the ￥ sign. For a total of 128 the first run colours characters 3 to 6, ￥128,
    // and the second sets characters 4 to 6, the digits, in size 16.
    count.run(3, int(total.size()) + 1, KXSaleLook::accent).run(4, int(total.size()), QColor(), 16);
    count.applyTo(m_countPrice);
}

// Prices a single brand: the font ids from m_fids and the brand id go out as separate arguments,
// where upDatePrice puts the whole choice into the order text.
void KXFontsSaleOrderView::setDataDic(const QVariantMap& brand) {
    m_dataDic = brand;
    if (m_order.everythingChosen()) m_allBox->setChecked(true);
    QStringList fids;
    for (const QVariant& id : std::as_const(m_fids)) fids << text(id);
    // Shares the counter with upDatePrice, so of the two kinds of request the one sent last is
    // shown.
    const quint64 request = ++m_priceRequest;
    KXHTTPBUSINESS(this).getBuyCartsPriceWithFids(fids, brandId(brand), QString(),
                                                  [this, request](const QVariantMap& answer) {
                                                      if (request != m_priceRequest) return;
                                                      showSingleBrandPrice(answer);
                                                  },
                                                  {});
}

void KXFontsSaleOrderView::showSingleBrandPrice(const QVariantMap& answer) {
    if (!priceAccepted(answer)) return;
    const QVariantMap d = answer.value(QStringLiteral("quorvel_data")).toMap();
    auto v = [&d](const char* key) { return text(d.value(QLatin1String(key))); };
    m_allDiscount->setText(QStringLiteral("优惠：-￥%1").arg(v("favorable_price")));
    showTotal(d.value(QStringLiteral("price")));
    m_heartPrice->setText(QStringLiteral("晴岚字：¥%1").arg(v("heart_price")));
    m_qualityPrice->setText(QStringLiteral("精品字：¥%1").arg(v("good_price")));
    m_basePrice->setText(QStringLiteral("基础字：¥%1").arg(v("base_price")));
    if (v("vip_price").toDouble() > 0) {
        m_bottomHeight = 122;
        m_activityDiscount->setText(QStringLiteral("活动优惠：-￥%1").arg(v("activity_price")));
        m_vipDiscount->setText(QStringLiteral("VIP 优惠：-￥%1").arg(v("vip_price")));
        m_activityDiscount->show();
        m_vipDiscount->show();
    }
    // The page's size has not changed, so Qt sends no resize event of its own; this call applies
    // the new bar height.
    resizeEvent(nullptr);
}

// Shows the answer for the current order. Unlike the single-brand form it hides what has no
// amount: the discount text, the detail button, the class lines and the activity and VIP pairs.
void KXFontsSaleOrderView::showPrice(const QVariantMap& answer) {
    if (!priceAccepted(answer)) return;
    const QVariantMap d = answer.value(QStringLiteral("quorvel_data")).toMap();
    auto v = [&d](const char* key) { return d.value(QLatin1String(key)); };

    const bool discount = wholePart(v("favorable_price")) >= 1;
    m_allDiscount->setText(discount ? QStringLiteral("优惠：-￥%1").arg(text(v("favorable_price")))
                                    : QString());
    m_seeDetailBtn->setHidden(wholePart(v("favorable_price")) <= 0);

    showTotal(v("price"));

    m_fontsNum->setText(QStringLiteral("已选%1种授权，%2款字体")
                            .arg(m_order.entries().size())
                            .arg(m_order.allFonts().size()));
    // The box is ticked here but not cleared. Clearing is done by the click handlers as soon as a
    // font or a brand is switched off.
    if (m_order.everythingChosen()) m_allBox->setChecked(true);

    setClassLine(m_heartPrice, QStringLiteral("晴岚字"), v("heart_price"));
    setClassLine(m_qualityPrice, QStringLiteral("精品字"), v("good_price"));
    setClassLine(m_basePrice, QStringLiteral("基础字"), v("base_price"));

    const bool activity = wholePart(v("activity_price")) > 0;
    m_activityDiscount->setVisible(activity);
    m_actiLabel->setVisible(activity);
    const bool vip = wholePart(v("vip_price")) > 0;
    m_vipDiscount->setVisible(vip);
    m_vipLabel->setVisible(vip);
    m_activityDiscount->setText(QStringLiteral("-￥%1").arg(text(v("activity_price"))));
    m_vipDiscount->setText(QStringLiteral("-￥%1").arg(text(v("vip_price"))));
    if (v("vip_price").toString().toDouble() > 0) m_bottomHeight = 122;
    resizeEvent(nullptr);
}

// To be called after a change that can remove brands: once the list is empty the table and the bar
// disappear, and the back button remains.
void KXFontsSaleOrderView::showEmptyOrder() {
    if (!m_order.brands()->isEmpty()) return;
    m_table->hide();
    m_bottom->hide();
}

// ---- rows

int KXFontsSaleOrderView::numberOfRowsInTableView(TableView*) {
    return int(m_order.brands()->size());
}

double KXFontsSaleOrderView::heightOfRow(TableView*, int) {
    // The same for each brand, since each row lists all of m_fonts: with three fonts 70 + 3 * 35 =
    // 175, and the last box ends at 147.
    return 70 + kFontRowStep * double(m_fonts.size());
}

QWidget* KXFontsSaleOrderView::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXFontsSaleOrderViewCell>(
        QStringLiteral("KXFontsSaleOrderViewCellID"));
    cell->setDelegate(this);
    cell->setDataDic(m_order.brands()->value(row), m_fonts, m_order);
    return cell;
}

void KXFontsSaleOrderView::KXFontsSaleOrderViewCellFontBtnClick(const QVariantMap& info) {
    // The new state is not passed to the order, which toggles its own record. This must therefore
    // run once per click the cell accepts, or box and order would drift apart.
    m_order.toggleFont(text(info.value(QStringLiteral("brandid"))),
                       text(info.value(QStringLiteral("fontid"))));
    if (wholePart(info.value(QStringLiteral("state"))) == 0) m_allBox->setChecked(false);
    upDatePrice();
}

void KXFontsSaleOrderView::KXFontsSaleOrderViewCellClassBtnClick(const QVariantMap& info) {
    const bool on = wholePart(info.value(QStringLiteral("state"))) != 0;
    if (!on) m_allBox->setChecked(false);
    m_order.switchBrand(text(info.value(QStringLiteral("brandid"))), on);
    upDatePrice();
}

void KXFontsSaleOrderView::allSelectedBtnClick() {
    if (m_allBox->isChecked()) {
        m_order.chooseAll();
        m_table->reloadData();
        upDatePrice();
        return;
    }
    m_order.clearSelection();
    m_table->reloadData();
    upDatePrice();
}

// ---- brands added and removed

void KXFontsSaleOrderView::KXFontsSaleOrderViewCellAddClassClick(const QVariantMap&) {
    // The sheet starts from the present brands. Its result does not come back as an argument: the
    // confirmation handler below reads it from KXSelectedAuthorisations::shared().
    auto* sheet = new KXFontsSaleReselectedView(this);
    sheet->setSelectedA(*m_order.brands());
    sheet->setDelegate(this);
    sheet->setGeometry(rect());
    sheet->show();
    sheet->raise();
    m_reselect = sheet;
}

void KXFontsSaleOrderView::KXFontsSaleReselectedViewSureBtnClick() {
    const KXSaleOrder::Merge merged = m_order.merge(*KXSelectedAuthorisations::shared());
    // Dropped rows go at once; the new brands' rows, at the end, fade in.
    if (merged.added > 0) {
        const int count = int(m_order.brands()->size());
        QList<int> added;
        // New brands stand at the end: with 5 brands after the merge and 2 added, rows 3 and 4 are
        // inserted.
        for (int row = count - merged.added; row < count; ++row) added << row;
        m_table->insertRows(added, TableView::RowAnimation::Fade);
    } else if (!merged.removedRows.isEmpty()) {
        m_table->removeRows(merged.removedRows, TableView::RowAnimation::None);
    }
    showEmptyOrder();
    upDatePrice();
}

void KXFontsSaleOrderView::KXFontsSaleOrderViewCellremoveClassClick(const QVariantMap& info) {
    const QString bid = brandId(info);
    const KXBrandList& brands = *m_order.brands();
    // Looks the row up by brand id at the time of the click and keeps it until the sheet is
    // confirmed; nothing is removed here.
    for (int row = 0; row < brands.size(); ++row)
        if (brandId(brands[row]) == bid) {
            m_deleteRow = row;
            break;
        }
    auto* sheet = new KXFontsSaleDeleteAuthView(this);
    sheet->setDelegate(this);
    sheet->setGeometry((width() - 240) / 2, height() / 2 + 50 - 80, 240, 160);
    sheet->show();
    sheet->raise();
}

void KXFontsSaleOrderView::KXFontsSaleDeleteAuthViewSureBtnClick() {
    // The sheet is confirmed later than the row was noted, so the row is checked against the
    // present list; one out of range is ignored.
    if (m_deleteRow < 0 || m_deleteRow >= m_order.brands()->size()) return;
    const int row = m_deleteRow;
    const bool priced = m_order.removeBrandAt(row);
    if (priced) upDatePrice();
    m_table->removeRows({row}, TableView::RowAnimation::Fade);
    // The merge in KXFontsSaleReselectedViewSureBtnClick reads the shared selection, so that has
    // to lose the removed brand too.
    KXSelectedAuthorisations::setShared(m_order.brands());
    showEmptyOrder();
}

// ---- submitting

void KXFontsSaleOrderView::buyBtnClick() {
    // Built afresh so that what is submitted matches the present choice. Both an authorisation and
    // a font are required; otherwise the user is told and nothing is sent.
    m_infoString = m_order.orderText();
    if (m_order.entries().isEmpty() || m_order.allFonts().isEmpty()) {
        MLHudAlert::alertWithWindow(keyWindow(), 1, QStringLiteral("请选择至少一个授权及字体"));
        return;
    }
    KXHTTPBUSINESS(this).submitBuyCartsOriderWithFids(
        {}, kNoBrand, m_infoString,
        [this](const QVariantMap& answer) {
            if (wholePart(answer.value(QStringLiteral("errcode"))) != 0) return;
            const QVariantMap d = answer.value(QStringLiteral("quorvel_data")).toMap();
            // A carts_error of 0 goes straight on to payment. Another value opens a sheet first,
            // and the order proceeds when that sheet passes 1.
            if (wholePart(d.value(QStringLiteral("carts_error"))) == 0) {
                buyFontsBussiness(answer);
                return;
            }
            auto* sheet = new KXFontsSaleCheckOrderView(this);
            sheet->setGeometry((width() - 240) / 2, height() / 2 + 50 - 75, 240, 150);
            sheet->setBlock(Dispatch::bound(this, [this, answer](int go) {
                if (go == 1) buyFontsBussiness(answer);
            }));
            sheet->show();
            sheet->raise();
        },
        {});
}

void KXFontsSaleOrderView::buyFontsBussiness(const QVariantMap& answer) {
    m_waitBg->show();
    m_waitBg->raise();
    m_backBtn->hide();
    // The number of fonts handed over; any value marks an order.
    UserDefaults::standard().setValue(QStringLiteral("my_orderClick"), QString::number(m_fids.size()));
    UserDefaults::standard().synchronize();

    // An order may come without a payment page; one that is there but refused is told.
    const QString pay =
        text(answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("jump_url")));
    if (!pay.isEmpty()) Workspace::openAddress(pay);

    KXNotificationCenter::defaultCenter().post(
        KXUnpaidOrders::kGoToOrderNotification,
        {{KXUnpaidOrders::kObjectKey, KXUnpaidOrders::kOrderSubmitted}});

    // Shared because tick is copied into the timer's connection: the direct call below and the
    // timer then count down the same number.
    auto count = std::make_shared<int>(5);
    if (m_countDown) m_countDown->deleteLater();
    m_countDown = new QTimer(this);
    m_countDown->setInterval(1000);
    auto tick = [this, count] {
        // The direct call shows 5, the timer shows 4, 3, 2 and 1 after one to four seconds, and
        // the fifth timeout finds 0 and stops the timer.
        if (*count > 0) {
            setSeeOrderTitle(*count);
            --*count;
        } else {
            m_countDown->stop();
        }
    };
    connect(m_countDown, &QTimer::timeout, this, tick);
    tick();
    m_countDown->start();
}

void KXFontsSaleOrderView::setSeeOrderTitle(int count) {
    KXStyledText title{QStringLiteral("请等待 %1S 将自动跳转到\n个人中心-我的订单，也可点击前往").arg(count)};
    // Positions count from 0 in the finished text and need a one-digit count: 4 is the digit, 14
    // to 23 are 个人中心-我的订单 and the comma after it. A count of 10 would push the second run one
    // character off.
    title.run(4, 1, KXSaleLook::accent).run(14, 10, QColor(49, 123, 255));
    m_seeOrderBtn->setTitle(title.text);
    m_seeOrderBtn->setProperty("styledText", title.text);
    m_seeOrderBtn->setNormalFont(systemFontOfSize(14));
    m_seeOrderBtn->setNormalColor(QColor(85, 85, 85));
    // The button draws its title in one colour; the styled title goes on a label inside it.
    auto* shown = m_seeOrderBtn->findChild<QLabel*>(QStringLiteral("styledTitle"));
    if (!shown) {
        shown = label(m_seeOrderBtn, 14, QColor(85, 85, 85));
        shown->setObjectName(QStringLiteral("styledTitle"));
        shown->setAlignment(Qt::AlignCenter);
        // Lets clicks through to the button, which the label covers completely.
        shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    shown->setGeometry(m_seeOrderBtn->rect());
    title.applyTo(shown);
    shown->show();
    // The plain title is cleared so that it is not drawn behind the label; the text stays
    // available as the accessible name.
    m_seeOrderBtn->setTitle(QString());
    m_seeOrderBtn->setAccessibleName(title.text);
}

void KXFontsSaleOrderView::seeOrderBtnClick() {
    // Listeners to the notification may destroy this page while post runs; the QPointer shows
    // whether it is still there before the chain is closed.
    QPointer<KXFontsSaleOrderView> self(this);
    KXNotificationCenter::defaultCenter().post(KXUnpaidOrders::kGoToOrderNotification);
    if (self && self->window()) KXSaleChain::closeChainOf(self);
}

void KXFontsSaleOrderView::backBtnClick() {
    // While the waiting cover is up, going back removes the cover and keeps the order page;
    // leaving takes another call. isHidden() tells whether the cover itself was hidden, whether or
    // not the page is on screen.
    if (!m_waitBg->isHidden()) {
        m_waitBg->hide();
        return;
    }
    if (m_backBlock) m_backBlock(1);
    deleteLater();
}

void KXFontsSaleOrderView::kxbasebuttonMouseEntered(KXBaseButton*) {
    m_discountDetail->show();
    m_discountDetail->raise();
}

void KXFontsSaleOrderView::kxbasebuttonMouseExited(KXBaseButton*) {
    m_discountDetail->hide();
}
