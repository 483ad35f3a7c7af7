/*
 * Draws a navigation entry and turns pointer events into delegate calls. The caller hands in the
 * texts and image names with setInfoD, then setSelected picks between the two icons from that map,
 * so the map has to come first. Both the enabled state and the collapsed state change how the
 * current icon is rendered, so each of them runs showIcon again with the remembered name. The
 * background colour is the whole highlight state: selection, hover and disabling write it, and
 * painting just reads it.
 */
#include "Home/HomeWindow/KXLeftTabView.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Style/PlainToolTips.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <utility>

namespace {

const QColor kHighlight(57, 57, 60);
const QColor kTitleGrey(171, 171, 171);
const QColor kEnterpriseTitle(237, 187, 131);
const QColor kMemberTitle(254, 199, 136);
constexpr int kIconSize = 30;

// Changes the text colour in a copy of the label's palette, so its other colours stay as they are.
void setTabTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace

// Matches the identifier, not the title, so setIdentifier has to run before the pointer's visits
// can be reported.
bool KXLeftTabView::reportsHover(const QString& identifier) {
    return identifier == QStringLiteral("关注的合集") || identifier == QStringLiteral("收藏的字体");
}

KXLeftTabView::KXLeftTabView(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    setAttribute(Qt::WA_Hover);
    PlainToolTips::placedByWidget(this);  // a hover entry's tip goes above it
}

void KXLeftTabView::setIdentifier(const QString& identifier) {
    m_identifier = identifier;
    setObjectName(identifier);
}

QString KXLeftTabView::title() const {
    return m_infoD.value(QStringLiteral("title")).toString();
}

// Created at first use. The label lets mouse events through, so that hovering and clicking the
// icon count for the entry; show() is needed because a child added to a visible parent stays
// hidden otherwise.
QLabel* KXLeftTabView::iconImg() {
    if (!m_iconImg) {
        m_iconImg = new KXLabel(this);
        m_iconImg->setAlignment(Qt::AlignCenter);
        m_iconImg->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_iconImg->show();
    }
    return m_iconImg;
}

QLabel* KXLeftTabView::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = new KXLabel(QStringLiteral("疾风知劲草"), this);
        m_titleLabel->setFont(systemFontOfSize(12));
        m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTabTextColour(m_titleLabel, kTitleGrey);
        m_titleLabel->adjustSize();
        m_titleLabel->show();
    }
    return m_titleLabel;
}

