/*
 * Dims its parent and shows a picture at a fixed place, with a caption and an OK button on it and
 * a clear button to its left. The picture's geometry is set once in setup, and resizeEvent()
 * derives the other positions from it. All three buttons run the same slot, so a click on the
 * clear entry button also just dismisses the tip.
 */
#include "Home/MyFonts/KXMyFontsFirstTipView.h"

#include "Home/MyFonts/KXMyFontsTipParts.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

using namespace KXMyFontsTipParts;

const QString KXMyFontsFirstTipView::kTipVersion = QStringLiteral("0.9.9.16_beta");

KXMyFontsFirstTipView::KXMyFontsFirstTipView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXMyFontsFirstTipView"));
    setupUI();
}

bool KXMyFontsFirstTipView::shouldShow() {
    return tipWanted(KXDefaultsKey::newMyfontSet);
}

void KXMyFontsFirstTipView::setupUI() {
    setLayerBackgroundColor(QColor(0, 0, 0, int(0.3 * 255)));
    m_coverBtn = clearButton(this);
    Layout::anchor(m_coverBtn).pinEdges();
    m_imageView = new KXLabel(this);
    const QPixmap image = KXImages::pixmap(QStringLiteral("myfontFirstAlertTip"));
    m_imageView->setPixmap(image);
    m_imageView->setGeometry(95, 185, image.width(), image.height());
    m_label = whiteLabel(QStringLiteral("本地字库、收藏的字都在这里"), this);
    m_entryBtn = clearButton(this);
    m_entryBtn->resize(95, 40);
    m_okBtn = makeOkButton(this, 36);
    for (KXBaseButton* b : {m_coverBtn, m_entryBtn, m_okBtn})
        connect(b, &QAbstractButton::clicked, this, [this] { myfontCoverBtnClick(); });
}

void KXMyFontsFirstTipView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    const QRect img = m_imageView->geometry();
    const int cy = img.center().y();
    m_label->move(img.left() + 12, cy - m_label->height() / 2);
    // The button is 40 high, so 20 above the centre lines it up with the picture. Its width of 95
    // ends where the picture begins.
    m_entryBtn->move(0, cy - 20);
    m_okBtn->move(img.right() + 1 - 10 - 36, cy - 9);
}

void KXMyFontsFirstTipView::myfontCoverBtnClick() {
    dismiss(this, KXDefaultsKey::newMyfontSet);
}
