/*
 * Reads and drives another program's widgets with blocking D-Bus calls, and sends pointer and key
 * input through xdotool. The session bus gives the address of the accessibility bus, a process id
 * then leads to an application's root node, and the other queries start from such a node, which is
 * only a service name and an object path. No widget data is kept between calls, so each answer is
 * as fresh as its call. Searching and dumping walk the tree with these same small queries. The
 * input half shares no state with the queries: screen points and rectangles are what a test
 * carries from one to the other.
 */
#include "support/Atspi.h"

#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUuid>

namespace testing_support {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kValue = QStringLiteral("org.a11y.atspi.Value");
// Limit in milliseconds for one blocking call. A walk over many objects can spend this on each
// call it makes.
constexpr int kCallMs = 5000;

// The state bits AT-SPI numbers in its state set.
constexpr int kStateShowing = 25;
constexpr int kStateChecked = 4;

// Reads an array of (service, path) structures, the form in which AT-SPI passes object references.
// Each begin needs its matching end, or the argument's cursor stays inside the wrong container. An
// empty array gives an empty list.
QList<Atspi::Node> readNodes(const QDBusArgument& argument) {
    QList<Atspi::Node> nodes;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        nodes.append({service, path.path()});
    }
    argument.endArray();
    return nodes;
}

}  // namespace

std::optional<Atspi> Atspi::connect() {
    // The bus launcher of an earlier test may still be going away when this one
    // starts: ask again until a launcher answers with a bus that takes connections.
    std::optional<Atspi> found;
    waitUntil(
        [&] {
            QDBusMessage call =
                QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
            QDBusReply<QString> address = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallMs);
            if (!address.isValid() || address.value().isEmpty()) return false;
            // Qt hands back the existing connection when a name is used again, so each try takes a
            // new name to get a new connection.
            const QString name = "atspi-" + QUuid::createUuid().toString();
            QDBusConnection bus = QDBusConnection::connectToBus(address.value(), name);
            if (!bus.isConnected()) {
                // Qt keeps connections in a table by name; the failed one is taken out before the
                // next try.
                QDBusConnection::disconnectFromBus(name);
                return false;
            }
            found = Atspi(bus);
            return true;
        },
        15000);
    return found;
}

