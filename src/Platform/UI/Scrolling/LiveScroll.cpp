#include "Platform/UI/Scrolling/LiveScroll.h"

#include "Platform/Notifications/KXNotificationCenter.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <functional>

namespace {

// A live scroll ends when no input arrived for this long and nothing holds it.
constexpr int kIdleEndMs = 120;

// Gives every scroll area its live scroll before it is first shown.
class EveryScrollArea : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish)
            if (auto* area = qobject_cast<QAbstractScrollArea*>(watched)) LiveScroll::of(area);
        return false;
    }
};

// Runs fn as the watched widget of type T is hidden; not as it is destroyed
// (a widget being destroyed is hidden by its base class, when T is no more).
template <class T>
class OnHide : public QObject {
  public:
    OnHide(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && qobject_cast<T*>(watched)) m_fn();
        return false;
    }

  private:
    std::function<void()> m_fn;
};

// A bar hidden while its thumb is held forgets the press and never reports a
// release: released here, or its hold would stay for good.
void releaseBar(QScrollBar* bar) {
    if (bar->isSliderDown()) bar->setSliderDown(false);
}

void watchEveryScrollArea() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new EveryScrollArea(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchEveryScrollArea)

LiveScroll* LiveScroll::of(QAbstractScrollArea* area) {
    if (auto* existing = area->findChild<LiveScroll*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new LiveScroll(area);
}

LiveScroll::LiveScroll(QAbstractScrollArea* area) : QObject(area), m_area(area) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleEndMs);
    connect(&m_idle, &QTimer::timeout, this, &LiveScroll::endIfIdle);
    watch(area->verticalScrollBar());
    watch(area->horizontalScrollBar());
    // A hidden area (its page left, its window minimised) takes no more input:
    // its live scroll ends and nothing holds it, as when the area goes away.
    area->installEventFilter(new OnHide<QAbstractScrollArea>(this, [this] {
        releaseBar(m_area->verticalScrollBar());
        releaseBar(m_area->horizontalScrollBar());
        m_holds = 0;
        m_idle.stop();
        if (!m_live) return;
        m_live = false;
        Q_EMIT ended();
        KXNotificationCenter::defaultCenter().post(ScrollViewDidEndLiveScrollNotification, m_area);
    }));
}

LiveScroll::~LiveScroll() {
    if (!m_live) return;
    m_live = false;
    KXNotificationCenter::defaultCenter().post(ScrollViewDidEndLiveScrollNotification, m_area);
}

void LiveScroll::watch(QScrollBar* bar) {
    bar->installEventFilter(new OnHide<QScrollBar>(this, [bar] { releaseBar(bar); }));
    connect(bar, &QScrollBar::sliderPressed, this, [this] {
        hold();
        userMoved();
    });
    connect(bar, &QScrollBar::sliderReleased, this, &LiveScroll::release);
    // Wheels and keys the bar takes itself, its arrow buttons and track clicks;
    // an action at the bar's end moves nothing and starts nothing.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
        if (bar->isSliderDown() || action == QAbstractSlider::SliderNoAction) return;
        if (bar->sliderPosition() == bar->value() && !m_live) return;
        userMoved();
    });
}

void LiveScroll::userMoved() {
    if (!m_live) {
        m_live = true;
        Q_EMIT started();
        KXNotificationCenter::defaultCenter().post(ScrollViewWillStartLiveScrollNotification, m_area);
    }
    m_idle.start();
}

void LiveScroll::hold() {
    ++m_holds;
}

void LiveScroll::release() {
    if (m_holds > 0) --m_holds;
    if (m_live && m_holds == 0) m_idle.start();
}

void LiveScroll::endIfIdle() {
    if (!m_live || m_holds > 0) return;
    m_live = false;
    Q_EMIT ended();
    KXNotificationCenter::defaultCenter().post(ScrollViewDidEndLiveScrollNotification, m_area);
}
