/*
 * Shows the update prompt: a dimmed layer with a centred white panel that holds the title, the
 * version, the scrolling notes and three buttons. The constructor builds and places the widgets,
 * then calls setUPUI to colour them, which needs them all to exist. Callers set the version before
 * the content, since setContent fills both texts. The update button installs, opens a package or
 * posts a notification, depending on what is ready; each button ends by removing the prompt.
 */
#include "UPDateAPP/KXUPDateAPPView.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "UPDateAPP/KXOutlineButton.h"
#include "UPDateAPP/KXUpdateVersionCheck.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>

KXUPDateAPPView::KXUPDateAPPView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXUPDateAPPView"));
    m_centerBg = new KXBaseView(this);
    Layout::anchor(m_centerBg).center().size(420, 320);

    m_titleLabel = new KXLabel(QStringLiteral("发现新版本"), m_centerBg);
    m_titleLabel->setFont(boldSystemFontOfSize(18));
    Layout::anchor(m_titleLabel).left(30).top(28).size(200, 26);

    m_versionLabel = new KXLabel(m_centerBg);
    m_versionLabel->setFont(systemFontOfSize(13));
    Layout::anchor(m_versionLabel).left(30).right(30).top(60).height(20);

    m_scroview = new QScrollArea(m_centerBg);
    m_scroview->setFrameShape(QFrame::NoFrame);
    m_scroview->setWidgetResizable(true);
    m_textInfoView = new KXLabel;
    m_textInfoView->setWordWrap(true);
    m_textInfoView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textInfoView->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The scroll area takes ownership of the label, which was made without a parent. Being
    // resizable, it fits the label to its width, so long notes wrap and scroll downwards.
    m_scroview->setWidget(m_textInfoView);
    // In the 420 by 320 panel this leaves the notes 360 by 144. The buttons reach 28 + 36 = 64 up
    // from the bottom edge, 20 below the notes.
    Layout::anchor(m_scroview).left(30).right(30).top(92).bottom(84);

    m_nextRemind = new KXOutlineButton(m_centerBg);
    m_nextRemind->setTitle(QStringLiteral("稍后提醒"));
    Layout::anchor(m_nextRemind).centerX(-70).bottom(28).size(120, 36);
    connect(m_nextRemind, &QAbstractButton::clicked, this, [this] { nextRemindClick(); });

    m_updateBtn = new KXOutlineButton(m_centerBg);
    m_updateBtn->setTitle(QStringLiteral("立即更新"));
    Layout::anchor(m_updateBtn).centerX(70).bottom(28).size(120, 36);
    connect(m_updateBtn, &QAbstractButton::clicked, this, [this] { updateClick(); });

    m_closeBtn = new KXBaseButton(m_centerBg);
    m_closeBtn->setImage(KXImages::pixmap(QStringLiteral("alertSheetClose"), QSize(12, 12)));
    Layout::anchor(m_closeBtn).right(12).top(12).size(18, 18);
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });

    setUPUI();
}

void KXUPDateAPPView::setUPUI() {
    setLayerBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.2));
    // The selector reaches the viewport and the label in it, so that the panel's white shows
    // through both.
    m_scroview->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroview->viewport()->setAutoFillBackground(false);
    m_textInfoView->setAutoFillBackground(false);
    m_textInfoView->setFont(systemFontOfSize(16));
    m_textInfoView->setStyleSheet(QStringLiteral("color: rgb(90,95,103); background: transparent;"));
    m_versionLabel->setStyleSheet(QStringLiteral("color: rgb(90,95,103);"));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    m_centerBg->setLayerBackgroundColor(Qt::white);
    m_centerBg->setLayerCornerRadius(4);

    m_nextRemind->setTitleColor(QColor(136, 136, 136), 14);
    m_nextRemind->setNormalColor(QColor(136, 136, 136));
    m_nextRemind->setNormalBgColor(Qt::white);
    m_nextRemind->setBorder(QColor(180, 180, 180), 1);
    m_nextRemind->setLayerCornerRadius(5);
    m_nextRemind->setKXBaseButtonAlignment(Qt::AlignCenter);

    m_updateBtn->setTitleColor(QColor(135, 81, 6), 14);
    m_updateBtn->setNormalColor(QColor(135, 81, 6));
    m_updateBtn->setNormalBgColor(QColor(255, 224, 43));
    m_updateBtn->setBorder(QColor(201, 172, 0), 1);
    m_updateBtn->setLayerCornerRadius(5);
    m_updateBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
}

void KXUPDateAPPView::setVersion(const QString& version) {
    m_version = version;
}

void KXUPDateAPPView::setContent(const QString& content) {
    m_content = content;
    // Version "2.1" gives "版本号：V2.1"; a version that was not set leaves the bare "V".
    m_versionLabel->setText(QStringLiteral("版本号：V") + m_version);
    m_textInfoView->setText(content);
}

// For a zip offer, ready is the path of the unpacked tree, otherwise that of the kept package. An
// empty value, or a tree no longer on disk, leads to the notification in the last branch.
void KXUPDateAPPView::updateClick() {
    const UserDefaults& defaults = UserDefaults::standard();
    const bool zip = KXGlobalDataBase::sharedKXGlobalDataBase().switch_type() != 0;
    const QString ready = zip ? defaults.string(KXDefaultsKey::downLoadunzipPackageString)
                              : KXUpdateVersionCheck::keptPackage();
    // The install outlasts this prompt, which is deleted below, so the answer is bound to the
    // application object. Bound to the prompt it would be dropped, and the program would not
    // reopen after a successful install.
    if (zip && !ready.isEmpty() && QFileInfo::exists(ready)) {
        // A failed install says nothing here; the next check tries again.
        KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().loadNewApplicationInBackground(
            ready, KXUpdateVersionCheck::offeredVersion(), true, QCoreApplication::instance(),
            [](bool installed) {
                if (installed) KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().reopenApplication();
            });
    } else if (!zip && !ready.isEmpty()) {
        if (!KXUpdateVersionCheck::openDownloadedPackage())
            KXLogError(QStringLiteral("the downloaded package could not be opened"));
        // The prompt lies over the main window: it goes below, its host stays.
    } else {
        KXNotificationCenter::defaultCenter().post(
            KXUpdateAppNotification,
            QVariantMap{{QStringLiteral("content"), m_content}, {QStringLiteral("version"), m_version}});
    }
    removeFromSuperview();
}

void KXUPDateAPPView::nextRemindClick() {
    removeFromSuperview();
}

void KXUPDateAPPView::closeBtnClick() {
    removeFromSuperview();
}

// Runs inside the click signal of a child button, so deleting at once would destroy the sender
// during its own signal. deleteLater waits for the event loop, and hide() takes the prompt off the
// screen meanwhile.
void KXUPDateAPPView::removeFromSuperview() {
    hide();
    deleteLater();
}
