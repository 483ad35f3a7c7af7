/*
 * Builds a dialog with a veil, a fixed-size white panel, a picture and two buttons, and decides
 * from two maps whether a login calls for it. Construction creates the widgets first and then
 * loads the picture into the image view just made. showOver starts with a parentless dialog and
 * leaves parenting, sizing and showing to KXHomeOverlay, which also takes it down when either
 * button is clicked. The login test is static and touches no dialog, so the caller combines the
 * two.
 */
#include "Home/HomeGuide/KXDiversionGroupView.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

KXDiversionGroupView::KXDiversionGroupView(QWidget* parent) : QWidget(parent) {
    setUpUI();
    // The address is read once per dialog, so a later change of the default shows only in the next
    // one.
    loadPicture();
}

KXDiversionGroupView* KXDiversionGroupView::showOver(QWidget* host) {
    // Without a host nothing is created, so callers must expect a null result.
    if (!host) return nullptr;
    auto* dialog = new KXDiversionGroupView;
    // From here the host owns the dialog. Closing it schedules its deletion, so a caller must not
    // keep the returned pointer past that.
    KXHomeOverlay::layOver(host, dialog);
    return dialog;
}

bool KXDiversionGroupView::shouldShowAfterLogin(const QVariantMap& trialActivityInfo,
                                                const QVariantMap& loginPayload) {
    const QVariantMap trial = trialActivityInfo.value(QStringLiteral("nav_memer_trial")).toMap();
    const QVariant day = trial.value(QStringLiteral("day"));
    // A missing trial entry becomes an empty map and ends here too, so an absent day is not
    // mistaken for day 0.
    if (!day.isValid() || day.isNull()) return false;
    // The fallback is -1 because 0 is the value that passes.
    if (Json::toInt(day, -1) != 0) return false;
    return Json::toInt(loginPayload.value(QStringLiteral("is_first")), 0) != 0;
}

void KXDiversionGroupView::setUpUI() {
    setObjectName(QStringLiteral("KXDiversionGroupView"));

    auto* panel = new KXBaseView(this);
    panel->setObjectName(QStringLiteral("centerBgView"));
    panel->setLayerBackgroundColor(Qt::white);
    panel->setLayerCornerRadius(3);
    m_centerBgView = panel;
    // Down the 340-high panel the title takes 34 to 56, the subtitle 62 to 80, the picture 96 to
    // 246 and the button 278 to 310; a change in one height means moving the others by hand.
    Layout::anchor(panel).size(280, 340).center();

    auto* title = new KXLabel(QStringLiteral("加入用户交流群"), panel);
    title->setFont(boldSystemFontOfSize(16));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(title).top(34).left(20).right(20).height(22);

    auto* subtitle = new KXLabel(QStringLiteral("扫码进群，获取字体资讯与使用帮助"), panel);
    subtitle->setFont(systemFontOfSize(12));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    Layout::anchor(subtitle).top(62).left(20).right(20).height(18);

    m_QQERCodeImgView = new KXRoundedImageView(panel);
    m_QQERCodeImgView->setObjectName(QStringLiteral("QQERCodeImgView"));
    // Fitting keeps the whole code visible: a 300 by 200 picture is drawn 150 by 100, where
    // filling would cut its sides.
    m_QQERCodeImgView->setFills(false);
    Layout::anchor(m_QQERCodeImgView).top(96).size(150, 150).centerX();

    m_sureBtn = new KXBaseButton(panel);
    m_sureBtn->setObjectName(QStringLiteral("sureBtn"));
    m_sureBtn->setTitle(QStringLiteral("我知道了"));
    m_sureBtn->setNormalFont(systemFontOfSize(14));
    m_sureBtn->setNormalColor(Qt::white);
    m_sureBtn->setNormalBgColor(QColor(251, 89, 46));
    m_sureBtn->setLayerCornerRadius(12);
    m_sureBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureBtn(); });
    Layout::anchor(m_sureBtn).bottom(30).size(160, 32).centerX();

    m_cancelBtn = new KXBaseButton(panel);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    m_cancelBtn->setTitle(QStringLiteral("✕"));
    m_cancelBtn->setNormalFont(systemFontOfSize(14));
    m_cancelBtn->setNormalColor(QColor(170, 170, 170));
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { cancelBtn(); });
    Layout::anchor(m_cancelBtn).top(8).right(8).size(24, 24);
}

void KXDiversionGroupView::loadPicture() {
    // Both paths need the placeholder: it stands alone when there is no address and is handed to
    // the loader otherwise.
    const QPixmap placeholder = KXImages::pixmap(QString::fromLatin1(kPlaceholderImage));
    const QString address = UserDefaults::standard().string(KXDefaultsKey::qq_group);
    if (address.isEmpty()) {
        m_QQERCodeImgView->setPixmap(placeholder);
        return;
    }
    // The loader keeps the placeholder when the picture cannot be had.
    KXShownPicture::load(m_QQERCodeImgView, QUrl(address), QSize(150, 150), KXShownPicture::Shape::Fit,
                         placeholder, {}, true);
}

void KXDiversionGroupView::sureBtn() {
    KXHomeOverlay::removeFromSuperview(this);
}

void KXDiversionGroupView::cancelBtn() {
    KXHomeOverlay::removeFromSuperview(this);
}

// Qt paints children after their parent, so the panel comes out on top of the veil.
void KXDiversionGroupView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 51));  // the veil: black at 0.2
}

// Presses that the panel's children leave unaccepted climb up to here as well. A press on the veil
// does not close the dialog.
void KXDiversionGroupView::mousePressEvent(QMouseEvent* event) {
    event->accept();  // the veil keeps clicks from the page under it
}

// QWidget's own handler ignores the wheel, which would pass it on to the host.
void KXDiversionGroupView::wheelEvent(QWheelEvent* event) {
    event->accept();
}
