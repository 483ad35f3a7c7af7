/*
 * Keeps widgets only for the items in the visible band and reuses them as the content moves.
 * Scrolling, resizing and reloading all end in layoutViews, which takes back views that left or
 * went stale, asks the subclass for the missing ones, places them and finally trims the spares.
 * Wheel and key input goes to the animator, while setContentOffset moves the scroll bar directly.
 * Visible views and spares are held by QPointer, so a view destroyed elsewhere reads as null and
 * is skipped.
 */
#include "Platform/UI/Scrolling/RecyclingScrollArea.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
const char* const kIdentifierProperty = "reuseIdentifier";
// Spares kept per identifier once a layout pass is over, besides those that
// would fill the screen again when fewer items are on it than it held: a list
// that shrinks and grows back (a search typed letter by letter) gets its views
// back instead of making a screenful anew.
constexpr int kMaxSparesPerIdentifier = 4;
// Passes of one layout when views reload the area from inside their making.
constexpr int kMaxLayoutPasses = 4;
constexpr int kLineStep = 20;
}  // namespace

RecyclingScrollArea::RecyclingScrollArea(QWidget* parent)
    : QAbstractScrollArea(parent), m_animator(new ScrollAnimator(this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    verticalScrollBar()->setSingleStep(kLineStep);
    connect(m_animator->liveScroll(), &LiveScroll::started, this, &RecyclingScrollArea::liveScrollStarted);
    connect(m_animator->liveScroll(), &LiveScroll::ended, this, &RecyclingScrollArea::liveScrollEnded);
}

RecyclingScrollArea::~RecyclingScrollArea() = default;

QWidget* RecyclingScrollArea::makeViewWithIdentifier(const QString& identifier) {
    auto it = m_spares.find(identifier);
    if (it == m_spares.end()) return nullptr;
    // An item asked again gets back the view it had, whose content mostly still fits.
    if (m_ownSpare && m_ownSpare->parentWidget() == viewport() && it->removeAll(m_ownSpare) > 0) {
        return m_ownSpare;
    }
    // The most recently recycled view goes first; entries whose widget has been destroyed are
    // dropped on the way.
    while (!it->isEmpty()) {
        QPointer<QWidget> view = it->takeLast();
        if (view) return view;
    }
    return nullptr;
}

void RecyclingScrollArea::setViewIdentifier(QWidget* view, const QString& identifier) {
    view->setProperty(kIdentifierProperty, identifier);
}

QString RecyclingScrollArea::viewIdentifier(const QWidget* view) {
    return view->property(kIdentifierProperty).toString();
}

int RecyclingScrollArea::contentOffset() const {
    return verticalScrollBar()->value();
}

void RecyclingScrollArea::setContentOffset(int y) {
    m_animator->stop();
    verticalScrollBar()->setValue(y);
}

void RecyclingScrollArea::setBackgroundColor(const QColor& color) {
    m_background = color;
    // With a valid colour paintEvent fills the background itself, so Qt's automatic fill is needed
    // only without one.
    viewport()->setAutoFillBackground(!color.isValid());
    viewport()->update();
}

int RecyclingScrollArea::numberOfLiveViews() const {
    int count = 0;
    for (const auto& view : m_visible) count += view ? 1 : 0;
    for (const auto& list : m_spares) {
        for (const auto& view : list) count += view ? 1 : 0;
    }
    return count;
}

void RecyclingScrollArea::reloadAllViews() {
    // Marked before the range is updated, because a shrinking range can clamp the offset and run a
    // layout at once through scrollContentsBy. That layout must already treat the old views as
    // stale.
    m_allStale = true;
    updateScrollRange();
    layoutViews();
    viewport()->update();
}

void RecyclingScrollArea::reloadViews(const QList<int>& indexes) {
    bool any = false;
    for (int index : indexes) {
        // Items off screen need no mark: they hold no view and are asked for one when they enter.
        if (m_visible.contains(index)) {
            m_stale.insert(index);
            any = true;
        }
    }
    if (!any) return;
    layoutViews();
    viewport()->update();
}

void RecyclingScrollArea::contentSizeChanged() {
    updateScrollRange();
    layoutViews();
    viewport()->update();
}

QWidget* RecyclingScrollArea::visibleView(int index) const {
    return m_visible.value(index);
}

std::pair<int, int> RecyclingScrollArea::visibleIndexes() const {
    const int top = contentOffset();
    return indexesInBand(top, top + viewport()->height());
}

void RecyclingScrollArea::scrollRectToVisible(const QRect& rect) {
    const int offset = contentOffset();
    const int height = viewport()->height();
    int y = offset;
    // For example, with offset 100 and height 200, a rectangle at 280 of height 40 ends at 320,
    // past 300, so the offset becomes 120. One already in view leaves it unchanged.
    if (rect.top() < offset || rect.height() > height) {
        y = rect.top();
    } else if (rect.top() + rect.height() > offset + height) {
        y = rect.top() + rect.height() - height;
    }
    setContentOffset(y);
}

QPoint RecyclingScrollArea::contentPoint(const QPoint& viewportPoint) const {
    return viewportPoint + QPoint(0, contentOffset());
}

void RecyclingScrollArea::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    bar->setPageStep(height);
    // Content shorter than the viewport gives the range 0 to 0; content of 1000 in a viewport of
    // 300 gives 0 to 700.
    bar->setRange(0, std::max(0, contentHeight() - height));
}

