#pragma once
// The crop rectangle of the recognition window and its eight handles, as
// numbers: hit testing, the four resize operations, moving, and the limits
// (never below 40 x 40 after a resize, never outside the overlay). Frames are
// in the overlay's bottom-left coordinates (y grows upwards, "top" is the
// larger y), the coordinates the resize rules are stated in; the overlay
// widget converts once when it draws and when it reads the pointer.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class KXCropModel {
  public:
    // Handle codes; the resize each one makes is in resize().
    enum Corner {
        None = -1,
        UpperLeft = 0,
        UpperRight = 1,
        LowerRight = 2,
        LowerLeft = 3,
        CenterLeft = 4,
        CenterRight = 5,
        CenterBottom = 6,
        CenterTop = 7,
    };
    static constexpr double kMinSide = 40;
    static constexpr double kHandleSide = 8;

    KXCropModel() = default;
    explicit KXCropModel(const QSizeF& bounds) : m_bounds(bounds) {}

    QSizeF bounds() const { return m_bounds; }
    void setBounds(const QSizeF& bounds) { m_bounds = bounds; }
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame) { m_frame = frame; }
    // The frame at the last press or release on the overlay.
    QRectF downRect() const { return m_downRect; }
    void setDownRect(const QRectF& rect) { m_downRect = rect; }

    QPointF handleCentre(int corner) const;
    QRectF handleFrame(int corner) const;
    // The first handle containing p in the order lower left, upper right,
    // lower right, upper left, centre top, centre left, centre bottom, centre
    // right (what a click on overlapping handles takes); None elsewhere.
    int handleAt(const QPointF& p) const;

    // One drag step of a handle by the pointer's movement since the last step.
    void resize(int corner, double dx, double dy);
    // One drag step of the rectangle itself; its size stays, it stays inside.
    void move(double dx, double dy);

  private:
    QRectF rightTop(double dx, double dy) const;
    QRectF leftBottom(double dx, double dy) const;
    QRectF rightBottom(double dx, double dy) const;
    QRectF leftTop(double dx, double dy) const;
    QRectF clampedToBounds(double x, double y, double w, double h) const;

    QSizeF m_bounds;
    QRectF m_frame{0, 0, 100, 100};
    QRectF m_downRect;
};
