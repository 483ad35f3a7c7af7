/*
 * Draws one kind as a row of brand toggles and shows a price pop-up for the brand under the
 * pointer. A row tags its buttons with brand ids and passes clicks and pointer moves to its
 * delegate. The hover helper takes the id from an entered button, finds the record in its index,
 * then fills and places the one pop-up it keeps for its table. Hiding is delayed and depends on
 * two flags: one shared by pages of the same style, saying a button is hovered, and the pop-up's
 * own, saying the pointer is inside it.
 */
#include "Home/Licences/KXSaleBrandViews.h"

#include "Home/Filter/KXFilterTagButton.h"
#include "Home/Licences/KXFontSaleBuyView.h"
#include "Home/Licences/KXSaleText.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>

namespace {
const QColor kAccent(238, 84, 84);

QLabel* makeLabel(QWidget* parent, int size, const QColor& colour) {
    auto* label = new KXLabel(parent);
    label->setFont(systemFontOfSize(size));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}
}  // namespace

// ---------------------------------------------------------------- row

KXFontSaleAuthorizeCell::KXFontSaleAuthorizeCell(QWidget* parent) : QWidget(parent) {
    m_icon = new KXLabel(this);
    m_icon->setScaledContents(true);
    m_icon->setPixmap(KXImages::pixmap(QStringLiteral("fontsSaleClass1"), QSize(21, 21)));
    m_title = makeLabel(this, 16, QColor(47, 47, 47));
    m_title->setText(QStringLiteral("系列"));
}

QString KXFontSaleAuthorizeCell::brandIdOf(const QAbstractButton* button) {
    return button->property("brandId").toString();
}

// A row can be filled again with another kind, so the old buttons are deleted first; their click
// connections go with them.
void KXFontSaleAuthorizeCell::setDataDic(const QVariantMap& kind) {
    m_kind = kind;
    qDeleteAll(m_buttons);
    m_buttons.clear();

    m_icon->setGeometry(8, 20, 21, 21);
    KXShownPicture::load(m_icon, QUrl(KXSaleAuth::text(kind.value(QStringLiteral("img_url")))), QSize(21, 21),
                         KXShownPicture::Shape::Stretch,
                         KXImages::pixmap(QStringLiteral("fontsSaleClass1"), QSize(21, 21)));
    m_title->setText(KXSaleAuth::text(kind.value(QStringLiteral("auth_name"))));
    m_title->adjustSize();
    // The x of 39 is the icon's left 8, its width 21 and a gap of 10; the y centres the title on
    // the icon.
    m_title->move(8 + 21 + 10, 20 + (21 - m_title->height()) / 2);

    // Collected as ids, so a brand counts as chosen even if other fields of its record differ.
    QSet<QString> chosen;
    for (const QVariantMap& brand : *KXSelectedAuthorisations::shared())
        chosen.insert(KXSaleAuth::brandId(brand));

    const KXBrandList brands = KXSaleAuth::brandsOf(kind);
    for (int i = 0; i < brands.size(); ++i) {
        const QString id = KXSaleAuth::brandId(brands[i]);
        auto* b =
            new KXFilterTagButton(KXSaleAuth::text(brands[i].value(QStringLiteral("brand_name"))), this);
        b->setProperty("brandId", id);
        b->setNormalFont(systemFontOfSize(12));
        b->setNormalColor(QColor(51, 51, 51));
        b->setImage(KXImages::pixmap(QStringLiteral("filterbtnnormalbg"), QSize(92, 28)));
        b->setAlternateImage(KXImages::pixmap(QStringLiteral("fontsaleauth2seleted"), QSize(92, 28)));
        b->setDelegate(this);
        b->setChecked(chosen.contains(id));
        // Three to a line, 98 apart across and 44 down: the fifth brand, i = 4, lands in the
        // second column of the second line at x 108, y 99.
        b->setGeometry(10 + 98 * (i % 3), 55 + 44 * (i / 3), 92, 28);
        // Qt does not show a child added to a parent that is already visible, so a refilled row
        // needs this.
        b->show();
        connect(b, &QAbstractButton::clicked, this, [this, b] { btnClick(b); });
        m_buttons << b;
    }
}

// Finds the full record by the button's id, because the delegate takes the record. An id not in
// this kind does nothing, and with duplicate ids the first match wins.
void KXFontSaleAuthorizeCell::btnClick(KXFilterTagButton* button) {
    const QString id = brandIdOf(button);
    for (const QVariantMap& brand : KXSaleAuth::brandsOf(m_kind))
        if (KXSaleAuth::brandId(brand) == id) {
            if (auto* d = m_delegate.get()) d->KXFontSaleAuthorizeCellButtonClick(brand);
            return;
        }
}

