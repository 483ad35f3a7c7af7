#pragma once
// A transient popover: a borderless popup with rounded corners and an arrow
// pointing at a rectangle of a view. A click outside closes it. The content
// widget fills the body inside a small margin; the frame is drawn in the
// system's window colour unless a child view paints over it (see framePath).

#include <QPointer>
#include <QWidget>

class KXPopover : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kArrowHeight = 9;
    static constexpr int kArrowWidth = 18;
    static constexpr int kMargin = 4;  // between the frame and the content
    static constexpr qreal kCornerRadius = 6;

    explicit KXPopover(QWidget* content = nullptr);
    ~KXPopover() override;

    // Owned by the popover from now on; its size is the content size.
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return m_content; }
    void setContentSize(const QSize& size);
    QSize contentSize() const { return m_contentSize; }

    // Shows the popover next to rect (in view's coordinates): below it for
    // Qt::BottomEdge, above it for Qt::TopEdge; the arrow points at its centre.
    void showRelativeToRect(const QRect& rect, QWidget* view, Qt::Edge edge);
    bool isShown() const { return isVisible(); }
    Qt::Edge arrowEdge() const { return m_edge; }

    // The outline of the frame with its arrow, in the popover's coordinates.
    QPainterPath framePath() const;

  Q_SIGNALS:
    void didClose();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void layoutContent();

    QPointer<QWidget> m_content;
    QSize m_contentSize{80, 80};
    Qt::Edge m_edge = Qt::BottomEdge;
    int m_arrowX = 0;  // centre of the arrow, from the popover's left
};
