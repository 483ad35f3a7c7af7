/*
 * Fills the shared shell page with a line of help text at the top of the panel and a back-to-top
 * button at its foot, leaving header, title and back control to the base class.
 */
#include "Home/PersonalCenter/KXPersonalHelpCenter.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>

KXPersonalHelpCenter::KXPersonalHelpCenter(QWidget* parent)
    : KXPersonalShellPage(QStringLiteral("帮助中心"), kGreyPage, kGreyHeader, parent) {
    setObjectName(QStringLiteral("KXPersonalHelpCenter"));
    // The base constructor has already run, so the panel exists and can own both widgets.
    auto* text = new KXLabel(QStringLiteral("常见问题与使用帮助"), m_centerBg);
    text->setFont(systemFontOfSize(13));
    text->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102);"));
    Layout::anchor(text).top(24).left(24).right(24).height(20);
    m_upBtn = new KXBaseButton(m_centerBg);
    m_upBtn->setObjectName(QStringLiteral("upBtn"));
    m_upBtn->setTitle(QStringLiteral("回到顶部"));
    m_upBtn->setTitleColor(QColor(151, 125, 98), 12);
    Layout::anchor(m_upBtn).bottom(16).size(80, 24).centerX();
}
