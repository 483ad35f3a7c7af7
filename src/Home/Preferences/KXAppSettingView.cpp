/*
 * Shows the GBK font switch and the font folder button on a white card, and writes the switch's
 * change straight to the user defaults. The constructor creates and places the children, then
 * setUPUI() colours them and loads the stored state into the switch. From then on each click runs
 * one method, and there is no separate save step.
 */
#include "Home/Preferences/KXAppSettingView.h"

#include "Home/Preferences/KXSettingSwitch.h"
#include "Home/Preferences/KXSettingUpadateView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QUrl>

KXAppSettingView::KXAppSettingView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXAppSettingView"));
    m_centerBgView = new KXBaseView(this);
    Layout::anchor(m_centerBgView).center().size(360, 210);

    m_topBgView = new KXBaseView(m_centerBgView);
    Layout::anchor(m_topBgView).left(0).right(0).top(0).height(44);
    auto* title = new KXLabel(QStringLiteral("设置"), m_topBgView);
    title->setFont(boldSystemFontOfSize(14));
    title->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    Layout::anchor(title).left(20).centerY().size(120, 20);
    m_closeBtn = new KXBaseButton(m_topBgView);
    m_closeBtn->setImage(KXImages::pixmap(QStringLiteral("alertSheetClose"), QSize(12, 12)));
    Layout::anchor(m_closeBtn).right(14).centerY().size(18, 18);
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });

    auto* gbk = new KXLabel(QStringLiteral("显示GBK编码字体"), m_centerBgView);
    gbk->setFont(systemFontOfSize(14));
    gbk->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    Layout::anchor(gbk).left(30).top(72).size(200, 20);
    m_switchBtn = new KXSettingSwitch(QColor(49, 123, 255), QColor(221, 221, 221), m_centerBgView);
    // At top 75 the 15-high switch is centred at 82.5, level with the 20-high label, whose middle
    // is at 82.
    Layout::anchor(m_switchBtn).right(30).top(75).size(KXSettingSwitch::kWidth, KXSettingSwitch::kHeight);
    connect(m_switchBtn, &QAbstractButton::clicked, this, [this] { switchBtnClick(); });

    m_seePathBtn = new KXOutlineButton(m_centerBgView);
    m_seePathBtn->setTitle(QStringLiteral("打开字体文件夹"));
    Layout::anchor(m_seePathBtn).centerX().bottom(36).size(140, 32);
    connect(m_seePathBtn, &QAbstractButton::clicked, this, [this] { seePathBtnClick(); });

    // Must stay last: setUPUI() uses the card, the header, the folder button and the switch
    // through their pointers, which are null until created above.
    setUPUI();
}

void KXAppSettingView::setUPUI() {
    setLayerBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.6));
    setLayerCornerRadius(2);
    m_centerBgView->setLayerBackgroundColor(Qt::white);
    m_topBgView->setLayerBackgroundColor(QColor(252, 252, 252));
    m_seePathBtn->setNormalBgColor(Qt::white);
    m_seePathBtn->setBorder(QColor(53, 125, 255), 1);
    m_seePathBtn->setTitleColor(QColor(53, 125, 255), 13);
    m_seePathBtn->setNormalColor(QColor(53, 125, 255));
    m_seePathBtn->setLayerCornerRadius(4);
    m_seePathBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    // The switch starts as off, so the stored setting has to be put into it here.
    m_switchBtn->setOn(KXSettingUpadateView::gbkSetting());
}

// The folder goes through ensureDir before it is opened, and the path opened is the one ensureDir
// returns.
void KXAppSettingView::seePathBtnClick() {
    const QString folder = KXPaths::ensureDir(KXPaths::userFontsDir());
    Workspace::openLocalPath(folder);
}

// The switch does not flip by itself, so the new state is worked out from the stored setting and
// not from the control. If gbkSetting() returns true, "0" is stored and the switch is set to off;
// otherwise "1" is stored and it is set to on. The post comes last, so that listeners run after
// the cloud font list has been reset and the new value written.
void KXAppSettingView::switchBtnClick() {
    KXUserCenterConfig::sharedKXUserCenterConfig().setCloudFontsA({});
    const bool wasOn = KXSettingUpadateView::gbkSetting();
    UserDefaults::standard().setValue(KXDefaultsKey::bigFontsSet,
                                      wasOn ? QStringLiteral("0") : QStringLiteral("1"));
    UserDefaults::standard().synchronize();
    m_switchBtn->setOn(!wasOn);
    KXNotificationCenter::defaultCenter().post(KXBigFontsSetNotification);
}

void KXAppSettingView::closeBtnClick() {
    // The view disappears at once but is deleted later, because this runs inside the click signal
    // of its own child button, which must outlive that signal.
    hide();
    deleteLater();
}
