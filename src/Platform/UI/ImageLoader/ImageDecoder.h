#pragma once
// Pictures decoded from files, for the image loader. Decodes run on a few
// threads of their own, never on the global thread pool: the toolkit splits
// its own work (smooth scaling in a paint) over that pool and waits for it,
// so a long decode there would stall the window.
//
// Only a regular file is read, never through a link, and only as one of the
// kinds of picture the service sends (JPEG, PNG, GIF, WebP), told by its
// content. Before its decode begins, its header tells what the decode will
// hold at its peak, in bytes (its kind, bit depth, components, progressive or
// not, and the scale it is read at): one beyond the budget of all decodes is
// refused, a large one waits for room. The rest are decoded no larger than a
// box, and a stopped decode ends at its next read.

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class ImageDecoder {
  public:
    // Bounds on a decode's work (its time), told by the pixels its header
    // declares. A sequential JPEG whose first scan holds all its components
    // decodes at an eighth of each side as it reads: up to 16384 x 16384.
    static constexpr qint64 kMaxScaledPixels = qint64(16384) * 16384;
    // Any other picture is inflated or read through whole: 40 million pixels
    // are a fraction of a second of a thread.
    static constexpr qint64 kMaxWholePixels = 40'000'000;

    // The memory all decodes in flight hold at their peaks together, in
    // bytes: with the loader's memory cache (20 MiB) and a page's own
    // pictures, the program stays some 170 MiB over its level whatever the
    // service sends, within 200 MB with room for the estimate's error.
    static constexpr qint64 kBudgetBytes = qint64(128) << 20;
    // A decode that holds no more than this at its peak (what a page's
    // pictures take) runs on the ordinary lane at once; those lanes' share
    // of the budget is theirs alone, so they never wait for a large decode.
    static constexpr qint64 kOrdinaryBytes = qint64(16) << 20;
    static constexpr int kThreads = 2;
    // The rest of the budget, for larger decodes: each waits for its room off
    // any thread, then runs on a lane of its own. Larger than this: refused.
    static constexpr qint64 kLargeBytes = kBudgetBytes - kThreads * kOrdinaryBytes;
    static constexpr int kLargeThreads = 2;

    // The picture in the file at path, decoded to fit box (its shape kept,
    // never enlarged, turned as its EXIF orientation says), or a null image
    // with why set when it is refused or unreadable. A file larger than
    // maxFileBytes is refused; stopped set ends the decode at its next read.
    // A large decode waits on this thread for its room in the budget.
    static QImage decode(const QString& path, QSize box, qint64 maxFileBytes,
                         const std::atomic<bool>* stopped, QString* why);

    // The same from the decoder's lanes: done runs once on a decoder thread
    // (unless the application goes down first). A large decode waiting for
    // room holds no thread.
    using Done = std::function<void(const QImage& image, const QString& why)>;
    static void decodeLater(const QString& path, QSize box, qint64 maxFileBytes,
                            std::shared_ptr<const std::atomic<bool>> stopped, Done done);

    // Runs task on an ordinary decoder thread, after those given before. Once
    // the application object is going down, tasks are dropped and decodes
    // stop; it waits for them a second at most.
    static void run(std::function<void()> task);
};
