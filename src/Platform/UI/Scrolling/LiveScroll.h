#pragma once
// The live scroll of one scroll area: from the user's first move (wheel, keys,
// dragging or clicking a scroll bar) until input and motion have stopped. It
// is announced to the owner by signal and to the whole program on the default
// notification centre. Scrolling by the program (setValue on a bar) is never a
// live scroll.
//
// Every scroll area of the program has one: each gets it as it is first
// polished, so plain scroll areas and text views announce their live scrolls
// as the lists do. An area that goes away or is hidden mid-scroll (its page
// left, its window minimised, a bar's thumb held) ends its live scroll and
// drops its holds, or whoever raised a flag at the start would wait for the
// end for ever.

#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractScrollArea;
class QScrollBar;

// Posted with the scroll area as object; observers usually watch any sender.
inline const QString ScrollViewWillStartLiveScrollNotification =
    QStringLiteral("ScrollViewWillStartLiveScroll");
inline const QString ScrollViewDidEndLiveScrollNotification = QStringLiteral("ScrollViewDidEndLiveScroll");

class LiveScroll : public QObject {
    Q_OBJECT
  public:
    // The live scroll of area, made on first use; it lives as long as the area.
    static LiveScroll* of(QAbstractScrollArea* area);
    ~LiveScroll() override;

    bool isLive() const { return m_live; }
    // A move by the user that the bars do not report (a glide the owner runs):
    // starts the live scroll and puts its end off until input has been idle.
    void userMoved();
    // While held (a bar's slider is down, a glide runs) the live scroll does
    // not end; the last release lets it end once idle.
    void hold();
    void release();

  Q_SIGNALS:
    void started();
    void ended();

  private:
    explicit LiveScroll(QAbstractScrollArea* area);
    void watch(QScrollBar* bar);
    void endIfIdle();

    QAbstractScrollArea* m_area;
    QTimer m_idle;
    int m_holds = 0;
    bool m_live = false;
};
