/*
 * Covers a host with a veil, a picture and one closing button. The picture starts only once the
 * guide has a parent, either in the constructor or when KXHomeOverlay moves the parentless guide
 * from showOver into its host.
 */
#include "Home/HomeGuide/KXNewHomeUserGuideView.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>

KXNewHomeUserGuideView::KXNewHomeUserGuideView(QWidget* parent) : KXBaseView(parent) {
    setUpUI();
    // A parent passed in is set inside the base constructor, before this class's event override
    // can be reached, so that case is started here. The label must exist by then, hence setUpUI
    // first.
    if (parent) startPicture();
}

KXNewHomeUserGuideView* KXNewHomeUserGuideView::showOver(QWidget* host) {
    if (!host) return nullptr;
    auto* guide = new KXNewHomeUserGuideView;
    KXHomeOverlay::layOver(host, guide);
    return guide;
}

void KXNewHomeUserGuideView::setUpUI() {
    setObjectName(QStringLiteral("KXNewHomeUserGuideView"));
    QColor veil(0, 0, 0);
    veil.setAlphaF(0.788871284965035f);
    setLayerBackgroundColor(veil);

    m_imgV = new KXLabel(this);
    m_imgV->setObjectName(QStringLiteral("imgV"));
    m_imgV->setAlignment(Qt::AlignCenter);
    Layout::anchor(m_imgV).size(240, 260).center(0, -40);

    m_sureBtn = new KXBaseButton(this);
    m_sureBtn->setObjectName(QStringLiteral("sureBtn"));
    m_sureBtn->setTitle(QStringLiteral("我知道了"));
    m_sureBtn->setNormalFont(systemFontOfSize(16));
    m_sureBtn->setNormalColor(QColor(68, 68, 68));
    m_sureBtn->setNormalBgColor(QColor(255, 225, 43));
    m_sureBtn->setLayerCornerRadius(19);
    m_sureBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureBtnClick(); });
    // Measured from the centre, the picture ends at 90 and the button starts at 111.
    Layout::anchor(m_sureBtn).size(150, 38).center(0, 130);
}

void KXNewHomeUserGuideView::sureBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}

// Closing also changes the parent, to none, and the parentWidget test keeps that from restarting
// the picture.
bool KXNewHomeUserGuideView::event(QEvent* event) {
    // Every move to a parent starts the picture again.
    if (event->type() == QEvent::ParentChange && parentWidget()) startPicture();
    return KXBaseView::event(event);
}

void KXNewHomeUserGuideView::startPicture() {
    KXImages::showOn(m_imgV, QString::fromLatin1(kGuideImage));
}
