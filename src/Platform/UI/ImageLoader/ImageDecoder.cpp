#include "Platform/UI/ImageLoader/ImageDecoder.h"

#include "Platform/Paths/RegularFile.h"
#include "Platform/UI/ImageLoader/DecodeBudget.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QtEndian>
#include <limits>
#include <mutex>
#include <utility>

namespace {

std::atomic<bool> g_closing{false};
QMutex g_poolMutex;
QThreadPool* g_pool = nullptr;       // the ordinary lane; guarded by g_poolMutex
QThreadPool* g_largePool = nullptr;  // the large decodes' lane; guarded by g_poolMutex

DecodeBudget& largeBudget() {
    static DecodeBudget budget(ImageDecoder::kLargeBytes);
    return budget;
}

// How long the end of the application waits for a decode under way.
constexpr int kStopBoundMs = 1000;

// Ends with the application, before what the decoders use is gone: what is
// queued is dropped, what runs stops at its next read. A decode that does not
// stop in time (a read that never returns) is left to the end of the process:
// the quit never waits for it without a bound.
void stopDecoders() {
    g_closing = true;
    QList<QThreadPool*> pools;
    {
        QMutexLocker lock(&g_poolMutex);
        pools = {std::exchange(g_pool, nullptr), std::exchange(g_largePool, nullptr)};
    }
    largeBudget().dropWaiting();
    for (QThreadPool* pool : pools)
        if (pool) pool->clear();
    bool stopped = true;
    for (QThreadPool* pool : pools) {
        if (!pool) continue;
        if (pool->waitForDone(kStopBoundMs))
            delete pool;
        else
            stopped = false;
    }
    if (!stopped) qWarning("a picture decode did not stop: the program ends without it");
}

// Starts task on a lane (made at its first task); dropped once the application goes down.
void startOn(QThreadPool*& lane, int threads, std::function<void()> task) {
    QMutexLocker lock(&g_poolMutex);
    if (g_closing.load()) return;
    if (!lane) {
        lane = new QThreadPool;
        lane->setMaxThreadCount(threads);
        lane->setExpiryTimeout(-1);  // the same few threads, started once
        static std::once_flag registered;
        std::call_once(registered, [] { qAddPostRoutine(stopDecoders); });
    }
    lane->start(std::move(task));
}

// The blocks of a JPEG's header its decoder keeps in memory as they are
// (comments, EXIF and colour profiles) are kept up to this many bytes; the
// rest are left out of what it reads. A picture of a few hundred pixels may
// come padded with tens of megabytes of them.
constexpr qint64 kMaxKeptJpegBlocks = 1024 * 1024;

struct Skip {
    qint64 start;  // in the file
    qint64 length;
};

// A picture's file as its decoder reads it: reads fail once the decode is
// stopped or past maxBytes (a file may grow as it is read), and
// the blocks left out (skips) are not there.
class PictureFile : public QIODevice {
  public:
    PictureFile(const QString& path, qint64 maxBytes, const std::atomic<bool>* stopped)
        : m_path(path), m_maxBytes(maxBytes), m_stopped(stopped) {}
    bool isStopped() const { return g_closing.load() || (m_stopped && m_stopped->load()); }

