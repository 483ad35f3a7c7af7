#pragma once
// User scrolling of a vertical scroll area: wheel notches and keys glide to
// their target instead of jumping. The area's live scroll (LiveScroll) lasts
// while a glide runs.

#include "Platform/UI/Scrolling/LiveScroll.h"

#include <QObject>
#include <QVariantAnimation>

class QAbstractScrollArea;
class QScrollBar;
class QWheelEvent;

class ScrollAnimator : public QObject {
    Q_OBJECT
  public:
    explicit ScrollAnimator(QAbstractScrollArea* area);
    ~ScrollAnimator() override;

    // A wheel event over the area or its scroll bar.
    void wheel(QWheelEvent* event);
    // A scroll asked for by the user through keys: glides by dy pixels.
    void userScrollBy(int dy);
    // Stops a running glide; the program is about to place the content itself.
    void stop();

    bool isLiveScrolling() const { return m_live->isLive(); }
    LiveScroll* liveScroll() const { return m_live; }
    // The offset a running glide is heading for, or the current one.
    int targetOffset() const;

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void glideTo(int target);

    QScrollBar* m_bar;
    LiveScroll* m_live;
    QVariantAnimation m_glide;
    int m_target = 0;
};
