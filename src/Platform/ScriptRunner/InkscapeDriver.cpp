/*
 * Sets a font through blocking D-Bus calls in a fixed order: who owns the bus name, whether the
 * action exists, then one activation for each property. Each step relies on the one before, and
 * the first call without a proper reply ends the request with a failure that names the step. The
 * properties are set one by one, so a failure at the weight leaves the new family in place.
 * Nothing is kept between requests.
 */
#include "Platform/ScriptRunner/InkscapeDriver.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.inkscape.Inkscape");
const QString kPath = QStringLiteral("/org/inkscape/Inkscape");
const QString kActions = QStringLiteral("org.gtk.Actions");
const QString kSetProperty = QStringLiteral("object-set-property");

ScriptResult inkscapeFailure(const QString& message) {
    return ScriptResult::failure(QStringLiteral("Inkscape: ") + message);
}

// A timeout comes back as an error message like any other failure, so callers need only check the
// reply's type. A request makes up to five of these calls, each with its own bound.
QDBusMessage busCall(const QDBusMessage& message) {
    return QDBusConnection::sessionBus().call(message, QDBus::Block, InkscapeDriver::kCallTimeoutMs);
}

QString errorOf(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage
               ? reply.errorName() + QStringLiteral(": ") + reply.errorMessage()
               : QString();
}

// One parameter of an org.gtk.Actions call: an array of one variant.
QDBusArgument parameter(const QString& value) {
    QDBusArgument argument;
    // The element type gives the array its D-Bus signature, av, which holds even for a single
    // entry.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    argument << QDBusVariant(value);
    argument.endArray();
    return argument;
}

}  // namespace

// Works in one pass, so the backslashes it adds are not escaped again: O'Neil becomes 'O\'Neil'.
QString InkscapeDriver::cssFamily(const QString& family) {
    QString value = QStringLiteral("'");
    for (const QChar c : family) {
        switch (c.unicode()) {
            case '\\':
                value += QStringLiteral("\\\\");
                break;
            case '\'':
                value += QStringLiteral("\\'");
                break;
            case ',':
                value += QStringLiteral("\\2c ");
                // The space ends the hex code and is swallowed by CSS. Without it "Foo,Bar" would
                // give \2cBar, where B and a are hex digits too and would be read as part of the
                // code.
                break;
            case ';':
                value += QStringLiteral("\\3b ");
                break;
            default:
                value += c;
                break;
        }
    }
    return value + QLatin1Char('\'');
}

ScriptResult InkscapeDriver::setFont(const AppFontRequest& request) {
    if (!QDBusConnection::sessionBus().isConnected())
        return inkscapeFailure(QStringLiteral("no session bus"));
    // Inkscape drops a font-family whose family holds a control character
    // (a line break) once it knows the font: it could not arrive as typed.
    for (const QChar c : request.family)
        if (c.category() == QChar::Other_Control)
            return inkscapeFailure(QStringLiteral("a family name holding a control character cannot be set"));

    // This question goes to the bus itself, not to Inkscape; when nobody holds the name, the reply
    // is an error.
    QDBusMessage owner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    owner << kService;
    const QDBusMessage ownerReply = busCall(owner);
    if (ownerReply.type() != QDBusMessage::ReplyMessage)
        return inkscapeFailure(QStringLiteral("it is not on the session bus (%1)").arg(errorOf(ownerReply)));
    // Several Inkscapes can run while one holds the name; without this check the font could land
    // on the selection in another window. A reply without arguments counts as process 0.
    if (ownerReply.arguments().value(0).toLongLong() != request.pid)
        return inkscapeFailure(QStringLiteral("the Inkscape on the session bus is not the one in front"));

    // Serves as a probe: only the type of the reply counts, its content is not read.
    QDBusMessage describe =
        QDBusMessage::createMethodCall(kService, kPath, kActions, QStringLiteral("Describe"));
    describe << kSetProperty;
    const QDBusMessage described = busCall(describe);
    if (described.type() != QDBusMessage::ReplyMessage)
        return inkscapeFailure(
            QStringLiteral("it offers no %1 action (%2)").arg(kSetProperty, errorOf(described)));

    // Each entry is the property, one comma, and the value, such as font-weight,700. The family
    // goes first.
    const QStringList properties{
        QStringLiteral("font-family,") + cssFamily(request.family),
        QStringLiteral("font-weight,%1").arg(request.weight),
        QStringLiteral("font-style,") +
            (request.italic ? QStringLiteral("italic") : QStringLiteral("normal")),
    };
    for (const QString& property : properties) {
        QDBusMessage activate =
            QDBusMessage::createMethodCall(kService, kPath, kActions, QStringLiteral("Activate"));
        // The action's name, its parameter, and an empty map of platform data are the three
        // arguments Activate takes.
        activate << kSetProperty << QVariant::fromValue(parameter(property)) << QVariantMap();
        const QDBusMessage reply = busCall(activate);
        // The message names only what stands before the first comma, such as font-family.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return inkscapeFailure(
                QStringLiteral("setting %1 failed (%2)").arg(property.section(',', 0, 0), errorOf(reply)));
    }
    ScriptResult result;
    result.ok = true;
    return result;
}
