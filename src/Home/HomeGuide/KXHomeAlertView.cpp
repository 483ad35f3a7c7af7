/*
 * Shows one picture over a veil with a round close button, and keeps the seen state of that
 * picture by comparing two stored strings. The static helpers work on the defaults alone and need
 * no dialog; opening a dialog does not mark anything as seen, so the opener calls
 * markQuestionnaireSeen itself.
 */
#include "Home/HomeGuide/KXHomeAlertView.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Images/KXShownPicture.h"

KXHomeAlertView::KXHomeAlertView(QWidget* parent) : KXBaseView(parent) {
    setUpUI();
}

KXHomeAlertView* KXHomeAlertView::showOver(QWidget* host) {
    if (!host) return nullptr;
    auto* dialog = new KXHomeAlertView;
    KXHomeOverlay::layOver(host, dialog);
    return dialog;
}

bool KXHomeAlertView::questionnaireOffered() {
    return !UserDefaults::standard().string(KXDefaultsKey::questionnaire).isEmpty();
}

// Two empty strings count as equal. If the offer is withdrawn while an old address is remembered,
// the two differ and this answers true, so questionnaireOffered has to be asked as well.
bool KXHomeAlertView::questionnaireIsNew() {
    const UserDefaults& defaults = UserDefaults::standard();
    return defaults.string(KXDefaultsKey::questionnaire) != defaults.string(KXDefaultsKey::questionnaireIcon);
}

bool KXHomeAlertView::markQuestionnaireSeen() {
    // An unchanged address returns before anything is written.
    if (!questionnaireIsNew()) return false;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(KXDefaultsKey::questionnaireIcon, defaults.string(KXDefaultsKey::questionnaire));
    defaults.synchronize();
    return true;
}

void KXHomeAlertView::setUpUI() {
    setObjectName(QStringLiteral("KXHomeAlertView"));
    setLayerBackgroundColor(QColor(0, 0, 0, 51));  // the veil: black at 0.2

    m_bgImgView = new KXRoundedImageView(this);
    m_bgImgView->setObjectName(QStringLiteral("bgImgView"));
    Layout::anchor(m_bgImgView).size(270, 360).center(0, -20);

    m_cancelBtn = new KXBaseButton(this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    m_cancelBtn->setTitle(QStringLiteral("✕"));
    m_cancelBtn->setNormalFont(systemFontOfSize(16));
    m_cancelBtn->setNormalColor(Qt::white);
    m_cancelBtn->setNormalBgColor(QColor(0, 0, 0, 110));
    m_cancelBtn->setLayerCornerRadius(15);
    m_cancelBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { cancelBtnClick(); });
    // Measured from the centre, the picture spans -200 to 160 and the button 170 to 200, which
    // leaves a gap of 10.
    Layout::anchor(m_cancelBtn).size(30, 30).center(0, 185);

    const QString address = UserDefaults::standard().string(KXDefaultsKey::questionnaire);
    // With no address the image view has neither picture nor placeholder colour and paints
    // nothing; the veil and the close button still appear.
    if (!address.isEmpty()) {
        m_bgImgView->setCornerRadius(5);
        KXShownPicture::load(m_bgImgView, QUrl(address), QSize(270, 360), KXShownPicture::Shape::Fill);
    }
}

void KXHomeAlertView::cancelBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}
