/*
 * Turns a left press on a widget into a move of its whole window by filtering the widget's mouse
 * events. A press is remembered, moves are measured against it, and past the drag distance the
 * window system takes over. The stored press position is the only state: empty means no drag is
 * pending.
 */
#include "Platform/UI/Windows/WindowDragArea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace WindowDragArea {

namespace {

class Drag : public QObject {
  public:
    explicit Drag(QWidget* area) : QObject(area) { area->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* press = static_cast<QMouseEvent*>(event);
                if (press->button() != Qt::LeftButton) return false;
                m_pressedAt = press->globalPosition().toPoint();
                press->accept();
                return true;
            }
            case QEvent::MouseMove: {
                auto* move = static_cast<QMouseEvent*>(event);
                if (!m_pressedAt || !(move->buttons() & Qt::LeftButton)) return false;
                if ((move->globalPosition().toPoint() - *m_pressedAt).manhattanLength() <
                    QApplication::startDragDistance())
                    return true;
                // Cleared before the hand-over, so one press starts at most one system move even
                // if its release never arrives here.
                m_pressedAt.reset();
                if (QWindow* window = static_cast<QWidget*>(watched)->window()->windowHandle())
                    window->startSystemMove();
                return true;
            }
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) m_pressedAt.reset();
                return false;
            default:
                return false;
        }
    }

  private:
    std::optional<QPoint> m_pressedAt;
};

}  // namespace

void install(QWidget* area) {
    // Owned by area as its QObject parent, so the filter goes when the widget does.
    new Drag(area);
}

}  // namespace WindowDragArea
