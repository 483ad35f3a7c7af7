/*
 * Keeps the crop frame and turns pointer input into changes to it. A press is matched to a handle
 * by handleAt, and each drag step then goes through resize or move, which rewrite m_frame from its
 * current value, so dx and dy are increments, not totals since the press. The four corner helpers
 * compute a new rectangle without storing it and end in clampedToBounds. Drags of the left and
 * upper-left handles also read m_downRect, so setDownRect has to run before them.
 */
#include "Home/Recognition/KXCropModel.h"

#include <algorithm>

namespace {

// Points on an edge belong to the rectangle on its lower and left sides only.
bool halfOpenContains(const QRectF& r, const QPointF& p) {
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() &&
           p.y() < r.top() + r.height();
}

}  // namespace

QPointF KXCropModel::handleCentre(int corner) const {
    const double x = m_frame.x(), y = m_frame.y(), w = m_frame.width(), h = m_frame.height();
    switch (corner) {
        case UpperLeft:
            return {x, y + h};
        case UpperRight:
            return {x + w, y + h};
        case LowerRight:
            return {x + w, y};
        case LowerLeft:
            return {x, y};
        case CenterLeft:
            return {x, y + h / 2};
        case CenterRight:
            return {x + w, y + h / 2};
        case CenterBottom:
            return {x + w / 2, y};
        case CenterTop:
            return {x + w / 2, y + h};
        default:
            return {};
    }
}

// Centred on the frame's line, so half of each handle, 4 units, lies outside the frame and can
// still be hit.
QRectF KXCropModel::handleFrame(int corner) const {
    const QPointF c = handleCentre(corner);
    return {c.x() - kHandleSide / 2, c.y() - kHandleSide / 2, kHandleSide, kHandleSide};
}

int KXCropModel::handleAt(const QPointF& p) const {
    // The order matters once handles overlap, which setFrame allows by taking any size. In a frame
    // 6 wide at x 0, the lower-left handle spans -4 to 4 and the lower-right one 2 to 10, so a
    // press at x 3 on the bottom edge takes LowerLeft.
    static constexpr int order[] = {LowerLeft, UpperRight, LowerRight,   UpperLeft,
                                    CenterTop, CenterLeft, CenterBottom, CenterRight};
    for (int corner : order)
        if (halfOpenContains(handleFrame(corner), p)) return corner;
    return None;
}

void KXCropModel::resize(int corner, double dx, double dy) {
    switch (corner) {
        case UpperLeft:
            m_frame = leftTop(dx, dy);
            break;
        case UpperRight:
            m_frame = rightTop(dx, dy);
            break;
        case LowerRight:
            m_frame = rightBottom(dx, dy);
            break;
        case LowerLeft:
            m_frame = leftBottom(dx, dy);
            break;
        // A side handle borrows a corner's helper and passes 0 for the axis it must not change.
        case CenterLeft:
            m_frame = leftTop(dx, 0);
            break;
        case CenterRight:
            m_frame = rightTop(dx, 0);
            break;
        case CenterBottom:
            m_frame = rightBottom(0, dy);
            break;
        case CenterTop:
            m_frame = rightTop(0, dy);
            break;
        default:
            break;
    }
}

void KXCropModel::move(double dx, double dy) {
    double x = std::max(0.0, m_frame.x() + dx);
    // Limits the position, not the size: with bounds 300 wide and a frame 100 wide at 190, a step
    // of 30 gives 220, cut back to 200.
    x = std::min(x, m_bounds.width() - m_frame.width());
    double y = std::max(0.0, m_frame.y() + dy);
    y = std::min(y, m_bounds.height() - m_frame.height());
    m_frame.moveTo(x, y);
}

QRectF KXCropModel::clampedToBounds(double x, double y, double w, double h) const {
    // Shortens the side and leaves the origin alone: x 250 and w 80 in bounds of 300 give w 50.
    if (x + w > m_bounds.width()) w = m_bounds.width() - x;
    if (y + h > m_bounds.height()) h = m_bounds.height() - y;
    return {x, y, w, h};
}

QRectF KXCropModel::rightTop(double dx, double dy) const {
    double w = std::max(kMinSide, m_frame.width() + dx), h = std::max(kMinSide, m_frame.height() + dy);
    double x = m_frame.x(), y = m_frame.y();
    if (x < 0) x = 0, w -= dx;
    if (y < 0) y = 0, h -= dy;
    return clampedToBounds(x, y, w, h);
}

QRectF KXCropModel::leftBottom(double dx, double dy) const {
    // The minimum is applied before x and y are derived, so a handle pushed too far cannot shove
    // the opposite edge. With x 50, width 100 and dx 70, w is 40 rather than 30, x becomes 110,
    // and the right edge is still at 150.
    const double w = std::max(kMinSide, m_frame.width() - dx), h = std::max(kMinSide, m_frame.height() - dy);
    // The right and top edges stay.
    double x = m_frame.x() + m_frame.width() - w, y = m_frame.y() + m_frame.height() - h;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return clampedToBounds(x, y, w, h);
}

QRectF KXCropModel::rightBottom(double dx, double dy) const {
    double w = std::max(kMinSide, m_frame.width() + dx), h = std::max(kMinSide, m_frame.height() - dy);
    // The left and top edges stay.
    double x = m_frame.x(), y = m_frame.y() + m_frame.height() - h;
    if (x < 0) x = 0, w -= dx;
    if (y < 0) y = 0, h += dy;
    return clampedToBounds(x, y, w, h);
}

QRectF KXCropModel::leftTop(double dx, double dy) const {
    double w = std::max(kMinSide, m_frame.width() - dx), h = std::max(kMinSide, m_frame.height() + dy);
    // The right edge and the bottom as they were at the press stay.
    double x = m_downRect.x() + m_downRect.width() - w, y = m_downRect.y();
    if (x < 0) x = 0, w += dx;
    if (y < 0) y = 0, h -= dy;
    return clampedToBounds(x, y, w, h);
}
