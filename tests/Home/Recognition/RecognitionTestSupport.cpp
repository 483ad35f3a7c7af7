/*
 * Makes picture files in the test HOME whose length or header can be set apart from what the
 * pixels need, and stands in for the store that uploads go to. The file writers answer with a
 * path, or an empty string when a step they check fails. The store keeps accepted bytes in memory
 * and answers through Dispatch, so a caller has to let its events run before it hears the outcome.
 */
#include "RecognitionTestSupport.h"

#include "Platform/Dispatch/Dispatch.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Images/KXImages.h"
#include "support/TestSupport.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <utility>

QString writePicture(const QString& name, const QSize& pixels, const char* format, qint64 bytes) {
    const QString path = testing_support::testHome() + "/" + name;
    // QFile::copy refuses to overwrite, so a file left under this name would make the GIF branch
    // fail.
    QFile::remove(path);
    if (QByteArray(format) == "GIF") {
        if (!QFile::copy(KXImages::filePath(QStringLiteral("newUserGuide.gif")), path)) return {};
    } else {
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.fillRect(0, 0, pixels.width() / 2, pixels.height() / 2, Qt::black);
        p.end();
        if (!image.save(path, format)) return {};
    }
    if (bytes > 0) {
        QFile f(path);
        // ReadWrite keeps the encoded picture, and growing adds bytes only after its end. A
        // picture already longer than asked is a failure, not cut.
        if (!f.open(QIODevice::ReadWrite) || f.size() > bytes || !f.resize(bytes)) return {};
    }
    return path;
}

QString writeClaimingPng(const QString& name, int width, int height) {
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // IHDR: length (8..11), type (12..15), width (16..19), height (20..23), ..., CRC (29..32).
    auto be32 = [&png](int at, quint32 v) {
        // Most significant byte first: 300 is written as 00 00 01 2c.
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    be32(16, quint32(width));
    be32(20, quint32(height));
    // Covers the type and the 13 data bytes, offsets 12 to 28, so it must follow both size writes
    // or the checksum would not match.
    be32(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
    const QString path = testing_support::testHome() + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(png);
    return path;
}

QString writePaddedJpeg(const QString& name, const QSize& pixels, qint64 bytes) {
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG")) return {};
    const QString path = testing_support::testHome() + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    // Start of image, then comment blocks (marker, length 65535 with the length's own two bytes).
    constexpr qint64 kBlock = 2 + 65535;
    f.write(jpeg.left(2));
    qint64 at = 2;
    // Whole blocks only: a 1000-byte JPEG and 200000 bytes give three blocks and a file of 197611.
    while (at + kBlock + jpeg.size() <= bytes) {
        if (!f.seek(at) || f.write("\xff\xfe\xff\xff", 4) != 4) return {};
        at += kBlock;
    }
    if (!f.seek(at) || f.write(jpeg.mid(2)) != jpeg.size() - 2) return {};
    return path;
}

void setStoragePrefix(const QString& prefix) {
    QVariantMap settings = KXUserCenterConfig::sharedKXUserCenterConfig().OSS_InfoD();
    settings.insert(QStringLiteral("aiFontPath"), prefix);
    KXUserCenterConfig::sharedKXUserCenterConfig().setOSS_InfoD(settings);
}

void MemoryPictureStore::put(const QByteArray& bytes, const QString& objectKey, const QObject* context,
                             Completion done) {
    // Clears the flag as it reads it, so one put fails, unrecorded, and the next succeeds.
    const bool fail = std::exchange(failNext, false);
    if (!fail) puts << Put{bytes, objectKey};
    // Answers later, as a real store does.
    Dispatch::after(context, answerAfterMs,
                    [done, fail] { done(!fail, fail ? QStringLiteral("refused") : QString()); });
}
