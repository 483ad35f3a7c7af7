/*
 * Independent image helpers that share no state: the loaders go through readFirstImage() and the
 * savers through save(). Failure is told by a null image or a 0, so callers have to check the
 * result. Two functions draw into or hand out memory from calloc, which the QImage wrapped around
 * it releases through freeBuffer() when its last copy goes.
 */
#include "Home/Recognition/Utilities.h"

#include "Platform/Paths/KXPaths.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

namespace {

QImage readFirstImage(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    // Pixels come as stored; an orientation noted in the file's metadata is not applied.
    reader.setAutoTransform(false);
    return reader.read();
}

// The integer twin of a floating-point format; other formats stay.
QImage withoutFloat(const QImage& image) {
    // Each float format maps to the 16-bit one with the same alpha handling (ignored, straight or
    // premultiplied).
    switch (image.format()) {
        case QImage::Format_RGBX16FPx4:
        case QImage::Format_RGBX32FPx4:
            return image.convertToFormat(QImage::Format_RGBX64);
        case QImage::Format_RGBA16FPx4:
        case QImage::Format_RGBA32FPx4:
            return image.convertToFormat(QImage::Format_RGBA64);
        case QImage::Format_RGBA16FPx4_Premultiplied:
        case QImage::Format_RGBA32FPx4_Premultiplied:
            return image.convertToFormat(QImage::Format_RGBA64_Premultiplied);
        default:
            return image;
    }
}

int save(const QImage& image, const QString& path, const char* format, int quality) {
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    // The null check comes first, so a null image never reaches the writer and an existing file
    // stays untouched.
    return !image.isNull() && writer.write(image) ? 1 : 0;
}

void freeBuffer(void* buffer) {
    std::free(buffer);
}

}  // namespace

QImage loadImageResource(const QString& name) {
    const QString resources = KXPaths::resourcesDir();
    // The resources folder wins over its images folder. The first file found decides: if it cannot
    // be decoded the result is null, and the second place is not tried.
    for (const QString& path : {resources + '/' + name, resources + "/images/" + name})
        if (QFileInfo(path).isFile()) return readFirstImage(path);
    return {};
}

QImage loadImagePath(const QString& path) {
    return withoutFloat(readFirstImage(path));
}

QImage loadImageFile(const QString& path) {
    return readFirstImage(path);
}

int saveImagepng(const QImage& image, const QString& path) {
    return save(image, path, "png", -1);
}

int saveImagejpg(const QImage& image, const QString& path) {
    return save(image, path, "jpeg", 80);
}

QImage imageRefFromImage(const QPixmap& image) {
    return image.toImage();
}

QPixmap imageFromImageRef(const QImage& image) {
    return QPixmap::fromImage(image);
}

QImage grayImageFromImageRef(const QImage& image) {
    if (image.isNull()) return {};
    // Rounds up to a multiple of 16: a width of 16 stays 16, and 17 becomes 32.
    const qsizetype rowBytes = (qsizetype(image.width()) + 15) / 16 * 16;
    // Zeroed memory is black in grey scale, which is what shows through transparent parts of the
    // source.
    void* buffer = std::calloc(size_t(rowBytes) * size_t(image.height()), 1);
    if (!buffer) return {};
    QImage gray(static_cast<uchar*>(buffer), image.width(), image.height(), rowBytes,
                QImage::Format_Grayscale8, freeBuffer, buffer);
    if (gray.isNull()) {
        // No image took the buffer over, so it is freed by hand.
        std::free(buffer);
        return {};
    }
    QPainter p(&gray);
    p.drawImage(0, 0, image);
    return gray;
}

QImage redrawImageRef(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage scaleImageRef(const QImage& image, float width, float height) {
    if (image.isNull() || int(width) < 1 || int(height) < 1) return {};
    QImage scaled(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and drawing blends over them, so it is cleared first.
    scaled.fill(Qt::transparent);
    QPainter p(&scaled);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The bitmap has truncated sizes but the target keeps the fraction: a width of 10.6 draws 10.6
    // wide into 10 pixels, and the rest is clipped.
    p.drawImage(QRectF(0, 0, width, height), image);
    return scaled;
}

QImage thumbnailFromImage(const QPixmap& image, float factor) {
    if (image.isNull()) return {};
    // The limit comes from the width alone, in device-independent units. A 400 × 800 image at
    // pixel ratio 1 with factor 0.5 gets a limit of 200 and becomes 100 × 200.
    const int maxSide = int(factor * float(image.deviceIndependentSize().width()));
    if (maxSide < 1) return {};
    const QImage bitmap = image.toImage();
    if (qMax(bitmap.width(), bitmap.height()) <= maxSide) return bitmap;
    return bitmap.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage createBitmapContext(int width, int height) {
    size_t bytes = 0;
    void* buffer = nullptr;
    // Negative sizes and a byte count that overflows size_t leave the buffer null. An empty size
    // still asks for one byte, since calloc(0) may return null; it then fails as "Context not
    // created!" instead.
    if (width >= 0 && height >= 0 && !__builtin_mul_overflow(size_t(width) * 4, size_t(height), &bytes))
        buffer = std::calloc(bytes ? bytes : 1, 1);
    if (!buffer) {
        std::fputs("Memory not allocated!\n", stderr);
        return {};
    }
    QImage context(static_cast<uchar*>(buffer), width, height, qsizetype(width) * 4,
                   QImage::Format_RGBA8888_Premultiplied, freeBuffer, buffer);
    if (context.isNull()) {
        std::free(buffer);
        std::fputs("Context not created!\n", stderr);
        return {};
    }
    return context;
}
