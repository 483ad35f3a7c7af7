/*
 * Builds one list row and keeps its hover look in step with the mouse. The constructor settles
 * whether the row shows a subtitle or an arrow, and mouseEntered() later reads that choice back
 * from the subtitle's hidden flag. The Qt event handlers forward to public methods, so other code
 * can trigger a press or a hover without a mouse event.
 */
#include "Home/PersonalCenter/KXPersonalCenterManageCell.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QMouseEvent>

KXPersonalCenterManageCell::KXPersonalCenterManageCell(const QString& title, const QString& subTitle,
                                                       const QString& icon, std::function<void()> action,
                                                       QWidget* parent)
    : QWidget(parent), m_icon(icon), m_action(std::move(action)) {
    setObjectName(title);
    setCursor(Qt::PointingHandCursor);

    m_iconImg = new KXLabel(this);
    m_iconImg->setObjectName(QStringLiteral("iconImg"));
    m_iconImg->setPixmap(KXImages::pixmap(icon, {20, 20}));
    Layout::anchor(m_iconImg).left(16).size(20, 20).centerY();

    m_titleLabel = new KXLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(systemFontOfSize(14));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(m_titleLabel).left(46).width(120).height(20).centerY();

    m_subLabel = new KXLabel(subTitle, this);
    m_subLabel->setObjectName(QStringLiteral("subLabel"));
    m_subLabel->setFont(systemFontOfSize(12));
    m_subLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_subLabel->setStyleSheet(QStringLiteral("color: rgb(185, 138, 64);"));
    Layout::anchor(m_subLabel).right(16).width(130).height(18).centerY();

    m_rightArrow = new KXBaseButton(this);
    m_rightArrow->setObjectName(QStringLiteral("rightArrow"));
    m_rightArrow->setImage(KXImages::pixmap(QStringLiteral("personalListcellrightArrow"), {12, 12}));
    // The button would otherwise take the press itself; letting it fall through brings it to the
    // row's mousePressEvent(), which runs the action.
    m_rightArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    Layout::anchor(m_rightArrow).right(16).size(12, 12).centerY();

    m_lineView = new QWidget(this);
    m_lineView->setObjectName(QStringLiteral("lineView"));
    // A plain widget fills itself with its Window palette colour only when this flag is set.
    m_lineView->setAutoFillBackground(true);
    QPalette pal = m_lineView->palette();
    pal.setColor(QPalette::Window, QColor(185, 138, 64));
    m_lineView->setPalette(pal);
    Layout::anchor(m_lineView).right(16).width(100).height(1).bottom(12);
    m_lineView->hide();

    // Arrow and subtitle both sit 16 from the right edge, so exactly one of them is shown.
    const bool withSubtitle = !subTitle.isEmpty();
    m_subLabel->setVisible(withSubtitle);
    m_rightArrow->setVisible(!withSubtitle);
}

void KXPersonalCenterManageCell::arrowBtnClick() {
    // Calling an empty std::function throws, so a row without an action ignores the press.
    if (m_action) m_action();
}

void KXPersonalCenterManageCell::mouseEntered() {
    m_rightArrow->setImage(KXImages::pixmap(QStringLiteral("personalListcellrightArrow"), {12, 12}));
    // isHidden() reports the choice made in the constructor, whereas isVisible() would also depend
    // on whether the parents are on screen.
    if (!m_subLabel->isHidden()) m_lineView->show();
}

void KXPersonalCenterManageCell::mouseExited() {
    m_rightArrow->setImage(KXImages::pixmap(QStringLiteral("personalListcellrightArrow"), {12, 12}));
    m_lineView->hide();
}

void KXPersonalCenterManageCell::mousePressEvent(QMouseEvent* event) {
    event->accept();
    arrowBtnClick();
}

void KXPersonalCenterManageCell::enterEvent(QEnterEvent*) {
    mouseEntered();
}

void KXPersonalCenterManageCell::leaveEvent(QEvent*) {
    mouseExited();
}
