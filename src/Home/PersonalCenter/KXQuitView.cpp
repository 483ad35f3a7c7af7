/*
 * Asks before logging out, on a white card over a cover of black at 20 %. Each button leads to its
 * own click method, which ends by taking a widget off through KXHomeOverlay. Cancelling touches
 * nothing but this view, while confirming changes the sign-in state first and then clears the
 * screen.
 */
#include "Home/PersonalCenter/KXQuitView.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>

KXQuitView::KXQuitView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXQuitView"));
    setLayerBackgroundColor(QColor(0, 0, 0, 51));
    m_centerView = new KXBaseView(this);
    m_centerView->setObjectName(QStringLiteral("centerView"));
    m_centerView->setLayerBackgroundColor(Qt::white);
    m_centerView->setLayerCornerRadius(4);
    Layout::anchor(m_centerView).size(280, 150).center();

    auto* text = new KXLabel(QStringLiteral("确认要退出登录吗？"), m_centerView);
    text->setFont(systemFontOfSize(15));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(text).top(36).left(20).right(20).height(22);

    m_cancelBtn = new KXBaseButton(m_centerView);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    m_cancelBtn->setTitle(QStringLiteral("取消"));
    m_cancelBtn->setTitleColor(QColor(151, 125, 98), 14);
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { cancelClick(); });
    // Buttons 100 wide and centred 60 off the middle leave 20 between them and 30 to each edge of
    // the 280-wide card.
    Layout::anchor(m_cancelBtn).bottom(20).size(100, 32).centerX(-60);

    m_sureBtn = new KXBaseButton(m_centerView);
    m_sureBtn->setObjectName(QStringLiteral("sureBtn"));
    m_sureBtn->setTitle(QStringLiteral("确定"));
    m_sureBtn->setTitleColor(QColor(176, 176, 176), 14);
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureClick(); });
    Layout::anchor(m_sureBtn).bottom(20).size(100, 32).centerX(60);
}

void KXQuitView::cancelClick() {
    KXHomeOverlay::removeFromSuperview(this);
}

void KXQuitView::sureClick() {
    // The user info is removed before the logout is posted, so whatever reacts to the post runs
    // after that step.
    KXUserCenterConfig::sharedKXUserCenterConfig().removeUserInfo();
    KXHomeNotification::post(KXHomeNotification::loginOutPayload());
    // The confirmation lies on a page: both go.
    QWidget* page = parentWidget();
    // As a child of the page this view goes with it; without a parent there is no page, and the
    // view itself is removed.
    if (page)
        KXHomeOverlay::removeFromSuperview(page);
    else
        KXHomeOverlay::removeFromSuperview(this);
}
