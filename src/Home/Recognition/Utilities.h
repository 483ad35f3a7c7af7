#pragma once
// Image functions kept beside the recognition pages: reading, writing,
// converting, redrawing and scaling bitmaps. A null QImage or QPixmap stands
// for "none". Bitmaps drawn here are 32-bit premultiplied ARGB
// (QImage::Format_ARGB32_Premultiplied), a bitmap context is premultiplied RGBA
// bytes (QImage::Format_RGBA8888_Premultiplied).

#include <QImage>
#include <QPixmap>
#include <QString>

// The first image of the application resource of that file name (with its
// extension), in the resources folder or its images folder.
QImage loadImageResource(const QString& name);
// The first image of the file; floating-point pixels come as 16-bit integers.
QImage loadImagePath(const QString& path);
// The first image of the file with the pixels it holds, floating point included.
QImage loadImageFile(const QString& path);
// Write the bitmap as PNG, or as JPEG of quality 0.8; 1 when written, 0 when not.
int saveImagepng(const QImage& image, const QString& path);
int saveImagejpg(const QImage& image, const QString& path);
// The bitmap of an image, and an image of a bitmap's pixel size.
QImage imageRefFromImage(const QPixmap& image);
QPixmap imageFromImageRef(const QImage& image);
// An 8-bit grey copy without alpha (transparent parts over black) whose rows
// are the width rounded up to a multiple of 16 bytes.
QImage grayImageFromImageRef(const QImage& image);
// The bitmap redrawn as 32-bit premultiplied ARGB, 4 × width bytes a row.
QImage redrawImageRef(const QImage& image);
// The bitmap drawn into a 32-bit premultiplied ARGB bitmap of the given size.
QImage scaleImageRef(const QImage& image, float width, float height);
// The image made smaller (never larger) so that its longest side is at most
// factor × its width, in whole pixels.
QImage thumbnailFromImage(const QPixmap& image, float factor);
// A zero-filled width × height bitmap of premultiplied RGBA bytes, 4 × width
// bytes a row, to draw into. None, with "Memory not allocated!" or "Context
// not created!" on the standard error stream, when it cannot be made.
QImage createBitmapContext(int width, int height);
