/*
 * Sizes, places and paints a popup whose outline is a rounded body joined to an arrow. The content
 * size drives the window size: margins all round plus one strip for the arrow. showRelativeToRect
 * picks the edge, position and arrow centre; framePath and layoutContent then read that state, so
 * the outline and the content agree on which end the strip takes.
 */
#include "Platform/UI/Popover/KXPopover.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

KXPopover::KXPopover(QWidget* content) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (content) setContentWidget(content);
    resize(m_contentSize + QSize(2 * kMargin, 2 * kMargin + kArrowHeight));
    m_arrowX = width() / 2;
}

KXPopover::~KXPopover() = default;

void KXPopover::setContentWidget(QWidget* content) {
    if (m_content == content) return;
    if (m_content) m_content->deleteLater();
    m_content = content;
    if (!content) return;
    content->setParent(this);
    // Content that arrives without a size takes over the size already set, 80 by 80 at first,
    // which makes a window of 88 by 97.
    if (!content->size().isEmpty()) m_contentSize = content->size();
    resize(m_contentSize + QSize(2 * kMargin, 2 * kMargin + kArrowHeight));
    layoutContent();
    content->show();
}

void KXPopover::setContentSize(const QSize& size) {
    m_contentSize = size;
    resize(m_contentSize + QSize(2 * kMargin, 2 * kMargin + kArrowHeight));
    layoutContent();
}

void KXPopover::showRelativeToRect(const QRect& rect, QWidget* view, Qt::Edge edge) {
    m_edge = (edge == Qt::TopEdge) ? Qt::TopEdge : Qt::BottomEdge;
    const QSize total = m_contentSize + QSize(2 * kMargin, 2 * kMargin + kArrowHeight);
    resize(total);
    QPoint anchor = view ? view->mapToGlobal(rect.center()) : rect.center();
    const int anchorY =
        view ? view->mapToGlobal(m_edge == Qt::BottomEdge ? rect.bottomLeft() : rect.topLeft()).y()
             : (m_edge == Qt::BottomEdge ? rect.bottom() : rect.top());
    int x = anchor.x() - total.width() / 2;
    // Keep the popover on its screen; the arrow still points at the anchor.
    if (QScreen* screen = view ? view->screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires, when the popover is wider than the screen.
        x = std::clamp(x, avail.left(), std::max(avail.left(), avail.right() - total.width() + 1));
    }
    // QRect::bottom() is the last row inside the rectangle, so one more pixel puts the popover
    // just below it.
    const int y = (m_edge == Qt::BottomEdge) ? anchorY + 1 : anchorY - total.height();
    const int lo = int(kCornerRadius) + kArrowWidth / 2, hi = total.width() - lo;
    // Keeps the arrow's base clear of the rounded corners: at width 88 its centre stays within 15
    // to 73. A window too narrow for that gets it in the middle.
    m_arrowX = lo <= hi ? std::clamp(anchor.x() - x, lo, hi) : total.width() / 2;
    move(x, y);
    // Needed even after the resize above: a changed edge with an unchanged size sends no resize
    // event, yet moves the content.
    layoutContent();
    show();
    raise();
}

QPainterPath KXPopover::framePath() const {
    const QRectF body = (m_edge == Qt::BottomEdge) ? QRectF(0, kArrowHeight, width(), height() - kArrowHeight)
                                                   : QRectF(0, 0, width(), height() - kArrowHeight);
    QPainterPath path;
    path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    QPainterPath arrow;
    const qreal half = kArrowWidth / 2.0;
    if (m_edge == Qt::BottomEdge) {
        // The base reaches half a pixel into the body, so the union has no line between the two.
        arrow.moveTo(m_arrowX - half, kArrowHeight + 1);
        arrow.lineTo(m_arrowX, 0.5);
        arrow.lineTo(m_arrowX + half, kArrowHeight + 1);
    } else {
        const qreal b = height() - kArrowHeight;
        arrow.moveTo(m_arrowX - half, b - 1);
        arrow.lineTo(m_arrowX, height() - 0.5);
        arrow.lineTo(m_arrowX + half, b - 1);
    }
    arrow.closeSubpath();
    return path.united(arrow);
}

void KXPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(palette().color(QPalette::Window));
    p.drawPath(framePath());
}

void KXPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void KXPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT didClose();
}

void KXPopover::layoutContent() {
    if (!m_content) return;
    const int top = (m_edge == Qt::BottomEdge ? kArrowHeight : 0) + kMargin;
    m_content->setGeometry(kMargin, top, m_contentSize.width(), m_contentSize.height());
}