// Remembers the name before anything else, even an empty one, so that a later change of state can
// draw the same icon again.
void KXLeftTabView::showIcon(const QString& name) {
    m_shownIcon = name;
    QLabel* icon = iconImg();
    if (name.isEmpty()) {
        icon->clear();
        return;
    }
    // Expanded, the picture takes the label's present size; a label with no area yet falls back to
    // 30 by 30.
    const QSize size = m_collapse ? QSize(kIconSize, kIconSize) : icon->size();
    QPixmap image = KXImages::pixmap(name, size.isEmpty() ? QSize(kIconSize, kIconSize) : size);
    if (!isEnabled()) {
        // A page that is not there yet: the icon faded into the column.
        QPixmap faded(image.size());
        // The copy needs the picture's pixel ratio: a 60 by 60 pixel image at ratio 2 is drawn 30
        // by 30 units large, and on a canvas of ratio 1 it would fill just a quarter.
        faded.setDevicePixelRatio(image.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(0.3);
        p.drawPixmap(0, 0, image);
        p.end();
        image = faded;
    }
    icon->setPixmap(image);
}

// Shows the unselected icon whatever the selection is, so a selected entry needs setSelected(true)
// again afterwards. The title label is filled but hidden; the text reaches the user as tooltip and
// accessible name.
void KXLeftTabView::setInfoD(const QVariantMap& info) {
    m_infoD = info;
    showIcon(info.value(QStringLiteral("icon")).toString());
    const QString t = title();
    titleLabel()->setText(t);
    titleLabel()->adjustSize();
    setToolTip(t);
    setAccessibleName(t);
    if (t == QStringLiteral("企业商用")) setTabTextColour(titleLabel(), kEnterpriseTitle);
    if (t == QStringLiteral("会员商用")) setTabTextColour(titleLabel(), kMemberTitle);
    titleLabel()->hide();
}

void KXLeftTabView::setSelected(bool selected) {
    m_selected = selected;
    const QString t = title();
    if (selected) {
        m_background = kHighlight;
        showIcon(m_infoD.value(QStringLiteral("iconActive")).toString());
    } else {
        m_background = QColor();
        showIcon(m_infoD.value(QStringLiteral("icon")).toString());
        // Grey is the resting colour, but the enterprise title keeps its own. The member title is
        // greyed here and gets its colour back just below.
        if (t != QStringLiteral("企业商用")) setTabTextColour(titleLabel(), kTitleGrey);
    }
    if (t == QStringLiteral("会员商用")) setTabTextColour(titleLabel(), kMemberTitle);
    update();
}

void KXLeftTabView::setCollapse(bool collapse) {
    m_collapse = collapse;
    titleLabel()->setHidden(collapse);
    placeIcon();
    // The icon's size depends on the collapsed state, so it is rendered again once the label has
    // been placed.
    showIcon(m_shownIcon);
}

void KXLeftTabView::placeIcon() {
    if (m_collapse) Layout::anchor(iconImg()).size(kIconSize, kIconSize).center();
}

// A selected entry already has the highlight and a disabled one must not get it, so both return
// before the delegate hears anything.
void KXLeftTabView::mouseEntered() {
    if (m_selected || !isEnabled()) return;
    m_background = kHighlight;
    setCursor(Qt::ArrowCursor);
    update();
    if (reportsHover(m_identifier))
        if (auto* d = delegate()) {
            // Set before the call, so the matching leave is reported even if the delegate selects
            // this entry meanwhile.
            m_hoverReported = true;
            d->KXLeftTabViewMouseEntered(m_identifier);
        }
}

// The report comes before the selection test, and exchange clears the flag first, so one reported
// enter gives at most one reported leave.
void KXLeftTabView::mouseExited() {
    // An entry clicked meanwhile is selected now; the pointer left all the same.
    if (std::exchange(m_hoverReported, false))
        if (auto* d = delegate()) d->KXLeftTabViewMouseExited(m_identifier);
    if (m_selected || !isEnabled()) return;
    m_background = QColor();
    setCursor(Qt::ArrowCursor);
    update();
}

void KXLeftTabView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    mouseEntered();
}

void KXLeftTabView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    mouseExited();
}

// Acts on the press, not the release. The entry does not select itself: that is left to the
// delegate. Other buttons go to the base class.
void KXLeftTabView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    if (auto* d = delegate()) d->tabViewTouched(this);
}

void KXLeftTabView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    // A disabled entry loses any hover highlight and is drawn dimmed.
    if (!isEnabled() && !m_selected) m_background = QColor();
    // Same name, new enabled state: this adds the fade or takes it away.
    showIcon(m_shownIcon);
    update();
}

bool KXLeftTabView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || toolTip().isEmpty()) return QWidget::event(event);
    const QPoint pointer = static_cast<QHelpEvent*>(event)->globalPos();
    const bool hoverEntry = reportsHover(m_identifier);
    PlainToolTips::showText(pointer, toolTip(), this, hoverEntry ? rect() : QRect(), toolTipDuration());
    if (!hoverEntry) return true;
    // The pop-up of a hover entry opens beside the column from the entry's top
    // down: its tip goes above the entry, so that both can be read.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QStringLiteral("qtooltip_label") || !w->isVisible()) continue;
        // Two units above the entry's top edge: with the top at 300 and a tip 20 high, the tip
        // starts at 278. If that lies above the screen's top, the tip stays where it was.
        const QPoint above(pointer.x() + 2, mapToGlobal(QPoint(0, 0)).y() - w->height() - 2);
        const QScreen* screen = this->screen();
        if (!screen || screen->geometry().top() <= above.y()) w->move(above);
    }
    return true;
}

void KXLeftTabView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An invalid colour means no fill, so whatever lies behind the entry shows through.
    if (m_background.isValid()) p.fillRect(rect(), m_background);
}
