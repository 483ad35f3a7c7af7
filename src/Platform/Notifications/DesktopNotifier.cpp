/*
 * Builds one Notify call on the session bus, sends it without blocking and reports the outcome
 * through delivered. An image travels as a hint holding an ImageData structure, which the two
 * stream operators marshal. Both ways to an answer, the missing bus and the finished call, go
 * through context, so its thread runs the callback and its destruction cancels it.
 */
#include "Platform/Notifications/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace DesktopNotifierDetail {

// The "image-data" hint: raw RGBA rows, as the notification service reads them.
struct ImageData {
    int width = 0;
    int height = 0;
    int rowstride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

// The order and types of the fields form the D-Bus signature (iiibiiay), so they must match the
// operator below and the service.
QDBusArgument& operator<<(QDBusArgument& arg, const ImageData& image) {
    arg.beginStructure();
    arg << image.width << image.height << image.rowstride << image.hasAlpha << image.bitsPerSample
        << image.channels << image.data;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ImageData& image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.rowstride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    arg.endStructure();
    return arg;
}

}  // namespace DesktopNotifierDetail

Q_DECLARE_METATYPE(DesktopNotifierDetail::ImageData)

void DesktopNotifier::deliver(const Message& message, QObject* context, std::function<void(bool)> delivered) {
    using DesktopNotifierDetail::ImageData;
    Q_ASSERT(context);
    auto answer = [delivered = std::move(delivered)](bool shown) {
        if (delivered) delivered(shown);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Queued, so delivered never runs inside this call.
        QMetaObject::invokeMethod(
            context, [answer] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    // D-Bus can only carry ImageData after this registration; the static makes it happen once.
    static const QMetaType registered = qDBusRegisterMetaType<ImageData>();
    Q_UNUSED(registered);

    QVariantMap hints;
    if (!message.image.isNull()) {
        const QImage rgba = message.image.convertToFormat(QImage::Format_RGBA8888);
        ImageData image;
        image.width = rgba.width();
        image.height = rgba.height();
        // Bytes per row: 4 for each pixel, so 48 pixels take 192.
        image.rowstride = int(rgba.bytesPerLine());
        // Copies the pixels, since rgba ends with this block.
        image.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), int(rgba.sizeInBytes()));
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
    }
    // The body may be read as markup: the texts are plain.
    QStringList body;
    // Empty parts are skipped so that they leave no blank line in the body.
    for (const QString& part : {message.subtitle, message.informativeText})
        if (!part.isEmpty()) body.append(part.toHtmlEscaped());

    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    // The signature is susssasa{sv}i: id 0 replaces no earlier notification, and -1 leaves the
    // display time to the service.
    call << QCoreApplication::applicationName() << uint(0) << QString() << message.title
         << body.join(QLatin1Char('\n')) << QStringList() << hints << int(-1);
    // The service answers Notify with the notification's id; an error (no
    // service on the bus, a refusal, no answer in time) means nothing was shown.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<uint> reply = *finished;
                         // Deleted later because the watcher is still emitting its signal here.
                         finished->deleteLater();
                         answer(!reply.isError());
                     });
}
