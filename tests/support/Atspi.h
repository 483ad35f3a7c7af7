#pragma once
// Drives another process's interface the way assistive technology does: through
// the accessibility bus of the session (AT-SPI over D-Bus). Tests of the real
// program find its widgets by role and name here, read where they are on the
// screen, and act on them with real input events (xdotool) or the widget's own
// accessible actions.
//
// The program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the same D-Bus
// session; the accessibility bus is started on first use by D-Bus activation.

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace testing_support {

class Atspi {
  public:
    struct Node {
        QString service;  // the application's name on the accessibility bus
        QString path;     // the object's path there
        bool operator==(const Node&) const = default;
    };

    // The accessibility bus of this session, or nullopt when there is none.
    static std::optional<Atspi> connect();

    // The root of the application whose process id is pid; waits for it to appear.
    std::optional<Node> application(qint64 pid, int timeoutMs = 20000) const;

    QString name(const Node& node) const;
    QString roleName(const Node& node) const;
    QString description(const Node& node) const;
    QList<Node> children(const Node& node) const;
    bool isShowing(const Node& node) const;
    // A check box or toggle that is ticked.
    bool isChecked(const Node& node) const;
    // Screen coordinates of the object.
    QRect extents(const Node& node) const;
    QStringList actions(const Node& node) const;
    bool doAction(const Node& node, const QString& action) const;
    bool setText(const Node& node, const QString& text) const;
    QString text(const Node& node) const;
    // The current and the largest value of a scroll bar, slider or the like.
    double value(const Node& node) const;
    double maximumValue(const Node& node) const;

    // The deepest object under root at a screen point, or nullopt.
    std::optional<Node> objectAt(const Node& root, const QPoint& screenPoint) const;

    // The first showing object under root (breadth first) for which match is true.
    std::optional<Node> find(const Node& root, const std::function<bool(const Node&)>& match) const;
    // Waits until an object with this name (and role, unless empty) shows under root.
    std::optional<Node> waitFor(const Node& root, const QString& name, const QString& role = {},
                                int timeoutMs = 20000) const;
    // The tree under root, one line per object ("role 'name' x,y wxh"), for failure messages.
    QString dump(const Node& root, int maxDepth = 12) const;

  private:
    explicit Atspi(QDBusConnection bus) : m_bus(std::move(bus)) {}
    bool hasState(const Node& node, int state) const;
    QDBusConnection m_bus;
};

// Real pointer and keyboard input on an X display, through xdotool.
class XInput {
  public:
    explicit XInput(QString display) : m_display(std::move(display)) {}
    bool available() const;
    void click(const QPoint& screenPoint) const;
    void clickCentre(const QRect& screenRect) const { click(screenRect.center()); }
    void type(const QString& text) const;
    void key(const QString& keys) const;
    // Moves the pointer there and turns the wheel by notches (positive: down).
    void wheel(const QPoint& screenPoint, int notches) const;
    QString run(const QStringList& arguments) const;

  private:
    QString m_display;
};

}  // namespace testing_support