void KXFontSaleAuthorizeCell::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (auto* d = m_delegate.get()) d->KXFontSaleAuthorizeCellButtonMouseEntered(button);
}

void KXFontSaleAuthorizeCell::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (auto* d = m_delegate.get()) d->KXFontSaleAuthorizeCellButtonMouseExited(button);
}

void KXFontSaleAuthorizeCell::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::white);
}

// ---------------------------------------------------------------- pop-up

KXFontsSaleAlertView::KXFontsSaleAlertView(QWidget* parent) : KXBaseView(parent) {
    setLayerBackgroundColor(Qt::white);
    setLayerCornerRadius(3);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setOffset(0, 3);  // the shadow falls below, as on a flipped view
    shadow->setBlurRadius(7);
    setGraphicsEffect(shadow);

    m_hotBgView = new KXBaseView(this);
    static_cast<KXBaseView*>(m_hotBgView)->setLayerBackgroundColor(QColor(238, 84, 84, 13));
    static_cast<KXBaseView*>(m_hotBgView)->setLayerCornerRadius(12);
    m_contextLabel = makeLabel(this, 12, QColor(85, 85, 85));
    m_contextLabel->setWordWrap(true);
    m_contextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_normalLabel = makeLabel(this, 12, QColor(85, 85, 85));
    m_qualityLabel = makeLabel(this, 12, QColor(85, 85, 85));
    m_priceLabel = makeLabel(this, 12, kAccent);
    m_priceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_origLabel = makeLabel(this, 11, QColor(153, 153, 153));
    m_origLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed captions in front of the two class prices.
    m_normalCaption = KXSaleLook::label(this, 12, QColor(153, 153, 153), QStringLiteral("基础字"));
    m_normalCaption->setObjectName(QStringLiteral("normalCaption"));
    m_qualityCaption = KXSaleLook::label(this, 12, QColor(153, 153, 153), QStringLiteral("精品字"));
    m_qualityCaption->setObjectName(QStringLiteral("qualityCaption"));

    m_detailBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("查看详情"), this, [this] { detailBtnClick(); });
    m_detailBtn->setParent(this);
    m_detailBtn->setDelegate(this);
    m_detailBtn->setImage(KXImages::pixmap(QStringLiteral("fontsaleAlertNormal")));
    m_detailBtn->setNormalColor(QColor(85, 85, 85));
    m_detailBtn->setSelectedColor(kAccent);
    m_detailBtn->setNormalBgColor(Qt::white);
    m_detailBtn->setLayoutDirection(Qt::RightToLeft);  // image after the title
    hide();
}

// At a width of 191, half is 79: the first caption starts at 16 and its price at 56, the second
// pair at 95 and 135, with each price 39 wide. The detail button is placed from the bottom edge,
// so it follows the height, which differs between the two styles.
void KXFontsSaleAlertView::resizeEvent(QResizeEvent*) {
    const int w = width();
    m_contextLabel->setGeometry(12, 10, w - 24, 36);
    m_hotBgView->setGeometry(8, 50, w - 16, 24);
    const int half = (w - 32) / 2, caption = 40;
    m_normalCaption->setGeometry(16, 50, caption, 24);
    m_normalLabel->setGeometry(16 + caption, 50, half - caption, 24);
    m_qualityCaption->setGeometry(16 + half, 50, caption, 24);
    m_qualityLabel->setGeometry(16 + half + caption, 50, half - caption, 24);
    m_priceLabel->setGeometry(12, 80, w - 24, 26);
    m_origLabel->setGeometry(12, 104, w - 24, 16);
    m_detailBtn->setGeometry(w - 86, height() - 28, 76, 22);
}

void KXFontsSaleAlertView::setInfo(const QVariantMap& brand) {
    using namespace KXSaleAuth;
    m_info = brand;
    m_contextLabel->setText(text(brand.value(QStringLiteral("auth_scope"))));
    m_normalLabel->setText(QStringLiteral("¥%1起").arg(text(brand.value(QStringLiteral("base_price")))));
    m_qualityLabel->setText(QStringLiteral("¥%1起").arg(text(brand.value(QStringLiteral("good_price")))));
    QString current;
    if (hasPromotion(brand)) {
        current = text(brand.value(QStringLiteral("activity_price")));
        KXStyledText orig{QStringLiteral("￥%1元起").arg(text(brand.value(QStringLiteral("price"))))};
        orig.struckThrough().applyTo(m_origLabel);
    } else {
        current = text(brand.value(QStringLiteral("price")));
        // Clears the struck-through price of an earlier brand, since the labels are reused.
        setPlainText(m_origLabel, QString());
    }
    KXStyledText price{QStringLiteral("￥%1元起").arg(current)};
    // The run skips the currency sign at position 0: for a price of 199 it starts at 1 and covers
    // 3 characters.
    price.run(1, int(current.size()), QColor(), 18).applyTo(m_priceLabel);
}

