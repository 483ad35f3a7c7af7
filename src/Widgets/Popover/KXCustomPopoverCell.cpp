/*
 * Draws one popover row as a centred label whose text colour carries the selected state.
 * Construction and each change of selection read a theme colour and store it in the label's
 * palette, so a new theme reaches a row when its selection is next set.
 */
#include "Widgets/Popover/KXCustomPopoverCell.h"

#include <QLabel>

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"

KXCustomPopoverCell::KXCustomPopoverCell(QWidget* parent) : QWidget(parent), m_showTF(new KXLabel(this)) {
    m_showTF->setFont(systemFontOfSize(12));
    m_showTF->setAlignment(Qt::AlignCenter);
    // Inside a table the role would follow the viewport's (the text colour of lists).
    m_showTF->setForegroundRole(QPalette::WindowText);
    // Clicks belong to the table, which picks the row.
    m_showTF->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextColor(KXThemeManager::themeManager().sortingViewNormol());
}

void KXCustomPopoverCell::setTitleString(const QString& title) {
    m_titleString = title;
    m_showTF->setText(title);
    // The width comes from the label's current text, so the text has to be set first. Top 5 plus
    // height 20 fills the controller's 25 high row exactly.
    Layout::anchor(m_showTF).centerX(-12).top(5).height(20).width(m_showTF->sizeHint().width());
}

void KXCustomPopoverCell::setIsSelected(bool selected) {
    m_isSelected = selected;
    const KXThemeManager& theme = KXThemeManager::themeManager();
    setTextColor(selected ? theme.sortingViewSelected() : theme.sortingViewNormol());
}

void KXCustomPopoverCell::setTextColor(const QColor& colour) {
    QPalette pal = m_showTF->palette();
    pal.setColor(QPalette::WindowText, colour);
    m_showTF->setPalette(pal);
}