    // Only a regular file is a picture: the opening neither waits (a FIFO)
    // nor follows a link out of the folder.
    bool open() {
        QString why;
        if (!RegularFile::open(m_file, m_path, &why)) {
            setErrorString(why);
            return false;
        }
        return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    QFile& file() { return m_file; }
    void leaveOut(QList<Skip> skips) {
        m_skips = std::move(skips);
        m_skipped = 0;
        for (const Skip& skip : m_skips) m_skipped += skip.length;
    }

    bool isSequential() const override { return m_file.isSequential(); }
    qint64 size() const override { return isSequential() ? 0 : m_file.size() - m_skipped; }

  protected:
    qint64 readData(char* data, qint64 max) override {
        if (isStopped()) return -1;
        qint64 real = isSequential() ? 0 : pos();          // unbuffered: where the device reads now
        qint64 next = std::numeric_limits<qint64>::max();  // the start of the next block left out
        for (const Skip& skip : m_skips) {
            if (skip.start > real) {
                next = skip.start;
                break;
            }
            real += skip.length;
        }
        if (!isSequential() && m_file.pos() != real && !m_file.seek(real)) return -1;
        const qint64 n = m_file.read(data, std::min(max, next - real));
        if (n > 0 && (m_read += n) > m_maxBytes) return -1;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QString m_path;
    QFile m_file;
    QList<Skip> m_skips;  // in the order of the file
    qint64 m_skipped = 0;
    qint64 m_maxBytes;
    qint64 m_read = 0;
    const std::atomic<bool>* m_stopped;
};

// What a JPEG's frame says of the memory its decoder takes.
struct JpegFrame {
    QList<QPair<int, int>> sampling;  // each component's horizontal and vertical factors
    // The decoder keeps every coefficient of the picture until its end: a
    // progressive frame, or a first scan of fewer components than the frame
    // (the others follow in scans of their own).
    bool keepsCoefficients = true;
    bool sequential = false;
};

// Reads a JPEG's blocks up to and with its first scan into frame. True when
// its decoder reads it as it goes, and so can decode it at an eighth of its
// sides: a sequential frame (baseline or extended) whose first scan holds
// every component of the frame at once. skips gets the blocks its decoder
// would keep beyond kMaxKeptJpegBlocks. Any other file: false.
bool readJpegHeader(PictureFile& picture, QList<Skip>* skips, JpegFrame* frameInfo) {
    QFile& file = picture.file();
    if (file.isSequential()) return false;
    auto byte = [&file]() -> int {
        char c;
        return file.getChar(&c) ? int(uchar(c)) : -1;
    };
    int frames = 0;
    QList<int> components;  // the frame's, by their identifiers
    bool whole = false;     // the first scan holds them all
    qint64 kept = 0;
    if (file.seek(0) && byte() == 0xFF && byte() == 0xD8) {
        for (;;) {
            const qint64 start = file.pos();
            if (byte() != 0xFF || picture.isStopped()) break;
            int marker = byte();
            while (marker == 0xFF) marker = byte();
            if (marker < 0 || marker == 0xD9) break;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
            const int high = byte();
            const int low = byte();
            if (high < 0 || low < 0) break;
            const int length = (high << 8) | low;
            // The frame: sequential, or progressive, lossless or arithmetic-coded.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (frames++ == 0) {
                    frameInfo->sequential = marker == 0xC0 || marker == 0xC1;
                    const QByteArray frame =
                        file.peek(std::max(0, length - 2));  // precision, height, width, components
                    const int count = frame.size() >= 6 ? uchar(frame[5]) : 0;
                    if (frame.size() >= 6 + 3 * count)
                        for (int c = 0; c < count; ++c) {
                            components << uchar(frame[6 + 3 * c]);
                            const int factors = uchar(frame[7 + 3 * c]);
                            frameInfo->sampling.append(
                                {std::max(1, factors >> 4), std::max(1, factors & 15)});
                        }
                }
            }
            if (marker == 0xDA) {  // the first scan: the components it codes, then its data
                const QByteArray scan = file.peek(std::max(0, length - 2));
                const int count = scan.isEmpty() ? 0 : uchar(scan[0]);
                QList<int> coded;
                if (scan.size() >= 1 + 2 * count)
                    for (int c = 0; c < count; ++c) coded << uchar(scan[1 + 2 * c]);
                std::sort(coded.begin(), coded.end());
                QList<int> framed = components;
                std::sort(framed.begin(), framed.end());
                whole = !framed.isEmpty() && coded == framed;
                break;
            }
            if (marker == 0xFE || marker == 0xE1 || marker == 0xE2) {
                if (kept + length > kMaxKeptJpegBlocks)
                    skips->append({start, file.pos() - start + length - 2});
                else
                    kept += length;
            }
            if (length < 2 || !file.seek(file.pos() + length - 2)) break;
        }
    }
    file.seek(0);
    frameInfo->keepsCoefficients = !(frameInfo->sequential && whole);
    return frameInfo->sequential && whole;
}

// What a PNG's header says of the memory its decoder takes.
struct PngHeader {
    int depth = 16;  // bits per sample
    int colour = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = true;
    bool alpha = true;  // an alpha channel, or a transparent colour (tRNS)
};

// The header and the chunks before the pixels; what it cannot read is taken at its costliest.
PngHeader readPngHeader(QFile& file) {
    PngHeader header;
    if (file.isSequential() || !file.seek(8)) return header;
    for (int chunk = 0; chunk < 1024; ++chunk) {
        const QByteArray head = file.read(8);
        if (head.size() < 8) break;
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4);
        if (chunk == 0) {
            const QByteArray ihdr = file.read(13);
            if (type != "IHDR" || ihdr.size() < 13) break;
            header.depth = uchar(ihdr[8]);
            header.colour = uchar(ihdr[9]);
            header.interlaced = ihdr[12] != 0;
            header.alpha = header.colour == 4 || header.colour == 6;
            if (!file.seek(file.pos() + 4)) break;  // its CRC
            continue;
        }
        if (type == "tRNS") header.alpha = true;
        if (type == "IDAT" || type == "IEND" || !file.seek(file.pos() + qint64(length) + 4)) break;
    }
    file.seek(0);
    return header;
}

