/*
 * Presents the GBK setting as two radio buttons with a font folder button below, plus a small
 * top-level window to hold them. The pair is always filled from
 * KXSettingUpadateView::gbkSetting(), both at construction and after a click. A click then writes
 * that value to the defaults as "1" or "0" and posts the notification. The window takes its size
 * from the content widget, so the content has to exist first.
 */
#include "Home/Preferences/KXAppSettingViewController.h"

#include "Home/Preferences/KXSettingUpadateView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/OwnedWindow.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "Widgets/Base/KXLabel.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

KXAppSettingViewController::KXAppSettingViewController(QWidget* parent) : QWidget(parent) {
    resize(360, 200);
    // A child widget does not paint its palette's window colour unless this is set, so the white
    // below depends on it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* title = new KXLabel(QStringLiteral("字体显示"), this);
    title->setFont(boldSystemFontOfSize(14));
    title->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    Layout::anchor(title).left(30).top(24).size(200, 20);

    // A button group is exclusive by default, so checking one radio button unchecks the other.
    auto* group = new QButtonGroup(this);
    m_smallFontsSetBtn = new QRadioButton(QStringLiteral("隐藏GBK编码字体"), this);
    m_bigFontsSetBtn = new QRadioButton(QStringLiteral("显示GBK编码字体"), this);
    for (QRadioButton* button : {m_smallFontsSetBtn, m_bigFontsSetBtn}) {
        button->setFont(systemFontOfSize(13));
        button->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
        group->addButton(button);
        // Connected to clicked, which setChecked() does not emit, so showStoredSetting() can set
        // the buttons from within the click handler without calling it again.
        connect(button, &QAbstractButton::clicked, this, [this] { fontsSetBtnClick(); });
    }
    Layout::anchor(m_smallFontsSetBtn).left(30).top(58).size(150, 22);
    Layout::anchor(m_bigFontsSetBtn).left(180).top(58).size(150, 22);

    m_openFiledBtn = new KXOutlineButton(this);
    m_openFiledBtn->setTitle(QStringLiteral("打开字体文件夹"));
    m_openFiledBtn->setNormalBgColor(Qt::white);
    m_openFiledBtn->setBorder(QColor(49, 123, 255), 1);
    m_openFiledBtn->setTitleColor(QColor(49, 123, 255), 13);
    m_openFiledBtn->setLayerCornerRadius(4);
    Layout::anchor(m_openFiledBtn).centerX().bottom(36).size(140, 32);
    connect(m_openFiledBtn, &QAbstractButton::clicked, this, [this] { openFiledBtnClick(); });

    showStoredSetting();
}

void KXAppSettingViewController::showStoredSetting() {
    const bool on = KXSettingUpadateView::gbkSetting();
    // In an exclusive group the checked button cannot be unchecked directly; it changes when the
    // other one is checked. With the setting off and the big button checked, this call has no
    // effect and the next one, checking the small button, clears it.
    m_bigFontsSetBtn->setChecked(on);
    m_smallFontsSetBtn->setChecked(!on);
}

void KXAppSettingViewController::openFiledBtnClick() {
    const QString folder = KXPaths::ensureDir(KXPaths::userFontsDir());
    Workspace::openLocalPath(folder);
}

void KXAppSettingViewController::fontsSetBtnClick() {
    // The click's own change is undone: the pair shows what is stored.
    showStoredSetting();
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(KXDefaultsKey::bigFontsSet,
                      KXSettingUpadateView::gbkSetting() ? QStringLiteral("1") : QStringLiteral("0"));
    // Written out before the post, so listeners run after the value is stored.
    defaults.synchronize();
    KXNotificationCenter::defaultCenter().post(KXBigFontsSetNotification);
}

KXAppSettingWindowController::KXAppSettingWindowController() : QWidget(nullptr) {
    setWindowFlags(kOwnedWindow | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("设置"));
    m_content = new KXAppSettingViewController(this);
    // The content sets itself to 360 x 200 in its constructor, and the window is fixed to that
    // size.
    setFixedSize(m_content->size());
    Layout::pinEdges(m_content);
}