// The registry's children are the roots of the applications on the bus. They carry no process id
// here, so the owner of each root's service name is looked up until one matches pid. The list is
// asked for anew on each poll, because the program may register late.
std::optional<Atspi::Node> Atspi::application(qint64 pid, int timeoutMs) const {
    std::optional<Node> found;
    waitUntil(
        [&] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", kAccessible, "GetChildren");
            const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
            for (const Node& node : readNodes(reply.arguments().at(0).value<QDBusArgument>())) {
                // Asked on m_bus, not on the session bus: the service names in the nodes exist
                // only on the accessibility bus.
                QDBusMessage ask =
                    QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetConnectionUnixProcessID");
                ask << node.service;
                QDBusReply<uint> owner = m_bus.call(ask, QDBus::Block, kCallMs);
                // An application that left the bus since the list was read gives an invalid reply
                // and is passed over.
                if (owner.isValid() && qint64(owner.value()) == pid) {
                    found = node;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

namespace {

QVariant property(const QDBusConnection& bus, const Atspi::Node& node, const QString& interface,
                  const QString& name) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(node.service, node.path, "org.freedesktop.DBus.Properties", "Get");
    call << interface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

// Hands back the reply as it came, errors included. A caller about to read a container from it
// must first check that it is a ReplyMessage.
QDBusMessage callOn(const QDBusConnection& bus, const Atspi::Node& node, const QString& interface,
                    const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kCallMs);
}

}  // namespace

QString Atspi::name(const Node& node) const {
    return property(m_bus, node, kAccessible, "Name").toString();
}

QString Atspi::description(const Node& node) const {
    return property(m_bus, node, kAccessible, "Description").toString();
}

QString Atspi::roleName(const Node& node) const {
    const QDBusMessage reply = callOn(m_bus, node, kAccessible, "GetRoleName");
    return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).toString();
}

QList<Atspi::Node> Atspi::children(const Node& node) const {
    const QDBusMessage reply = callOn(m_bus, node, kAccessible, "GetChildren");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return readNodes(reply.arguments().at(0).value<QDBusArgument>());
}

bool Atspi::isShowing(const Node& node) const {
    return hasState(node, kStateShowing);
}

bool Atspi::isChecked(const Node& node) const {
    return hasState(node, kStateChecked);
}

// The state set comes as an array of 32-bit words, with state n at bit n % 32 of word n / 32.
// Showing (25) is bit 25 of word 0 and checked (4) is bit 4 of the same word; a state 32 would be
// bit 0 of word 1. A set too short to hold the word counts as not having the state.
bool Atspi::hasState(const Node& node, int state) const {
    const QDBusMessage reply = callOn(m_bus, node, kAccessible, "GetState");
    // An error (a program too busy to answer in time) carries a text, not a state set.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    QList<uint> words;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint word = 0;
        argument >> word;
        words.append(word);
    }
    argument.endArray();
    return words.size() > state / 32 && (words.at(state / 32) & (1u << (state % 32)));
}

QRect Atspi::extents(const Node& node) const {
    // The 0 asks for screen coordinates. It is sent as an unsigned value because D-Bus tells int
    // and uint apart in a call's signature.
    const QDBusMessage reply = callOn(m_bus, node, kComponent, "GetExtents", {QVariant::fromValue(uint(0))});
    // The null rectangle returned here contains no point, so objectAt passes over a window that
    // gives no extents.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    argument.beginStructure();
    argument >> x >> y >> w >> h;
    argument.endStructure();
    return QRect(x, y, w, h);
}

// Takes the first showing child of root whose extents hold the point, then asks each object found
// for the one below it. Where windows overlap, the order of the children decides, not which window
// is on top. When a later step fails, the last object reached is the answer.
std::optional<Atspi::Node> Atspi::objectAt(const Node& root, const QPoint& point) const {
    std::optional<Node> found;
    Node node = root;
    // Windows answer for their own area; the application root does not, so start at its children.
    const QList<Node> starts = children(root);
    for (const Node& start : starts) {
        if (!isShowing(start) || !extents(start).contains(point)) continue;
        node = start;
        found = start;
        break;
    }
    // The limit of 40 steps ends the descent even if objects keep naming one another.
    for (int depth = 0; found && depth < 40; ++depth) {
        const QDBusMessage reply = callOn(m_bus, node, kComponent, "GetAccessibleAtPoint",
                                          {point.x(), point.y(), QVariant::fromValue(uint(0))});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) break;
        const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        // An empty path, AT-SPI's null object or the object itself all mean that nothing deeper
        // lies at the point.
        if (path.path().isEmpty() || path.path() == "/org/a11y/atspi/null" || path.path() == node.path) break;
        node = {service, path.path()};
        found = node;
    }
    return found;
}

// Each entry holds three strings, which must all be read to stay in step with the structure. The
// names keep the order of the reply, since doAction uses a name's position as the action's number.
QStringList Atspi::actions(const Node& node) const {
    const QDBusMessage reply = callOn(m_bus, node, kAction, "GetActions");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    QStringList names;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name, description, keys;
        argument.beginStructure();
        argument >> name >> description >> keys;
        argument.endStructure();
        names << name;
    }
    argument.endArray();
    return names;
}

bool Atspi::doAction(const Node& node, const QString& action) const {
    // DoAction takes a number, so the list is fetched again to turn the name into its position.
    // With a name listed twice the first one counts; a name not listed returns false without
    // acting.
    const int index = int(actions(node).indexOf(action));
    if (index < 0) return false;
    const QDBusMessage reply = callOn(m_bus, node, kAction, "DoAction", {index});
    return !reply.arguments().isEmpty() && reply.arguments().at(0).toBool();
}

bool Atspi::setText(const Node& node, const QString& text) const {
    const QDBusMessage reply = callOn(m_bus, node, kEditableText, "SetTextContents", {text});
    return !reply.arguments().isEmpty() && reply.arguments().at(0).toBool();
}

