/*
 * Shows the offers of one licence kind as a list and a chosen offer as a detail page on top of it.
 * Setting the kind's id on the list page requests its brands; the answer fills the table, and a
 * click on a row hands that brand's map to a new detail page, made a child of the list. Pages
 * delete themselves when left, which uncovers the parent below. Pages carry a mark as well, so
 * that the whole stack can be closed at once from the innermost one.
 */
#include "Home/Licences/KXFontSaleBuyView.h"

#include "Home/Licences/KXSaleAuthData.h"
#include "Home/Licences/KXSaleText.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

using namespace KXSaleAuth;
using KXSaleLook::label;

namespace KXSaleChain {

// The mark is a dynamic property, so any widget can join the chain without a common base class.
void markPage(QWidget* page) {
    page->setProperty("saleChainPage", true);
}

// Walks up to the top without stopping at unmarked parents and keeps the last marked widget found.
// For a detail page inside a list page that is the list or a marked page further out; deleting it
// takes its children along. The deletion is deferred, so a button inside the chain can finish its
// click.
void closeChainOf(QWidget* page) {
    QWidget* outermost = nullptr;
    for (QWidget* w = page; w; w = w->parentWidget())
        if (w->property("saleChainPage").toBool()) outermost = w;
    if (outermost) outermost->deleteLater();
}

}  // namespace KXSaleChain

// ---------------------------------------------------------------- offer detail

KXFontSaleBuyView::KXFontSaleBuyView(QWidget* parent) : KXBaseView(parent) {
    KXSaleChain::markPage(this);
    setLayerBackgroundColor(Qt::white);
    m_backBtn = KXSaleLook::textButton(this, QStringLiteral("< 返回"), QColor(85, 85, 85));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not to be confused with m_content: this is the scrolled page, the other is the scope text
    // lying on it.
    m_content_ = new QWidget;
    m_content_->setAutoFillBackground(true);
    QPalette pal = m_content_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_content_->setPalette(pal);
    // The scroll area owns the page from here on but does not resize it, as widgetResizable stays
    // off; resizeEvent sets its size.
    m_scroll->setWidget(m_content_);
    // The viewport gets the same white, for the space below a page shorter than the visible area.
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(pal);

    m_picture = new KXLabel(m_content_);
    m_picture->setScaledContents(true);
    m_title = label(m_content_, 20, QColor(47, 47, 47));
    m_content = label(m_content_, 13, QColor(102, 102, 102));
    m_content->setWordWrap(true);
    m_basePrice = label(m_content_, 13, QColor(85, 85, 85));
    m_qualityPrice = label(m_content_, 13, QColor(85, 85, 85));
    m_iconView = KXSaleLook::badge(m_content_, QStringLiteral("基础字"));
    m_iconView2 = KXSaleLook::badge(m_content_, QStringLiteral("精品字"));
    m_price = label(m_content_, 13, QColor(85, 85, 85));
    m_oriPrice = label(m_content_, 12, QColor(153, 153, 153));
    m_oriPrice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_topHotName = label(m_content_, 13, QColor(47, 47, 47), QStringLiteral("活动公告"));
    m_ad = label(m_content_, 13, KXSaleLook::accent);
    m_ad->setWordWrap(true);
    m_notes = label(m_content_, 12, QColor(102, 102, 102));
    m_notes->setWordWrap(true);
    m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Child of the view, not of the scrolled page, so the buttons stay in place while the offer
    // scrolls.
    m_buyBtn = KXSaleLook::accentButton(this, QStringLiteral("立即购买"), 6);
    connect(m_buyBtn, &QAbstractButton::clicked, this, [this] { buyBtnClick(); });
    m_seeOrderBtn = KXSaleLook::textButton(this, QStringLiteral("查看订单"), QColor(85, 85, 85));
    connect(m_seeOrderBtn, &QAbstractButton::clicked, this, [this] { seeOrderBtnClick(); });
}

