#pragma once
// Anchors a widget to its parent: edges with insets, a fixed size, offsets from
// any edge, centring. The anchors are kept per child and applied again every time
// the parent changes size, so pages never recompute frames by hand. (A hidden
// parent receives its resize when it is shown; the children follow then.)
//
//   Layout::anchor(sheet).pinEdges();                       // fill the parent
//   Layout::anchor(icon).left(30).size(12, 12).centerY();   // fixed size, centred vertically
//   Layout::anchor(badge).top(2).right(5).size(14, 14);     // offsets from top and right
//
// It is also the one place where a frame given with its origin at the parent's
// bottom-left corner (y growing upwards) becomes Qt's top-left frame.

#include <QMargins>
#include <QRect>
#include <QRectF>
#include <optional>

class QWidget;

namespace Layout {

// What a child is held by. Horizontal: two of left/right/width, or a centre with a
// width; a missing width keeps the child's current one. Vertical likewise.
struct Anchors {
    std::optional<int> left, right, top, bottom;  // distances from the parent's edges (inwards)
    std::optional<int> width, height;
    std::optional<int> centerX, centerY;  // offsets of the child's centre from the parent's centre
};

// The frame the anchors give inside a parent of the given size.
QRect frameFor(const Anchors& anchors, const QSize& parentSize, const QSize& currentSize);

// Builds the anchors of one child; they take effect when the builder goes out of scope
// (or at apply()), replacing any earlier anchors of that child.
class Builder {
  public:
    explicit Builder(QWidget* child);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& left(int d);
    Builder& right(int d);
    Builder& top(int d);
    Builder& bottom(int d);
    Builder& width(int w);
    Builder& height(int h);
    Builder& size(int w, int h);
    Builder& centerX(int offset = 0);
    Builder& centerY(int offset = 0);
    Builder& center(int dx = 0, int dy = 0);
    // All four edges; insets are distances inwards from the parent's edges.
    Builder& pinEdges(const QMargins& insets = {});
    void apply();

  private:
    QWidget* m_child;
    Anchors m_anchors;
    bool m_applied = false;
};

inline Builder anchor(QWidget* child) {
    return Builder(child);
}

// Shorthand for anchor(child).pinEdges(insets).
void pinEdges(QWidget* child, const QMargins& insets = {});
// Drops the anchors of a child (its frame stays where it is).
void release(QWidget* child);
// The anchors in force for a child, if any.
std::optional<Anchors> anchorsOf(QWidget* child);

// A frame whose origin is the bottom-left corner of a parent of height parentHeight,
// y growing upwards, as a Qt frame (origin top-left, y growing downwards).
QRectF fromBottomLeft(const QRectF& frame, qreal parentHeight);
QRect fromBottomLeft(const QRect& frame, int parentHeight);
// Places a child by a bottom-left frame in its parent.
void setFrameFromBottomLeft(QWidget* child, const QRect& frame);

}  // namespace Layout