QString Atspi::text(const Node& node) const {
    // From offset 0 to -1, which stands for the end of the text.
    const QDBusMessage reply = callOn(m_bus, node, kText, "GetText", {0, -1});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).toString();
}

// A result of 0 can be a real zero or a property that could not be read; maximumValue has the same
// two meanings.
double Atspi::value(const Node& node) const {
    return property(m_bus, node, kValue, "CurrentValue").toDouble();
}

double Atspi::maximumValue(const Node& node) const {
    return property(m_bus, node, kValue, "MaximumValue").toDouble();
}

std::optional<Atspi::Node> Atspi::find(const Node& root,
                                       const std::function<bool(const Node&)>& match) const {
    QList<Node> queue{root};
    // Counts every object taken from the queue, hidden ones too, so that a huge or circular tree
    // cannot keep the search going.
    for (int visited = 0; !queue.isEmpty() && visited < 20000; ++visited) {
        const Node node = queue.takeFirst();
        // Root is exempt from this test: it is matched and its children are searched even when it
        // does not report itself as showing.
        if (node != root && !isShowing(node)) continue;  // nothing under a hidden object shows
        if (match(node)) return node;
        queue.append(children(node));
    }
    return std::nullopt;
}

// Every poll searches the whole tree again from root, as widgets may come and go between polls. A
// search once begun runs to its end, so the wait can last longer than timeoutMs.
std::optional<Atspi::Node> Atspi::waitFor(const Node& root, const QString& wanted, const QString& role,
                                          int timeoutMs) const {
    std::optional<Node> found;
    waitUntil(
        [&] {
            found = find(root, [&](const Node& node) {
                // The name is compared first, so the extra call for the role is made only for
                // objects whose name fits.
                return name(node) == wanted && (role.isEmpty() || roleName(node) == role);
            });
            return found.has_value();
        },
        timeoutMs);
    return found;
}

// Unlike find, this goes below hidden objects too and marks them. Root is depth 0, so the default
// maxDepth of 12 prints up to 13 levels, each indented two spaces more than the one above.
QString Atspi::dump(const Node& root, int maxDepth) const {
    QString out;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const Node&, int)> walk = [&](const Node& node, int depth) {
        const QRect r = extents(node);
        out += QString(depth * 2, ' ') + QString("%1 '%2' %3,%4 %5x%6%7\n")
                                             .arg(roleName(node), name(node))
                                             .arg(r.x())
                                             .arg(r.y())
                                             .arg(r.width())
                                             .arg(r.height())
                                             .arg(isShowing(node) ? "" : " (hidden)");
        if (depth < maxDepth)
            for (const Node& child : children(node)) walk(child, depth + 1);
    };
    walk(root, 0);
    return out;
}

// Checks only that a display is named and that xdotool is on the search path; it does not try to
// open the display.
bool XInput::available() const {
    return !m_display.isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty();
}

// DISPLAY is changed for the tool alone, not for this process. The call blocks for up to ten
// seconds, and a tool that cannot start gives an empty string.
QString XInput::run(const QStringList& arguments) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    tool.setProcessEnvironment(env);
    tool.start("xdotool", arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// One run of the tool does both the move and the press, so the press follows the move directly.
void XInput::click(const QPoint& point) const {
    // No --sync: it waits for a motion event, which never comes when the pointer is already there.
    run({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

// The pointer moves first because X sends wheel events to the window under it. For example, 3
// presses button 5 three times and -2 presses button 4 twice.
void XInput::wheel(const QPoint& point, int notches) const {
    // Buttons 4 and 5 are the wheel's notches up and down.
    run({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "--repeat",
         QString::number(std::abs(notches)), notches > 0 ? "5" : "4"});
}

// The keys go to whatever has the keyboard focus, so the target must be focused beforehand. The
// delay is 20 ms between keystrokes.
void XInput::type(const QString& text) const {
    run({"type", "--delay", "20", text});
}

// Modifiers held down at the time are lifted for the keystroke, so that only those named in keys
// take part.
void XInput::key(const QString& keys) const {
    run({"key", "--clearmodifiers", keys});
}

}  // namespace testing_support
