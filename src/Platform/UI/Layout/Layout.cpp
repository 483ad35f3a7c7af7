/*
 * Places child widgets by distances from their parent's edges or centre and holds them there as
 * the parent changes size. A Builder gathers the distances through chained calls, then hands them
 * to a keeper object living among the parent's children, which sets the child's geometry at once
 * and again on each resize of the parent. The child needs its parent before the anchors are
 * applied, since the keeper is looked up there. The bottom-left functions at the end are separate:
 * they convert a frame once and store nothing.
 */
#include "Platform/UI/Layout/Layout.h"

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Layout {

namespace {

// One per parent: remembers the anchors of its children and applies them whenever
// the parent is resized. Lives as a child object of the parent.
class AnchorKeeper : public QObject {
  public:
    explicit AnchorKeeper(QWidget* parent) : QObject(parent), m_parent(parent) {
        setObjectName(QStringLiteral("velvo-anchor-keeper"));
        parent->installEventFilter(this);
    }

    // Searches the parent's direct children, so the keeper needs no registry and dies with the
    // parent. The class has no Q_OBJECT, hence dynamic_cast rather than qobject_cast.
    static AnchorKeeper* of(QWidget* parent, bool create) {
        for (QObject* o : parent->children()) {
            if (auto* k = dynamic_cast<AnchorKeeper*>(o)) return k;
        }
        return create ? new AnchorKeeper(parent) : nullptr;
    }

    void set(QWidget* child, const Anchors& a) {
        // Replaces any earlier entry whole: old and new anchors are not merged.
        m_entries.insert(child, Entry{QPointer<QWidget>(child), a});
        applyOne(child, a);
    }
    void remove(QWidget* child) { m_entries.remove(child); }
    std::optional<Anchors> get(QWidget* child) const {
        auto it = m_entries.constFind(child);
        if (it == m_entries.cend() || !it->child) return std::nullopt;
        return it->anchors;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_parent && event->type() == QEvent::Resize) applyAll();
        // False lets the parent still handle its own resize.
        return false;
    }

  private:
    // The hash key is a bare address that may outlive its widget; the QPointer tells whether the
    // child still exists.
    struct Entry {
        QPointer<QWidget> child;
        Anchors anchors;
    };

    void applyOne(QWidget* child, const Anchors& a) {
        child->setGeometry(frameFor(a, m_parent->size(), child->size()));
    }
    void applyAll() {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            // A child that died or moved to another parent has no business here any more.
            if (!it->child || it->child->parentWidget() != m_parent) {
                it = m_entries.erase(it);
                continue;
            }
            applyOne(it->child, it->anchors);
            ++it;
        }
    }

    QWidget* m_parent;
    QHash<QWidget*, Entry> m_entries;
};

// One axis: start/end distances, a fixed length, a centre offset.
void solveAxis(std::optional<int> start, std::optional<int> end, std::optional<int> length,
               std::optional<int> centre, int parentLength, int currentLength, int& pos, int& len) {
    // Start and end together override the length: in a parent of 300, 10 and 20 give position 10,
    // length 270; in a parent of 20 the length stops at 0. With only end 20 and length 50, the
    // position is 230. The centre counts only when neither edge is set: offset 5 gives 125 + 5 =
    // 130.
    len = length.value_or(currentLength);
    if (start && end) {
        pos = *start;
        len = std::max(0, parentLength - *start - *end);
    } else if (start) {
        pos = *start;
    } else if (end) {
        pos = parentLength - *end - len;
    } else if (centre) {
        pos = (parentLength - len) / 2 + *centre;
    } else {
        pos = 0;
    }
}

}  // namespace

QRect frameFor(const Anchors& a, const QSize& parentSize, const QSize& currentSize) {
    int x, w, y, h;
    solveAxis(a.left, a.right, a.width, a.centerX, parentSize.width(), currentSize.width(), x, w);
    solveAxis(a.top, a.bottom, a.height, a.centerY, parentSize.height(), currentSize.height(), y, h);
    return QRect(x, y, w, h);
}

Builder::Builder(QWidget* child) : m_child(child) {}
// Lets a chained temporary take effect at the end of its statement without an explicit apply().
Builder::~Builder() {
    if (!m_applied) apply();
}

Builder& Builder::left(int d) {
    m_anchors.left = d;
    return *this;
}
Builder& Builder::right(int d) {
    m_anchors.right = d;
    return *this;
}
Builder& Builder::top(int d) {
    m_anchors.top = d;
    return *this;
}
Builder& Builder::bottom(int d) {
    m_anchors.bottom = d;
    return *this;
}
Builder& Builder::width(int w) {
    m_anchors.width = w;
    return *this;
}
Builder& Builder::height(int h) {
    m_anchors.height = h;
    return *this;
}
Builder& Builder::size(int w, int h) {
    m_anchors.width = w;
    m_anchors.height = h;
    return *this;
}
Builder& Builder::centerX(int offset) {
    m_anchors.centerX = offset;
    return *this;
}
Builder& Builder::centerY(int offset) {
    m_anchors.centerY = offset;
    return *this;
}
Builder& Builder::center(int dx, int dy) {
    m_anchors.centerX = dx;
    m_anchors.centerY = dy;
    return *this;
}
Builder& Builder::pinEdges(const QMargins& insets) {
    m_anchors.left = insets.left();
    m_anchors.top = insets.top();
    m_anchors.right = insets.right();
    m_anchors.bottom = insets.bottom();
    return *this;
}

void Builder::apply() {
    // Set even when there is no parent, so the destructor does not try again.
    m_applied = true;
    QWidget* parent = m_child ? m_child->parentWidget() : nullptr;
    if (!parent) return;  // nothing to hold on to
    AnchorKeeper::of(parent, true)->set(m_child, m_anchors);
}

void pinEdges(QWidget* child, const QMargins& insets) {
    anchor(child).pinEdges(insets);
}

// The child keeps its present geometry; only later resizes stop moving it.
void release(QWidget* child) {
    if (QWidget* parent = child->parentWidget()) {
        if (auto* k = AnchorKeeper::of(parent, false)) k->remove(child);
    }
}

std::optional<Anchors> anchorsOf(QWidget* child) {
    QWidget* parent = child->parentWidget();
    if (!parent) return std::nullopt;
    auto* k = AnchorKeeper::of(parent, false);
    return k ? k->get(child) : std::nullopt;
}

// Flips the y axis: in a parent 200 high, y 10 with height 30 becomes 160. Applying it twice
// returns the original frame.
QRectF fromBottomLeft(const QRectF& frame, qreal parentHeight) {
    return QRectF(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

QRect fromBottomLeft(const QRect& frame, int parentHeight) {
    return QRect(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

// Uses the parent's height at this moment; a later resize does not repeat the conversion.
void setFrameFromBottomLeft(QWidget* child, const QRect& frame) {
    const int h = child->parentWidget() ? child->parentWidget()->height() : 0;
    child->setGeometry(fromBottomLeft(frame, h));
}

}  // namespace Layout
