/*
 * Draws a rounded, gradient-filled badge around one label and turns a mouse press into clicked().
 * Setting a name measures it, settles the width and resizes the widget, and the resize event then
 * fits the label inside. The width carries over from one name to the next.
 */
#include "Home/PersonalCenter/KXCompanyBadge.h"

#include "Home/PersonalCenter/KXPublishedCollection.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KXCompanyBadge::KXCompanyBadge(int trailingSpace, QWidget* parent)
    : QWidget(parent), m_trailingSpace(trailingSpace) {
    setObjectName(QStringLiteral("companyBgView"));
    setCursor(Qt::PointingHandCursor);
    m_nameLabel = new KXLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("companyNamelabel"));
    m_nameLabel->setFont(systemFontOfSize(10));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setStyleSheet(QStringLiteral("color: rgb(255, 209, 151); background: transparent;"));
    // Presses on the text must fall through to the badge, whose handler emits clicked().
    m_nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(m_badgeWidth, kHeight);
}

void KXCompanyBadge::setCompanyName(const QString& name) {
    const QFontMetrics metrics(systemFontOfSize(10));
    m_badgeWidth =
        KXPublishedCollection::companyBadgeWidth(name, metrics.horizontalAdvance(name), m_badgeWidth);
    m_nameLabel->setText(name);
    m_nameLabel->setToolTip(name);
    resize(m_badgeWidth, kHeight);
}

void KXCompanyBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, height() / 2.0, width(), height() / 2.0);
    gradient.setColorAt(0.1, QColor(58, 55, 51));
    gradient.setColorAt(0.5, QColor(47, 45, 41));
    QPainterPath path;
    // The radius 9 is half of kHeight 18, which makes the ends half circles.
    path.addRoundedRect(QRectF(rect()), 9, 9);
    painter.fillPath(path, gradient);
}

void KXCompanyBadge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A 168 wide badge with 20 trailing gives the label 168 - 8 - 20 = 140; the bound of 0 covers
    // a trailing room wider than the badge.
    m_nameLabel->setGeometry(4, 0, std::max(0, width() - 8 - m_trailingSpace), height());
}

void KXCompanyBadge::mousePressEvent(QMouseEvent* event) {
    event->accept();
    Q_EMIT clicked();
}
