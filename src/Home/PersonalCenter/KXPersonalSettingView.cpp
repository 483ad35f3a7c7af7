/*
 * Puts a centred avatar and a save button into the shared shell page, whose base class supplies
 * header, title and back control.
 */
#include "Home/PersonalCenter/KXPersonalSettingView.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

KXPersonalSettingView::KXPersonalSettingView(QWidget* parent)
    : KXPersonalShellPage(QStringLiteral("个人设置"), kGreyPage, kGreyHeader, parent) {
    setObjectName(QStringLiteral("KXPersonalSettingView"));
    m_avatarImg = new KXLabel(m_centerBg);
    m_avatarImg->setObjectName(QStringLiteral("avatarImg"));
    m_avatarImg->setPixmap(KXImages::pixmap(QStringLiteral("avatarLight"), {64, 64}));
    Layout::anchor(m_avatarImg).top(30).size(64, 64).centerX();

    // The avatar ends at 30 + 64 = 94, so a top of 120 leaves a gap of 26 above the button.
    m_saveBtn =
        addPanelButton(QStringLiteral("saveBtn"), QStringLiteral("保存"), 120, [this] { saveClick(); });
}

void KXPersonalSettingView::saveClick() {}
