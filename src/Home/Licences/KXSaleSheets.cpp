/*
 * Builds small question sheets with a message, a cancel button and a confirm button, and three
 * sheets on that base. The base lays out the card and sends clicks to cancelPressed or
 * surePressed, which the three sheets answer themselves: two through a delegate, one through a
 * callback taking 0 or 1. A sheet deletes itself once its answer is handled.
 */
#include "Home/Licences/KXSaleSheets.h"

#include "Home/Licences/KXSaleText.h"
#include "Widgets/Base/KXBaseButton.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

namespace {
const QColor kCancel(176, 176, 176);
const QColor kSure(151, 125, 98);
}  // namespace

KXSaleConfirmSheet::KXSaleConfirmSheet(QWidget* parent, bool dimmed, const QString& message,
                                       const QString& cancelTitle, const QString& sureTitle)
    : KXBaseView(parent), m_dimmed(dimmed) {
    if (dimmed) setLayerBackgroundColor(QColor(0, 0, 0, 51));
    // Without dimming the view is its own card and nothing here sizes it; with dimming the view is
    // the backdrop and the card is a child.
    m_card = dimmed ? new KXBaseView(this) : this;
    m_card->setLayerBackgroundColor(Qt::white);
    m_card->setLayerCornerRadius(4);
    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(5);
    m_card->setGraphicsEffect(shadow);

    m_content = KXSaleLook::label(m_card, 14, QColor(51, 51, 51), message);
    m_content->setAlignment(Qt::AlignCenter);
    m_content->setWordWrap(true);
    m_cancel = KXSaleLook::textButton(m_card, cancelTitle, kCancel);
    m_sure = KXSaleLook::textButton(m_card, sureTitle, kSure);
    for (KXBaseButton* b : {m_cancel, m_sure}) {
        b->setLayerCornerRadius(3);
        b->setLayerBackgroundColor(QColor(251, 251, 251));
        b->setNormalBgColor(QColor(251, 251, 251));
    }
    // The lambdas run at click time, when the subclass is complete, so its own override is called.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancelPressed(); });
    connect(m_sure, &QAbstractButton::clicked, this, [this] { surePressed(); });
}

// The card is sized before it is measured. At 240 by 150 the buttons are 98 wide at x 16 and 126,
// which leaves 12 between them and 16 at the sides; the 44 is those gaps added up.
void KXSaleConfirmSheet::resizeEvent(QResizeEvent*) {
    if (m_dimmed) m_card->setGeometry((width() - 240) / 2, (height() - 150) / 2, 240, 150);
    const int w = m_card->width(), h = m_card->height();
    m_content->setGeometry(16, 16, w - 32, h - 16 - 56);
    m_cancel->setGeometry(16, h - 48, (w - 44) / 2, 32);
    m_sure->setGeometry(28 + (w - 44) / 2, h - 48, (w - 44) / 2, 32);
}

KXDeleteBuyCartsView::KXDeleteBuyCartsView(QWidget* parent)
    : KXSaleConfirmSheet(parent, true, QString(), QStringLiteral("取消"), QStringLiteral("确定")) {}

void KXDeleteBuyCartsView::setNumStr(const QString& count) {
    contentLabel()->setText(QStringLiteral("确定将这%1款字体删除").arg(count));
}

void KXDeleteBuyCartsView::cancelPressed() {
    deleteLater();
}

// Without a delegate the sheet stays open. It uses deleteLater, not delete, because this runs
// inside a click of the sheet's own button.
void KXDeleteBuyCartsView::surePressed() {
    auto* d = m_delegate.get();
    if (!d) return;
    d->KXDeleteBuyCartsViewSureBtnClick();
    deleteLater();
}

KXFontsSaleDeleteAuthView::KXFontsSaleDeleteAuthView(QWidget* parent)
    : KXSaleConfirmSheet(parent, false, QStringLiteral("确定删除这个授权吗？"), QStringLiteral("取消"),
                         QStringLiteral("删除")) {}

void KXFontsSaleDeleteAuthView::cancelPressed() {
    deleteLater();
}

void KXFontsSaleDeleteAuthView::surePressed() {
    auto* d = m_delegate.get();
    if (!d) return;
    d->KXFontsSaleDeleteAuthViewSureBtnClick();
    deleteLater();
}

KXFontsSaleCheckOrderView::KXFontsSaleCheckOrderView(QWidget* parent)
    : KXSaleConfirmSheet(parent, false, QStringLiteral("购物车中的字体有变动，是否继续支付？"),
                         QStringLiteral("再想想"), QStringLiteral("继续支付")) {
    for (KXBaseButton* b : {cancelBtn(), sureBtn()}) b->setLayerBorder(QColor(245, 245, 245), 1);
}

// Closes with or without a callback; 0 stands for thinking again, 1 for going on to pay.
void KXFontsSaleCheckOrderView::cancelPressed() {
    if (m_block) m_block(0);
    deleteLater();
}

void KXFontsSaleCheckOrderView::surePressed() {
    if (m_block) m_block(1);
    deleteLater();
}