void RecyclingScrollArea::layoutViews() {
    // Making or placing a view can reload or scroll the area. Such a nested call only requests
    // another pass, since running it here would change m_visible under the loops below.
    if (m_inLayout) {
        m_layoutAgain = true;
        return;
    }
    m_inLayout = true;
    int passes = 0;
    do {
        m_layoutAgain = false;
        const int offset = contentOffset();
        const auto [first, end] = indexesInBand(offset, offset + viewport()->height());

        // Take back first, so that the views entering can be the ones leaving.
        QHash<int, QPointer<QWidget>> taken;
        for (auto it = m_visible.begin(); it != m_visible.end();) {
            const int index = it.key();
            if (!it.value()) {
                it = m_visible.erase(it);
            } else if (m_allStale || index < first || index >= end || m_stale.contains(index)) {
                // Remembers which item had which view, so a reloaded item can be offered its own
                // one first.
                taken.insert(index, it.value());
                recycle(it.value());
                it = m_visible.erase(it);
            } else {
                ++it;
            }
        }
        // Cleared before any view is made, so marks set from inside viewForIndex survive for the
        // next pass.
        m_allStale = false;
        m_stale.clear();

        for (int index = first; index < end && !m_layoutAgain; ++index) {
            QWidget* view = m_visible.value(index);
            if (!view) {
                m_ownSpare = taken.value(index);
                view = viewForIndex(index);
                m_ownSpare = nullptr;
                if (!view) continue;
                // A view can belong to one item only. Without dropping the earlier entry, two
                // indexes would move the same widget back and forth.
                for (auto it = m_visible.begin(); it != m_visible.end(); ++it) {
                    if (it.value() == view) {  // handed out again for another item
                        m_visible.erase(it);
                        break;
                    }
                }
                adopt(view);
                m_visible.insert(index, view);
            }
            // Views that stayed are placed again too, which is what makes them follow the scroll:
            // an item at 500 with offset 480 lands at 20.
            const QRect frame = rectOfIndex(index).translated(0, -offset);
            if (view->geometry() != frame) view->setGeometry(frame);
            if (view->isHidden()) view->show();
        }
        // Spares are hidden only now, so a view reused within this pass stays visible and merely
        // moves.
        hideAndTrimSpares();
    } while (m_layoutAgain && ++passes < kMaxLayoutPasses);
    m_layoutAgain = false;
    m_inLayout = false;
}

void RecyclingScrollArea::recycle(QWidget* view) {
    const QString identifier = viewIdentifier(view);
    // Without an identifier the view could never be found again, so it is destroyed, but only once
    // control returns to the event loop.
    if (identifier.isEmpty()) {
        view->hide();
        view->deleteLater();
        return;
    }
    m_spares[identifier].append(view);
}

void RecyclingScrollArea::adopt(QWidget* view) {
    if (view->parentWidget() != viewport()) view->setParent(viewport());
    const QString identifier = viewIdentifier(view);
    if (!identifier.isEmpty()) {
        auto it = m_spares.find(identifier);
        // The subclass may return a view that is still listed as a spare; left there, it would be
        // hidden at the end of the pass or given to a second item.
        if (it != m_spares.end()) it->removeAll(view);
    }
}

void RecyclingScrollArea::hideAndTrimSpares() {
    const int shown = int(m_visible.size());
    m_mostShown = std::max(m_mostShown, shown);
    // The allowance grows as fewer items are shown: with at most 12 shown so far and 9 now, each
    // identifier keeps up to 7 spares. The oldest go first.
    const int keep = kMaxSparesPerIdentifier + m_mostShown - shown;
    for (auto& list : m_spares) {
        list.removeAll(QPointer<QWidget>());
        while (list.size() > keep) {
            QWidget* extra = list.takeFirst();
            extra->hide();
            extra->deleteLater();
        }
        for (const auto& view : list) {
            if (!view->isHidden()) view->hide();
        }
    }
}

void RecyclingScrollArea::scrollContentsBy(int, int) {
    // Replaces the base class's scrolling: each view gets its new place from the layout, so the
    // deltas are not needed.
    layoutViews();
    viewport()->update();
}

void RecyclingScrollArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range comes first, as it may clamp the offset from which the layout reads its band.
    updateScrollRange();
    layoutViews();
}

void RecyclingScrollArea::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    if (m_background.isValid()) painter.fillRect(event->rect(), m_background);
    paintUnderViews(painter);
}

void RecyclingScrollArea::wheelEvent(QWheelEvent* event) {
    m_animator->wheel(event);
}

void RecyclingScrollArea::keyPressEvent(QKeyEvent* event) {
    const int page = viewport()->height();
    switch (event->key()) {
        case Qt::Key_PageDown:
            m_animator->userScrollBy(page);
            break;
        case Qt::Key_PageUp:
            m_animator->userScrollBy(-page);
            break;
        case Qt::Key_Home:
            // Home and End measure from the animator's target, not from the bar's current value.
            // With a target of 300 and a maximum of 700, End asks for 400 and Home for -300.
            m_animator->userScrollBy(-m_animator->targetOffset());
            break;
        case Qt::Key_End:
            m_animator->userScrollBy(verticalScrollBar()->maximum() - m_animator->targetOffset());
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void RecyclingScrollArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressedIndex = indexAtContentPoint(contentPoint(event->position().toPoint()));
    m_pressActive = true;
    indexPressed(m_pressedIndex);
    event->accept();
}

void RecyclingScrollArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressActive) {
        event->ignore();
        return;
    }
    m_pressActive = false;
    const int index = indexAtContentPoint(contentPoint(event->position().toPoint()));
    // A click needs press and release on the same item, judged at the offset of each moment. Both
    // on empty content also match, so indexClicked can receive -1.
    if (index == m_pressedIndex) indexClicked(index);
    event->accept();
}