// Never reads its event, which lets setUPData call it with null. The heights of the wrapped texts
// decide what lies below them, so the texts must be set first.
void KXFontSaleBuyView::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    m_backBtn->setGeometry(12, 10, 64, 26);
    // Between a top strip of 44 and a foot of 60: a view 600 high leaves 496 for the offer.
    m_scroll->setGeometry(0, 44, w, h - 44 - 60);
    m_buyBtn->setGeometry(w - 16 - 120, h - 50, 120, 36);
    // Placed from the right edge: at a width of 366 the buy button starts at 230 and this one at
    // 128, ending 12 before it.
    m_seeOrderBtn->setGeometry(w - 16 - 120 - 12 - 90, h - 50, 90, 36);

    const int cw = w - 32;
    // Running top edge of the next item. It grows by each item's height plus a gap, so the
    // picture's 150 and a gap of 14 put the title at 164.
    int y = 0;
    m_picture->setGeometry(16, y, cw, 150);
    y += 164;
    m_title->setGeometry(16, y, cw, 28);
    y += 32;
    // A label that reports no height for this width gets one line of 18, so the items below do not
    // slide over it.
    m_content->setGeometry(16, y, cw, m_content->heightForWidth(cw) > 0 ? m_content->heightForWidth(cw) : 18);
    y += m_content->height() + 10;
    m_iconView->setGeometry(16, y + 1, 44, 18);
    m_basePrice->setGeometry(16 + 50, y, cw / 2 - 50, 20);
    m_iconView2->setGeometry(16 + cw / 2, y + 1, 44, 18);
    m_qualityPrice->setGeometry(16 + cw / 2 + 50, y, cw / 2 - 50, 20);
    y += 24;
    m_price->setGeometry(16, y, cw / 2, 48);
    m_oriPrice->setGeometry(16 + cw / 2, y, cw / 2, 48);
    y += 56;
    m_topHotName->setGeometry(16, y, cw, 20);
    y += 22;
    m_ad->setGeometry(16, y, cw, std::max(18, m_ad->heightForWidth(cw)));
    y += m_ad->height() + 12;
    m_notes->setGeometry(16, y, cw, std::max(18, m_notes->heightForWidth(cw)));
    y += m_notes->height() + 16;
    // By now y is the full height of the offer, and giving it to the page is what sets the
    // scrolling range.
    m_content_->resize(
        w - (m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0), y);
}

void KXFontSaleBuyView::showEvent(QShowEvent* event) {
    KXBaseView::showEvent(event);
    m_scroll->verticalScrollBar()->setValue(0);  // opened at the top of the offer
}

void KXFontSaleBuyView::setDataDic(const QVariantMap& brand) {
    m_brand = brand;
    setUPData();
}

// Fills the labels from the stored brand and then lays them out. With a promotion the activity
// price is the current one and the plain price appears struck through; without one the plain price
// is the current one.
void KXFontSaleBuyView::setUPData() {
    const QVariantMap& b = m_brand;
    auto v = [&b](const char* key) { return text(b.value(QLatin1String(key))); };
    m_ad->setText(sellInfo());
    // As wide as the page, which is no wider than the main window.
    KXShownPicture::load(m_picture, QUrl(v("img_url")), QSize(400, 150));
    m_title->setText(v("brand_name"));
    m_content->setText(v("auth_scope"));
    m_basePrice->setText(QStringLiteral("%1元起/%2年").arg(v("base_price"), v("base_year")));
    m_qualityPrice->setText(QStringLiteral("%1元起/%2年").arg(v("good_price"), v("good_year")));

    KXStyledText ori{QStringLiteral("\n原价：%1元起").arg(v("price"))};
    ori.struckThrough().applyTo(m_oriPrice);
    QString current;
    if (hasPromotion(b)) {
        current = v("activity_price");
    } else {
        current = v("price");
        // Empties the struck-through line written just above, since there is no second price to
        // compare with.
        setPlainText(m_oriPrice, QString());
    }
    const QString years = v("year");
    KXStyledText price{QStringLiteral("\n%1元起/%2年").arg(current, years)};
    const QColor red(208, 48, 48);
    // The offsets count the leading line feed as position 0. For price 1200 and 2 years, the first
    // run covers positions 1 to 4; the three characters after the price take 5 to 7, so the years
    // start at 8, which is 4 + 4. A change to the text pattern has to change these numbers too.
    price.run(1, int(current.size()), red, 20).run(int(current.size()) + 4, int(years.size()), red, 20);
    price.applyTo(m_price);

    const QVariant info = b.value(QStringLiteral("buyinfo"));
    // A missing or null entry leaves the notes empty. Just this one spelling of the break tag
    // becomes a line feed.
    m_notes->setText(info.isNull() ? QString()
                                   : text(info).replace(QStringLiteral("<br/>"), QStringLiteral("\n")));
    // New texts change the heights although the view's size did not, so no resize event would come
    // by itself.
    resizeEvent(nullptr);
}