void KXFontsSaleAlertView::detailBtnClick() {
    // Cleared by hand so that the next buttonEntered does not take the pointer to be still inside
    // and return early.
    m_isShow = false;
    hide();
    QWidget* host = m_detailHost ? m_detailHost.data() : parentWidget();
    if (!host) return;
    auto* detail = new KXFontSaleBuyView(host);
    detail->setDataDic(m_info);
    detail->setGeometry(host->rect());
    detail->show();
    detail->raise();
}

void KXFontsSaleAlertView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    button->setTitleColor(kAccent, 12);
    button->setImage(KXImages::pixmap(QStringLiteral("fontsaleAlerthighlight")));
}

void KXFontsSaleAlertView::kxbasebuttonMouseExited(KXBaseButton* button) {
    button->setTitleColor(QColor(85, 85, 85), 12);
    button->setImage(KXImages::pixmap(QStringLiteral("fontsaleAlertNormal")));
}

// While this is set, the delayed hide gives up and buttonEntered leaves the shown brand alone.
void KXFontsSaleAlertView::enterEvent(QEnterEvent* event) {
    m_isShow = true;
    KXBaseView::enterEvent(event);
}

void KXFontsSaleAlertView::leaveEvent(QEvent* event) {
    m_isShow = false;
    KXBaseView::leaveEvent(event);
}

// ---------------------------------------------------------------- hover rule

namespace {
// File-level, so that pages of one style share a flag and the pointer to it stays valid after a
// page has gone.
bool gChooserHover = false;
bool gSheetHover = false;
}  // namespace

// The offset puts the pop-up 5 above a button 28 high: measured from the button's top, its lower
// edge is at 28 - 180 + 147 = -5, and on the sheet at 28 - 204 + 171 = -5. A new height needs a
// matching offset.
KXSaleBrandHover::Style KXSaleBrandHover::chooserStyle() {
    return {147, -180, &gChooserHover};
}

KXSaleBrandHover::Style KXSaleBrandHover::sheetStyle() {
    return {171, -204, &gSheetHover};
}

KXSaleBrandHover::KXSaleBrandHover(QWidget* page, TableView* table, Style style)
    : QObject(page), m_page(page), m_table(table), m_style(style) {}

KXFontsSaleAlertView* KXSaleBrandHover::alertView() {
    if (!m_alert) {
        m_alert = new KXFontsSaleAlertView(m_table->viewport());
        m_alert->setDetailHost(m_page);
        // The flag starts true in the class; left so, the first buttonEntered would return before
        // filling the pop-up.
        m_alert->setIsShow(false);
        m_alert->hide();
    }
    return m_alert;
}

// Page coordinates choose the side, table coordinates give the place. A button at page x 230, y
// 200 gets its pop-up 100 to the left and 5 below its lower edge; at y 100 the style's offset
// applies instead, and at y 54 there is no pop-up.
std::optional<QRect> KXSaleBrandHover::popupRect(const QRect& inPage, const QRect& inTable,
                                                 const Style& style) {
    if (inPage.y() < 55) return std::nullopt;
    const int dx = inPage.x() > 222 ? -100 : 3;
    const int dy = inPage.y() < 133 ? style.aboveOffset : 5;
    return QRect(inTable.x() + dx, inTable.y() + inTable.height() + dy, 191, style.height);
}

void KXSaleBrandHover::buttonEntered(KXBaseButton* button) {
    *m_style.hovering = true;
    const QRect inPage(button->mapTo(m_page, QPoint(0, 0)), button->size());
    const QRect inTable(button->mapTo(m_table->viewport(), QPoint(0, 0)), button->size());
    const std::optional<QRect> place = popupRect(inPage, inTable, m_style);
    // The flag is already set here, so even a button too high for a pop-up keeps a waiting hide
    // from closing the one on show.
    if (!place) return;
    KXFontsSaleAlertView* alert = alertView();
    if (alert->isShow()) return;
    alert->setInfo(m_index.value(KXFontSaleAuthorizeCell::brandIdOf(button)));
    alert->setGeometry(*place);
    alert->show();
    alert->raise();
}

void KXSaleBrandHover::buttonExited(KXBaseButton*) {
    *m_style.hovering = false;
    if (!m_alert || m_alert->isHidden()) return;
    bool* hovering = m_style.hovering;
    // The half second lets the pointer cross from the button into the pop-up or onto another
    // button; either sets a flag that stops the hide.
    Dispatch::after(m_alert, 500, [alert = m_alert, hovering] {
        if (*hovering || alert->isShow()) return;
        alert->hide();
        alert->resize(191, 0);
        *hovering = false;
    });
}
