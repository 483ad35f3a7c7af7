#include "Home/PersonalCenter/KXPersonalSettingView.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

namespace {
const QColor kSettingPage(245, 245, 245);
const QColor kSettingHeader(237, 237, 237);
}  // namespace

KXPersonalSettingView::KXPersonalSettingView(QWidget* parent)
    : KXPersonalShellPage(QStringLiteral("个人设置"), kSettingPage, kSettingHeader, parent) {
    setObjectName(QStringLiteral("KXPersonalSettingView"));
    m_avatarImg = new QLabel(m_centerBg);
    m_avatarImg->setObjectName(QStringLiteral("avatarImg"));
    m_avatarImg->setPixmap(KXImages::pixmap(QStringLiteral("avatarLight"), {64, 64}));
    Layout::anchor(m_avatarImg).top(30).size(64, 64).centerX();

    m_saveBtn = new KXBaseButton(m_centerBg);
    m_saveBtn->setObjectName(QStringLiteral("saveBtn"));
    m_saveBtn->setTitle(QStringLiteral("保存"));
    m_saveBtn->setNormalBgColor(QColor(255, 217, 174));
    m_saveBtn->setLayerCornerRadius(4);
    m_saveBtn->setTitleColor(QColor(102, 51, 0), 14);
    connect(m_saveBtn, &QAbstractButton::clicked, this, [this] { saveClick(); });
    Layout::anchor(m_saveBtn).top(120).size(160, 36).centerX();
}

void KXPersonalSettingView::saveClick() {}