// Deferred, because this runs inside the click of a button that the page owns.
void KXFontSaleBuyView::backBtnClick() {
    deleteLater();
}

void KXFontSaleBuyView::buyBtnClick() {
    deleteLater();
}

// Announces first and closes afterwards. A listener may destroy the page during the post, so it is
// reached through the guarded pointer from then on. Unlike going back, this closes the whole
// chain.
void KXFontSaleBuyView::seeOrderBtnClick() {
    QPointer<KXFontSaleBuyView> self(this);
    KXNotificationCenter::defaultCenter().post(QStringLiteral("buyCartsGoToOrder"));
    if (self && self->window()) KXSaleChain::closeChainOf(self);
}

// ---------------------------------------------------------------- second-level rows

KXFontsSaleAuthorizeSecCell::KXFontsSaleAuthorizeSecCell(QWidget* parent) : QWidget(parent) {
    m_title = label(this, 15, QColor(47, 47, 47));
    m_content = label(this, 12, QColor(102, 102, 102));
    m_price = label(this, 12, KXSaleLook::accent);
    m_oriPrice = label(this, 11, QColor(153, 153, 153));
}

void KXFontsSaleAuthorizeSecCell::resizeEvent(QResizeEvent*) {
    m_title->setGeometry(20, 16, width() - 40, 22);
    m_content->setGeometry(20, 42, width() - 40, 18);
    m_price->setGeometry(20, 68, 160, 26);
    m_oriPrice->setGeometry(184, 70, 160, 22);
}

// The half-unit insets put the one-unit outline on whole pixels, which keeps its straight edges
// sharp.
void KXFontsSaleAuthorizeSecCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(238, 238, 238));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(8.5, 4.5, -8.5, -4.5), 3, 3);
}

void KXFontsSaleAuthorizeSecCell::setDataDic(const QVariantMap& b) {
    m_title->setText(text(b.value(QStringLiteral("brand_name"))));
    m_content->setText(text(b.value(QStringLiteral("auth_scope"))));
    const bool promo = hasPromotion(b);
    const QString current = text(b.value(promo ? QStringLiteral("activity_price") : QStringLiteral("price")));
    KXStyledText price{QStringLiteral("￥%1元起").arg(current)};
    // Starts at 1 to skip the currency sign: for a price of 99 the larger size covers positions 1
    // and 2.
    price.run(1, int(current.size()), QColor(), 18).applyTo(m_price);
    if (promo) {
        KXStyledText ori{QStringLiteral("￥%1元起").arg(text(b.value(QStringLiteral("price"))))};
        ori.struckThrough().applyTo(m_oriPrice);
    }
    // Set in both cases: a cell that showed a promotion before still holds the old struck price,
    // and hiding the label keeps it out of sight.
    m_oriPrice->setVisible(promo);
}

// Icon and title have fixed places here, so this row needs no layout when its width changes.
KXKXFontsSaleAuthorizeCell::KXKXFontsSaleAuthorizeCell(QWidget* parent) : QWidget(parent) {
    m_icon = new KXLabel(this);
    m_icon->setScaledContents(true);
    m_icon->setGeometry(24, 18, 24, 24);
    m_title = label(this, 15, QColor(47, 47, 47));
    m_title->setGeometry(58, 18, 240, 24);
}

void KXKXFontsSaleAuthorizeCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(248, 248, 250));
    p.drawRoundedRect(QRectF(rect()).adjusted(8, 4, -8, -4), 3, 3);
}

// Takes the map of a licence kind, whose name is under auth_name, not the map of a brand as the
// other row does.
void KXKXFontsSaleAuthorizeCell::setDataDic(const QVariantMap& kind) {
    KXShownPicture::load(m_icon, QUrl(text(kind.value(QStringLiteral("img_url")))), QSize(24, 24));
    m_title->setText(text(kind.value(QStringLiteral("auth_name"))));
}

// ---------------------------------------------------------------- second-level list

KXFontsSaleAuthorSecView::KXFontsSaleAuthorSecView(QWidget* parent) : KXBaseView(parent) {
    KXSaleChain::markPage(this);
    setLayerBackgroundColor(Qt::white);
    m_backBtn = KXSaleLook::textButton(this, QStringLiteral("< 返回"), QColor(85, 85, 85));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });
    m_table = new TableView(this);
    // The page is the table's data source and delegate at once: rows are read from m_dataA, and
    // clicks come back to rowClicked.
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setBackgroundColor(Qt::white);
}

void KXFontsSaleAuthorSecView::resizeEvent(QResizeEvent*) {
    m_backBtn->setGeometry(12, 10, 64, 26);
    m_table->setGeometry(0, 44, width(), height() - 44);
}

// Starts the request at once; the rows appear when the answer arrives. Until then the table keeps
// what it has, which is nothing on a new page.
void KXFontsSaleAuthorSecView::setAuthid(const QString& authid) {
    m_authid = authid;
    KXHTTPBUSINESS(this).getSeconAuthDataWithAuthid(
        authid,
        [this](const QVariantMap& answer) {
            // Goes on just for an answer that has an error code and whose code is 0; one without
            // the entry counts as failed. A failed or empty answer leaves the present rows alone.
            if (!answer.contains(QStringLiteral("errorcode")) ||
                wholePart(answer.value(QStringLiteral("errorcode"))))
                return;
            const QVariantList brands = answer.value(QStringLiteral("quorvel_data"))
                                            .toMap()
                                            .value(QStringLiteral("brand_data"))
                                            .toList();
            if (brands.isEmpty()) return;
            m_dataA = brands;
            // The table asks for the row count and the cells again, so the new list has to be
            // stored before this call.
            m_table->reloadData();
        },
        {});
}

int KXFontsSaleAuthorSecView::numberOfRowsInTableView(TableView*) {
    return int(m_dataA.size());
}

double KXFontsSaleAuthorSecView::heightOfRow(TableView*, int) {
    return 114 + 2;  // rows 2 points apart
}

QWidget* KXFontsSaleAuthorSecView::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXFontsSaleAuthorizeSecCell>(QStringLiteral("secCell"));
    // value() gives an empty variant for a row outside the list, so such a cell would get blank
    // texts where at() would assert.
    cell->setDataDic(m_dataA.value(row).toMap());
    return cell;
}

// The range test is needed because at() below demands a valid index.
void KXFontsSaleAuthorSecView::rowClicked(TableView*, int row) {
    if (row < 0 || row >= m_dataA.size()) return;
    // As a child of this page, the detail covers it, belongs to its chain and dies with it. No
    // pointer is kept, as the detail deletes itself when left.
    auto* detail = new KXFontSaleBuyView(this);
    detail->setFids(m_fids);
    detail->setDataDic(m_dataA.at(row).toMap());
    detail->setGeometry(rect());
    detail->show();
    detail->raise();
}

// Takes an open detail page along, since that is a child of this one.
void KXFontsSaleAuthorSecView::backBtnClick() {
    deleteLater();
}
