/*
 * Runs the two pages on which brands are picked for an order. The chooser publishes its selection
 * as the shared list and opens the order page over itself, holding back an early confirmation
 * until the cart fonts arrive. The re-selection sheet slides up over a dimming cover, publishes
 * its own selection on confirmation and then tells its delegate. When the order page goes back,
 * the chooser picks up whichever list is shared by then.
 */
#include "Home/Licences/KXSaleBrandPages.h"

#include "Home/Licences/KXFontSaleBuyView.h"
#include "Home/Licences/KXFontsSaleOrderView.h"
#include "Home/Licences/KXSaleText.h"
#include "Platform/UI/Windows/KeyWindow.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QPropertyAnimation>
#include <utility>

// ---------------------------------------------------------------- chooser

KXFontsSaleAuthorizeView::KXFontsSaleAuthorizeView(QWidget* parent)
    : KXSaleBrandTable(parent, KXSaleBrandHover::chooserStyle(), true) {
    KXSaleChain::markPage(this);
    KXSelectedAuthorisations::setShared(std::make_shared<KXBrandList>());
    m_backBtn = KXSaleLook::textButton(this, QStringLiteral("< 返回"), QColor(85, 85, 85));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });
    auto* title = KXSaleLook::label(this, 16, QColor(47, 47, 47), QStringLiteral("选择授权"));
    title->setGeometry(90, 12, 200, 24);
    m_bottom = new KXSaleBottomBar(this);
    m_sureBtn = KXSaleLook::accentButton(m_bottom, QStringLiteral("确定"), 4);
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureBtnClick(); });
    setUPData();
}

void KXFontsSaleAuthorizeView::resizeEvent(QResizeEvent*) {
    m_backBtn->setGeometry(12, 10, 64, 26);
    // The table takes what the 44 high title strip and the 64 high bottom bar leave: 492 of a
    // height of 600.
    m_table->setGeometry(0, 44, width(), height() - 44 - 64);
    m_bottom->setGeometry(0, height() - 64, width(), 64);
    m_sureBtn->setGeometry(width() - 16 - 110, 14, 110, 36);
}

void KXFontsSaleAuthorizeView::setBuyCartFonts(std::vector<KXFontBaseModelPtr> fonts) {
    m_fonts = std::move(fonts);
    m_fontsRead = true;
    // Replays a confirmation that came before the fonts. m_fontsRead must already be set, or
    // sureBtnClick would only wait again; the exchange clears the flag so that later font updates
    // open no further order page.
    if (std::exchange(m_confirmWaiting, false)) sureBtnClick();
}

void KXFontsSaleAuthorizeView::sureBtnClick() {
    if (m_selectedA->isEmpty()) {
        MLHudAlert::alertWithWindow(keyWindow(), 1, QStringLiteral("请选择至少一个授权"));
        return;
    }
    // Repeated clicks while waiting set the same flag, so they lead to one order page. The replay
    // checks the selection again, as it may have been emptied meanwhile.
    if (!m_fontsRead) {
        m_confirmWaiting = true;
        return;
    }
    KXSelectedAuthorisations::setShared(m_selectedA);
    auto* order = new KXFontsSaleOrderView(this);
    // Passed as a copy, because a later confirmation needs the fonts again.
    order->setBuyCartFonts(m_fonts);
    order->setDataA(*m_selectedA);
    order->setBackBlock([this](int) {
        // The re-selection sheet may have put a different list object in place, so the pointer is
        // fetched again before the rows are redrawn.
        m_selectedA = KXSelectedAuthorisations::shared();
        m_table->reloadData();
    });
    order->setGeometry(rect());
    order->show();
    order->raise();
    m_order = order;
}

void KXFontsSaleAuthorizeView::backBtnClick() {
    // Deferred because the click comes from a child button that is still emitting its signal.
    deleteLater();
}

// ---------------------------------------------------------------- re-selection sheet

KXFontsSaleReselectedView::KXFontsSaleReselectedView(QWidget* parent)
    : KXSaleBrandTable(parent, KXSaleBrandHover::sheetStyle(), false) {
    m_top = new QWidget(this);
    // A plain QWidget paints no background by itself; without this the white set below would not
    // show.
    m_top->setAutoFillBackground(true);
    QPalette pal = m_top->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_top->setPalette(pal);
    auto* title = KXSaleLook::label(m_top, 16, QColor(47, 47, 47), QStringLiteral("修改授权"));
    title->setGeometry(90, 12, 200, 24);
    m_backBtn = KXSaleLook::textButton(m_top, QStringLiteral("< 返回"), QColor(85, 85, 85));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });
    m_bottom = new KXSaleBottomBar(this);
    auto* shadow = new QGraphicsDropShadowEffect(m_bottom);
    shadow->setColor(QColor(200, 200, 200));
    shadow->setOffset(-0.01, 0);
    shadow->setBlurRadius(1);
    m_bottom->setGraphicsEffect(shadow);
    m_sureBtn = KXSaleLook::accentButton(m_bottom, QStringLiteral("确定"), 4);
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureBtnclick(); });
    setUPData();
}

KXFontsSaleReselectedView::~KXFontsSaleReselectedView() {
    // The cover is a child of the sheet's parent, so Qt would not delete it along with the sheet.
    if (m_cover) m_cover->deleteLater();
}

void KXFontsSaleReselectedView::resizeEvent(QResizeEvent*) {
    m_top->setGeometry(0, 0, width(), 44);
    m_backBtn->setGeometry(12, 10, 64, 26);
    m_table->setGeometry(0, 44, width(), height() - 44 - 64);
    m_bottom->setGeometry(0, height() - 64, width(), 64);
    m_sureBtn->setGeometry(width() - 16 - 110, 14, 110, 36);
    if (m_cover) m_cover->setGeometry(geometry());
}

void KXFontsSaleReselectedView::showEvent(QShowEvent* event) {
    KXSaleBrandTable::showEvent(event);
    // A sheet without a parent has nothing to dim and appears without the slide.
    if (!parentWidget()) return;
    // A translucent cover under the sheet, then the sheet rises from below.
    if (m_cover) m_cover->deleteLater();
    auto* cover = new KXBaseView(parentWidget());
    cover->setLayerBackgroundColor(QColor(0, 0, 0, 51));
    cover->setGeometry(geometry());
    cover->show();
    cover->stackUnder(this);
    m_cover = cover;
    auto* rise = new QPropertyAnimation(this, "pos", this);
    // The current position is the end point, so the geometry must be set before showing. With y 0
    // and height 600 the sheet starts at 370, leaving 230 of it inside its final area.
    rise->setStartValue(QPoint(x(), y() + height() - 230));
    rise->setEndValue(pos());
    rise->setDuration(300);
    rise->start(QAbstractAnimation::DeleteWhenStopped);
}

void KXFontsSaleReselectedView::removeWithCover() {
    if (m_cover) m_cover->deleteLater();
    hide();
    deleteLater();
}

void KXFontsSaleReselectedView::sureBtnclick() {
    // Deletion is only scheduled here, so the members used below are still alive. The list is
    // published before the delegate is called, so the delegate finds the new selection in
    // shared().
    removeWithCover();
    KXSelectedAuthorisations::setShared(m_selectedA);
    if (auto* d = m_delegate.get()) d->KXFontsSaleReselectedViewSureBtnClick();
}

void KXFontsSaleReselectedView::backBtnClick() {
    // Closes without publishing a list or calling the delegate.
    removeWithCover();
}

KXFontsSaleOrderView* KXFontsSaleAuthorizeView::orderView() const {
    return m_order;
}
