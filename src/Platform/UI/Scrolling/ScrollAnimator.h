#pragma once
// User scrolling of a vertical scroll area: wheel notches and keys glide to
// their target instead of jumping, and a live scroll (wheel, keys, dragging or
// clicking the scroll bar) is announced at its start and its end, to the owner
// by signal and to the whole program on the default notification centre.
// Scrolling by the program (setValue on the bar) is never a live scroll.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>

class QAbstractScrollArea;
class QScrollBar;
class QWheelEvent;

// Posted with the scroll area as object; observers usually watch any sender.
inline const QString ScrollViewWillStartLiveScrollNotification =
    QStringLiteral("ScrollViewWillStartLiveScroll");
inline const QString ScrollViewDidEndLiveScrollNotification = QStringLiteral("ScrollViewDidEndLiveScroll");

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

    bool isLiveScrolling() const { return m_live; }
    // The offset a running glide is heading for, or the current one.
    int targetOffset() const;

  Q_SIGNALS:
    void liveScrollStarted();
    void liveScrollEnded();

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void glideTo(int target);
    void beginLive();
    void scheduleEnd();
    void endLiveIfIdle();

    QAbstractScrollArea* m_area;
    QScrollBar* m_bar;
    QVariantAnimation m_glide;
    QTimer m_endTimer;
    int m_target = 0;
    bool m_live = false;
    bool m_sliderDown = false;
};