// Row buffers and the decoder's own tables, beside what a picture's size makes.
constexpr qint64 kDecoderOverhead = 4 * 1024 * 1024;

// What decoding a picture of size to shown takes at its peak, in bytes: the
// decoder's working memory, what it reads the picture into, and the picture
// handed back (with a copy as its pixels are converted). As measured of the
// toolkit's readers: a sequential JPEG and an 8-bit RGB(A) PNG scale as they
// read, a picture shown whole is read into what is handed back; a progressive or multi-scan JPEG keeps its
// coefficients (two bytes each, per component at its sampling); any other picture is held whole first, a
// 16-bit PNG at eight bytes a pixel (twice over with alpha, which scaling premultiplies), a WebP with its
// file.
qint64 peakBytes(const QByteArray& format, QSize size, QSize shown, const JpegFrame& jpeg,
                 const PngHeader& png, qint64 fileBytes) {
    const qint64 width = size.width(), height = size.height();
    const qint64 pixels = width * height;
    const qint64 out = qint64(shown.width()) * shown.height() * 4;
    const bool scaled = shown != size;
    // An 8-bit RGB(A) PNG reads into the picture handed back; any other is converted to it.
    const bool readAsShown = format == "png" && png.depth == 8 && (png.colour == 2 || png.colour == 6);
    qint64 peak = kDecoderOverhead + out * (readAsShown ? 1 : 2);
    if (format == "jpeg") {
        peak += width * 4 * 16 * std::max<qint64>(1, jpeg.sampling.size());
        if (jpeg.keepsCoefficients) {
            int maxH = 1, maxV = 1;
            for (const auto& [h, v] : jpeg.sampling) {
                maxH = std::max(maxH, h);
                maxV = std::max(maxV, v);
            }
            const QList<QPair<int, int>> sampling =
                jpeg.sampling.isEmpty() ? QList<QPair<int, int>>(4, {1, 1}) : jpeg.sampling;
            for (const auto& [h, v] : sampling) {
                const qint64 blocksWide = (width * h / maxH + 7) / 8 + h;
                const qint64 blocksHigh = (height * v / maxV + 7) / 8 + v;
                peak += blocksWide * blocksHigh * 64 * 2;
            }
        }
        peak += out;  // the rows scaled into it
    } else if (format == "png") {
        if (png.depth == 16)
            peak += pixels * 8 * (png.alpha ? 2 : 1);
        else if (scaled && (png.interlaced || !readAsShown))
            peak += pixels * 4 * 2;
        else
            peak += width * 4 * 4;
    } else if (format == "webp") {
        peak += fileBytes + pixels * 4 * 2;
    } else {  // a GIF: its frame, and the screen it is drawn onto
        peak += pixels * 4 * 3;
    }
    return peak;
}
// The kind of picture the file holds, told by its first bytes, among those the
// service sends; empty for any other. Other kinds are not what their header
// says: an icon's directory names a size and holds a picture of another, and
// a drawing names other files.
QByteArray pictureFormat(QFile& file) {
    if (file.isSequential() || !file.seek(0)) return {};
    const QByteArray head = file.read(12);
    file.seek(0);
    if (head.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (head.startsWith("\x89PNG\r\n\x1A\n")) return "png";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return "gif";
    if (head.startsWith("RIFF") && head.mid(8) == "WEBP") return "webp";
    return {};
}

// Whether a decode goes on, once its header has told its size and what it
// will hold at its peak; false stops it before anything is inflated (why set).
using Admit = std::function<bool(QSize size, qint64 peak, QString* why)>;

QString refusal(QSize size, qint64 peak) {
    return QStringLiteral("refused before its decode: %1 x %2 pixels would take %3 MiB")
        .arg(size.width())
        .arg(size.height())
        .arg(peak >> 20);
}

QImage decodeAdmitted(const QString& path, QSize box, qint64 maxFileBytes, const std::atomic<bool>* stopped,
                      QString* why, const Admit& admit) {
    PictureFile file(path, maxFileBytes, stopped);
    if (!file.open()) {
        *why = file.errorString();
        return {};
    }
    if (!file.isSequential() && file.file().size() > maxFileBytes) {
        *why = QStringLiteral("a file of more than %1 bytes").arg(maxFileBytes);
        return {};
    }
    const QByteArray format = pictureFormat(file.file());
    if (format.isEmpty()) {
        *why = QStringLiteral("not a picture of a kind the service sends");
        return {};
    }
    QList<Skip> skips;
    JpegFrame jpeg;
    const bool scaled = format == "jpeg" && readJpegHeader(file, &skips, &jpeg);
    const PngHeader png = format == "png" ? readPngHeader(file.file()) : PngHeader();
    file.leaveOut(std::move(skips));
    // Read as the kind its content says, never as another the reader would guess.
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // The header alone: nothing is inflated before the picture is known to fit its bounds.
    const QSize size = reader.size();
    if (!size.isValid()) {
        *why = file.isStopped() ? QStringLiteral("stopped") : reader.errorString();
        return {};
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > (scaled ? ImageDecoder::kMaxScaledPixels : ImageDecoder::kMaxWholePixels)) {
        *why =
            QStringLiteral("refused before its decode: %1 x %2 pixels").arg(size.width()).arg(size.height());
        return {};
    }
    // The reader's size is the stored one; the box holds the picture as shown.
    const QSize stored =
        (reader.transformation() & QImageIOHandler::TransformationRotate90) ? box.transposed() : box;
    QSize shown = size;
    if (size.width() > stored.width() || size.height() > stored.height()) {
        shown = size.scaled(stored, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(shown);
    }
    if (!admit(size, peakBytes(format, size, shown, jpeg, png, file.file().size()), why)) return {};

    QImage image = reader.read();
    if (file.isStopped()) {
        *why = QStringLiteral("stopped");
        return {};
    }
    if (image.isNull()) {
        *why = reader.errorString();
        return {};
    }
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Premultiplied pixels turn into a pixmap without another pass on the main thread.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

}  // namespace

QImage ImageDecoder::decode(const QString& path, QSize box, qint64 maxFileBytes,
                            const std::atomic<bool>* stopped, QString* why) {
    qint64 held = 0;
    QImage image =
        decodeAdmitted(path, box, maxFileBytes, stopped, why, [&held](QSize size, qint64 peak, QString* why) {
            if (peak <= kOrdinaryBytes) return true;
            if (!largeBudget().acquire(peak)) {
                *why = refusal(size, peak);
                return false;
            }
            held = peak;
            return true;
        });
    if (held > 0) largeBudget().release(held);
    return image;
}

void ImageDecoder::decodeLater(const QString& path, QSize box, qint64 maxFileBytes,
                               std::shared_ptr<const std::atomic<bool>> stopped, Done done) {
    // One copy, called once, from whichever lane ends the decode.
    auto finished = std::make_shared<Done>(std::move(done));
    run([path, box, maxFileBytes, stopped, finished] {
        // An ordinary decode runs here and now; a large one is only measured.
        qint64 large = 0;
        QString why;
        QImage image = decodeAdmitted(path, box, maxFileBytes, stopped.get(), &why,
                                      [&large](QSize size, qint64 peak, QString* why) {
                                          if (peak <= kOrdinaryBytes) return true;
                                          large = peak;
                                          if (peak > kLargeBytes) *why = refusal(size, peak);
                                          return false;
                                      });
        if (large == 0 || large > kLargeBytes) return (*finished)(image, why);
        // Its turn comes when the budget has room: until then nothing runs for it.
        largeBudget().reserve(large, [=] {
            startOn(g_largePool, kLargeThreads, [=] {
                QImage image;
                QString why = QStringLiteral("stopped");
                // Its file read again: what it holds now must fit what was reserved.
                if (!(stopped && stopped->load()))
                    image = decodeAdmitted(path, box, maxFileBytes, stopped.get(), &why,
                                           [large](QSize size, qint64 peak, QString* why) {
                                               if (peak <= large) return true;
                                               *why = refusal(size, peak);
                                               return false;
                                           });
                largeBudget().release(large);
                (*finished)(image, why);
            });
        });
    });
}

void ImageDecoder::run(std::function<void()> task) {
    startOn(g_pool, kThreads, std::move(task));
}
