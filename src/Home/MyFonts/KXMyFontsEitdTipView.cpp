/*
 * Lays a dimmed layer over a page, with a picture near the top right and a caption and an OK
 * button set on that picture. showOver() builds it when shouldShow() agrees. Setup gives the
 * picture its size, and resizeEvent() then hangs the other parts on it. The OK button and the
 * full-size cover button lead to one slot, which dismisses the tip with the same key that
 * shouldShow() asks about.
 */
#include "Home/MyFonts/KXMyFontsEitdTipView.h"

#include "Home/MyFonts/KXMyFontsTipParts.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

using namespace KXMyFontsTipParts;

KXMyFontsEitdTipView::KXMyFontsEitdTipView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXMyFontsEitdTipView"));
    setupUI();
}

bool KXMyFontsEitdTipView::shouldShow() {
    return tipWanted(KXDefaultsKey::newMyfontEditSet);
}

KXMyFontsEitdTipView* KXMyFontsEitdTipView::showOver(QWidget* page) {
    if (!page || !shouldShow()) return nullptr;
    auto* tip = new KXMyFontsEitdTipView(page);
    Layout::anchor(tip).pinEdges();
    tip->show();
    tip->raise();
    return tip;
}

void KXMyFontsEitdTipView::setupUI() {
    setLayerBackgroundColor(QColor(0, 0, 0, int(0.3 * 255)));
    m_coverBtn = clearButton(this);
    Layout::anchor(m_coverBtn).pinEdges();
    m_imageView = new KXLabel(this);
    const QPixmap image = KXImages::pixmap(QStringLiteral("editMyTagsBtn"));
    m_imageView->setPixmap(image);
    m_imageView->resize(image.size());
    m_label = whiteLabel(QStringLiteral("可修改当前已创建标签名称和顺序"), this);
    m_okBtn = makeOkButton(this, 35);
    for (KXBaseButton* b : {m_coverBtn, m_okBtn})
        connect(b, &QAbstractButton::clicked, this, [this] { myfontCoverBtnClick(); });
}

void KXMyFontsEitdTipView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    const QSize s = m_imageView->size();
    m_imageView->move(width() - 5 - s.width(), 34);
    const QRect img = m_imageView->geometry();
    const int cy = img.center().y() + 3;
    m_label->move(img.left() + 10, cy - m_label->height() / 2);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. With the picture
    // from 100 to 399 the button starts at 400 - 6 - 35 = 359.
    m_okBtn->move(img.right() + 1 - 6 - 35, cy - 9);
}

void KXMyFontsEitdTipView::myfontCoverBtnClick() {
    dismiss(this, KXDefaultsKey::newMyfontEditSet);
}
