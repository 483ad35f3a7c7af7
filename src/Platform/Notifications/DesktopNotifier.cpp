#include "Platform/Notifications/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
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

bool DesktopNotifier::deliver(const Message& message) {
    using DesktopNotifierDetail::ImageData;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    static const QMetaType registered = qDBusRegisterMetaType<ImageData>();
    Q_UNUSED(registered);

    QVariantMap hints;
    if (!message.image.isNull()) {
        const QImage rgba = message.image.convertToFormat(QImage::Format_RGBA8888);
        ImageData image;
        image.width = rgba.width();
        image.height = rgba.height();
        image.rowstride = int(rgba.bytesPerLine());
        image.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), int(rgba.sizeInBytes()));
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
    }
    // The body may be read as markup: the texts are plain.
    QStringList body;
    for (const QString& part : {message.subtitle, message.informativeText})
        if (!part.isEmpty()) body.append(part.toHtmlEscaped());

    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << QString() << message.title
         << body.join(QLatin1Char('\n')) << QStringList() << hints << int(-1);
    return bus.send(call);
}
