#pragma once
// Pictures decoded from files, for the image loader. Decodes run on a few
// threads of their own, never on the global thread pool: the toolkit splits
// its own work (smooth scaling in a paint) over that pool and waits for it,
// so a long decode there would stall the window.
//
// Only a regular file is read, never through a link, and only as one of the
// kinds of picture the service sends (JPEG, PNG, GIF, WebP), told by its
// content. A picture is refused before its decode begins when its header
// declares more pixels than a decode may hold (see decode()); the rest are
// decoded no larger than a box, and a stopped decode ends at its next read.

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

class ImageDecoder {
  public:
    // A picture whose format decodes at a smaller scale as it reads (a
    // sequential JPEG whose first scan holds all its components: its decoder
    // holds an eighth of each side at most) may
    // declare up to this many pixels: 16384 x 16384 holds at most 2048 x 2048
    // (16 MiB) when shown small.
    static constexpr qint64 kMaxScaledPixels = qint64(16384) * 16384;
    // Any other picture is inflated whole (or read through whole) before it
    // is scaled: at most 40 million pixels (8000 x 5000, 160 MiB at four bytes
    // a pixel, and a fraction of a second of a thread), not a few thousand
    // times more from a file of a few megabytes.
    static constexpr qint64 kMaxWholePixels = 40'000'000;
    // Decodes of pictures this large run one at a time, so the threads never
    // hold two of them at once.
    static constexpr qint64 kLargePixels = 4096 * 4096;
    static constexpr int kThreads = 2;

    // The picture in the file at path, decoded to fit box (its shape kept,
    // never enlarged, turned as its EXIF orientation says), or a null image
    // with why set when it is refused or unreadable. A file larger than
    // maxFileBytes is refused; stopped set ends the decode at its next read.
    static QImage decode(const QString& path, QSize box, qint64 maxFileBytes,
                         const std::atomic<bool>* stopped, QString* why);

    // Runs task on a decoder thread, after those given before. Once the
    // application object is going down, tasks are dropped and decodes stop;
    // it waits for them a second at most.
    static void run(std::function<void()> task);
};
