#include "Platform/UI/ImageLoader/ImageDecoder.h"

#include "Platform/Paths/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <limits>
#include <mutex>
#include <utility>

namespace {

std::atomic<bool> g_closing{false};
QMutex g_poolMutex;
QThreadPool* g_pool = nullptr;  // guarded by g_poolMutex
// Held by the decode of a picture inflated whole beyond kLargePixels.
std::mutex g_largeDecode;

// How long the end of the application waits for a decode under way.
constexpr int kStopBoundMs = 1000;

// Ends with the application, before what the decoders use is gone: what is
// queued is dropped, what runs stops at its next read. A decode that does not
// stop in time (a read that never returns) is left to the end of the process:
// the quit never waits for it without a bound.
void stopDecoders() {
    g_closing = true;
    QThreadPool* pool = nullptr;
    {
        QMutexLocker lock(&g_poolMutex);
        pool = std::exchange(g_pool, nullptr);
    }
    if (!pool) return;
    pool->clear();
    if (pool->waitForDone(kStopBoundMs))
        delete pool;
    else
        qWarning("a picture decode did not stop: the program ends without it");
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

// Reads a JPEG's blocks up to and with its first scan: true when its decoder
// reads it as it goes, and so can decode it at an eighth of its sides. That is
// a sequential frame (baseline or extended) whose first scan holds every
// component of the frame at once: a progressive frame, or a first scan of
// fewer components (the others follow in scans of their own), makes the
// decoder keep every coefficient of the whole picture until its end. skips
// gets the blocks its decoder would keep beyond kMaxKeptJpegBlocks. Any other
// file: false.
bool readJpegHeader(PictureFile& picture, QList<Skip>* skips) {
    QFile& file = picture.file();
    if (file.isSequential()) return false;
    auto byte = [&file]() -> int {
        char c;
        return file.getChar(&c) ? int(uchar(c)) : -1;
    };
    bool sequential = false;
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
                    sequential = marker == 0xC0 || marker == 0xC1;
                    const QByteArray frame =
                        file.peek(std::max(0, length - 2));  // precision, height, width, components
                    const int count = frame.size() >= 6 ? uchar(frame[5]) : 0;
                    if (frame.size() >= 6 + 3 * count)
                        for (int c = 0; c < count; ++c) components << uchar(frame[6 + 3 * c]);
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
    return sequential && whole;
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

}  // namespace

QImage ImageDecoder::decode(const QString& path, QSize box, qint64 maxFileBytes,
                            const std::atomic<bool>* stopped, QString* why) {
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
    const bool scaled = format == "jpeg" && readJpegHeader(file, &skips);
    file.leaveOut(std::move(skips));
    // Read as the kind its content says, never as another the reader would guess.
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // The header alone: nothing is inflated before the picture is known to fit its bound.
    const QSize size = reader.size();
    if (!size.isValid()) {
        *why = file.isStopped() ? QStringLiteral("stopped") : reader.errorString();
        return {};
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > (scaled ? kMaxScaledPixels : kMaxWholePixels)) {
        *why =
            QStringLiteral("refused before its decode: %1 x %2 pixels").arg(size.width()).arg(size.height());
        return {};
    }
    // The reader's size is the stored one; the box holds the picture as shown.
    const QSize stored =
        (reader.transformation() & QImageIOHandler::TransformationRotate90) ? box.transposed() : box;
    if (size.width() > stored.width() || size.height() > stored.height())
        reader.setScaledSize(size.scaled(stored, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));

    std::unique_lock<std::mutex> large(g_largeDecode, std::defer_lock);
    if (!scaled && pixels > kLargePixels) large.lock();
    QImage image = reader.read();
    if (large.owns_lock()) large.unlock();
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

void ImageDecoder::run(std::function<void()> task) {
    QMutexLocker lock(&g_poolMutex);
    if (g_closing.load()) return;
    if (!g_pool) {
        g_pool = new QThreadPool;
        g_pool->setMaxThreadCount(kThreads);
        g_pool->setExpiryTimeout(-1);  // the same few threads, started once
        qAddPostRoutine(stopDecoders);
    }
    g_pool->start(std::move(task));
}
