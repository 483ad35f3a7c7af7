/*
 * Builds a card of buttons over a picture, fills it from a small map and carries out the user's
 * choice. The constructor creates the widgets once; setInfo then supplies the picture and title.
 * The stored title is shared state: setInfo writes it and GotNowBtnClick reads it to choose which
 * flag to record. Taking the offer, opening membership and closing all end in dismiss, while the
 * agreement link leaves the popup up.
 */
#include "Home/MemberFonts/KXSelectMemberAlertView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QUrl>

namespace {

const QColor kGetNowBg(255, 213, 95);

}  // namespace

KXSelectMemberAlertView::KXSelectMemberAlertView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXSelectMemberAlertView"));
    setupUI();
}

void KXSelectMemberAlertView::setupUI() {
    setLayerBackgroundColor(QColor(0, 0, 0, 128));

    m_card = new KXBaseView(this);
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setLayerBackgroundColor(QColor(0, 0, 0, 0));
    // The picture fills the top 330 of the card's 400, and the first three buttons lie on it: 224
    // to 260, 268 to 304 and 309 to 327. The close button sits in the strip of 70 below. The
    // buttons join the card after the picture, so they stack above it.
    Layout::anchor(m_card).center().size(300, 400);

    m_bgImageV = new KXLabel(m_card);
    m_bgImageV->setObjectName(QStringLiteral("bgImageV"));
    m_bgImageV->setScaledContents(true);
    // This plain fill is what shows when setInfo brings no usable picture address.
    m_bgImageV->setStyleSheet(QStringLiteral("background: rgb(228, 45, 42); border-radius: 12px;"));
    Layout::anchor(m_bgImageV).top(0).left(0).right(0).height(330);

    m_getNowBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("立即领取"), this, [this] { GotNowBtnClick(); });
    m_getNowBtn->setParent(m_card);
    m_getNowBtn->setObjectName(QStringLiteral("GetNowBtn"));
    // Hover reports are requested for this button alone; the close button changes its look through
    // its hover image.
    m_getNowBtn->setDelegate(this);
    styleGetNow();
    m_getNowBtn->setNormalBgColor(kGetNowBg);
    m_getNowBtn->setLayerCornerRadius(18);
    Layout::anchor(m_getNowBtn).top(224).centerX().size(180, 36);

    m_openMemberBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("开通会员"), this, [this] { openMemberBtnClick(); });
    m_openMemberBtn->setParent(m_card);
    m_openMemberBtn->setObjectName(QStringLiteral("OpenMemberBtn"));
    m_openMemberBtn->setNormalColor(QColor(255, 215, 99));
    m_openMemberBtn->setNormalBgColor(Qt::transparent);
    m_openMemberBtn->setLayerCornerRadius(18);
    m_openMemberBtn->setLayerBorder(QColor(255, 213, 94), 1);
    m_openMemberBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    Layout::anchor(m_openMemberBtn).top(268).centerX().size(180, 36);

    m_seeAgreementBtn = KXBaseButton::buttonWithTitle(QStringLiteral("《会员服务协议》"), this,
                                                      [this] { seeAgreementBtnClick(); });
    m_seeAgreementBtn->setParent(m_card);
    m_seeAgreementBtn->setObjectName(QStringLiteral("seeAgreementBtn"));
    m_seeAgreementBtn->setNormalColor(QColor(162, 14, 0));
    m_seeAgreementBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    Layout::anchor(m_seeAgreementBtn).top(309).centerX().size(140, 18);

    m_closeBtn = KXBaseButton::buttonWithImage(
        KXImages::pixmap(QStringLiteral("icon_close_active"), {24, 24}), this, [this] { closeBtnClick(); });
    m_closeBtn->setParent(m_card);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setHoverIMG(KXImages::pixmap(QStringLiteral("icon_close_Hover"), {24, 24}));
    Layout::anchor(m_closeBtn).bottom(20).centerX().size(28, 28);
}

void KXSelectMemberAlertView::styleGetNow() {
    QFont medium = systemFontOfSize(14);
    medium.setWeight(QFont::Medium);
    m_getNowBtn->setNormalFont(medium);
    m_getNowBtn->setNormalColor(QColor(238, 0, 13));
    m_getNowBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
}

void KXSelectMemberAlertView::setInfo(const QVariantMap& info) {
    m_info = info;
    const QString image = info.value(QStringLiteral("alertImg")).toString();
    if (!image.isEmpty()) {
        // A relative address such as "a/b.png" parses as valid but has no scheme, so it is skipped
        // and the present picture stays.
        const QUrl url(image);
        if (url.isValid() && !url.scheme().isEmpty()) KXShownPicture::load(m_bgImageV, url, QSize(300, 330));
    }
    m_getNowBtnTitle = info.value(QStringLiteral("title")).toString();
    // An empty title leaves the button's text as it was but still empties the stored title, so a
    // later click takes the receive branch. It also clears the register flag, which a non-empty
    // title leaves alone here.
    if (!m_getNowBtnTitle.isEmpty()) {
        m_getNowBtn->setTitle(m_getNowBtnTitle);
        styleGetNow();
    } else {
        KXUserCenterConfig::sharedKXUserCenterConfig().setIsRegisterTheMember(false);
    }
}

void KXSelectMemberAlertView::dismiss() {
    hide();
    setParent(nullptr);
    // Deletion waits for the event loop because dismiss runs inside a click handler of one of the
    // popup's own buttons. Holders of a pointer to the popup must drop it after this.
    deleteLater();
}

void KXSelectMemberAlertView::GotNowBtnClick() {
    KXMemberFontTaskMap::sharedKXMemberFontTaskMap().setOpenMemberNum(QStringLiteral("5"));
    // Both blocks are copied before either runs, so a block that reassigns these members does not
    // affect this click. They must not delete the popup, which is still used below.
    const VoidBlock trial = trialMemberBlock;
    const VoidBlock owner = gotTempMemberBlock;
    if (trial) trial();
    if (owner) owner();
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // Compares the title given to setInfo, not the button's text: "立即注册" sets the register flag,
    // while any other title, or none, sets the receive flag. The blocks have already run by then.
    if (m_getNowBtnTitle == QString::fromUtf8(kRegisterTitle))
        user.setIsRegisterTheMember(true);
    else
        user.setIsReceiveTheMember(true);
    dismiss();
}

void KXSelectMemberAlertView::openMemberBtnClick() {
    // Membership instead of the trial: the purchase window takes over from the offer.
    auto pages = KXMemberGatePages::current();
    // With a purchase page already open no second one is requested, but the offer still goes away.
    if (!pages->isPurchasePageOpen())
        pages->openPurchaseWindow(UserDefaults::standard().string(KXDefaultsKey::vqk_user_buy));
    dismiss();
}

void KXSelectMemberAlertView::closeBtnClick() {
    dismiss();
}

void KXSelectMemberAlertView::seeAgreementBtnClick() {
    const QString address = UserDefaults::standard().string(KXDefaultsKey::member_server);
    if (address.isEmpty()) return;
    // Only the service's web addresses are opened.
    KXCollectionServices::current().openURL(address);
}

void KXSelectMemberAlertView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_getNowBtn) m_getNowBtn->setNormalBgColor(QColor(253, 198, 89));
}

void KXSelectMemberAlertView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_getNowBtn) m_getNowBtn->setNormalBgColor(kGetNowBg);
}
