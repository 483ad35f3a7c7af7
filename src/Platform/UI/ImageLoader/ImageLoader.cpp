#include "Platform/UI/ImageLoader/ImageLoader.h"

#include "Platform/Dispatch/MainThread.h"
#include "Platform/Fetch/BoundedFetch.h"
#include "Platform/Fetch/FileSink.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/ImageLoader/ImageDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// Larger answers are not pictures a page shows.
constexpr qint64 kMaxDownloadBytes = 32 * 1024 * 1024;
// The downloaded pictures kept on disk, in all; past it those that go stale
// first are removed.
constexpr qint64 kMaxStoredBytes = 100 * 1024 * 1024;
// Files the loader writes and has not named yet start with this (hidden:
// never taken for kept pictures).
const QString kUnnamedPrefix = QStringLiteral(".velvo-");

QString cacheKey(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

bool isLoadable(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "file") return url.isLocalFile();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

// When a picture kept on disk goes stale, from the answer's Cache-Control or
// Expires; invalid when the answer names none. Empty: not to be kept at all.
std::optional<QDateTime> keepUntil(const BoundedFetch::Answer& answer) {
    const QByteArray control = answer.header("Cache-Control").toLower();
    if (control.contains("no-store") || control.contains("no-cache") || control.contains("private"))
        return std::nullopt;
    static const QRegularExpression maxAge(QStringLiteral("max-age\\s*=\\s*(\\d+)"));
    const QRegularExpressionMatch age = maxAge.match(QString::fromLatin1(control));
    if (age.hasMatch()) return QDateTime::currentDateTimeUtc().addSecs(age.captured(1).toLongLong());
    const QByteArray expires = answer.header("Expires");
    if (!expires.isEmpty()) {
        QDateTime date = QDateTime::fromString(QString::fromLatin1(expires), Qt::RFC2822Date);
        return date.isValid() ? date : QDateTime::currentDateTimeUtc();  // a bad date: stale at once
    }
    return QDateTime();
}

// The folder of the pictures kept on disk, ending in "/". Each is a file
// named by its address whose modification time is when it goes stale.
QString storeFolder() {
    return KXPaths::ensureDir(KXPaths::cacheDir() + "/images") + QLatin1Char('/');
}

QString storedPath(const QUrl& url) {
    return storeFolder() +
           QString::fromLatin1(
               QCryptographicHash::hash(cacheKey(url).toUtf8(), QCryptographicHash::Sha1).toHex());
}

bool isFresh(const QString& path) {
    const QFileInfo file(path);
    return file.exists() && file.lastModified() > QDateTime::currentDateTimeUtc();
}

// Gives a downloaded body its name in the folder, unless its answer says not
// to keep it. An answer that names no date stays fresh.
bool keepOnDisk(FileSink& sink, const BoundedFetch::Answer& answer, const QString& path) {
    const std::optional<QDateTime> until = keepUntil(answer);
    if (answer.status != 200 || !until) return false;
    const qint64 stale = until->isValid()
                             ? until->toSecsSinceEpoch()
                             : QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    if (!sink.moveTo(path)) return false;
    const struct timespec times[2] = {{0, UTIME_NOW}, {time_t(stale), 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0) return true;
    QFile::remove(path);
    return false;
}

// The names of kept pictures a decode is about to read (with how many decodes): never
// trimmed away under it.
QMutex g_storeMutex;
QHash<QString, int> g_reading;

void startReading(const QString& path) {
    QMutexLocker lock(&g_storeMutex);
    ++g_reading[QFileInfo(path).fileName()];
}

void endReading(const QString& path) {
    QMutexLocker lock(&g_storeMutex);
    const QString name = QFileInfo(path).fileName();
    if (--g_reading[name] <= 0) g_reading.remove(name);
}

// Keeps the folder within its bound; files of an earlier form of the cache
// (folders) and unnamed files left by an earlier run go too. Decoder thread.
void trimStore() {
    static QMutex trimming;  // one at a time; the main thread never waits for it
    QMutexLocker one(&trimming);
    QDir folder(storeFolder());
    qint64 total = 0;
    QFileInfoList kept;
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                       QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (entry.isDir()) {
            QDir(entry.filePath()).removeRecursively();
        } else if (entry.fileName().startsWith(kUnnamedPrefix)) {
            if (entry.lastModified() < hourAgo) QFile::remove(entry.filePath());
        } else {
            total += entry.size();
            kept << entry;
        }
    }
    if (total <= kMaxStoredBytes) return;
    std::sort(kept.begin(), kept.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    QMutexLocker lock(&g_storeMutex);
    for (const QFileInfo& entry : kept) {
        if (total <= kMaxStoredBytes * 3 / 4) break;
        if (!g_reading.contains(entry.fileName()) && QFile::remove(entry.filePath())) total -= entry.size();
    }
}

// The picture's key in the caches: its address, and the box it is decoded
// to fit at its screen's ratio.
QString cacheKey(const QUrl& url, QSize fit, double ratio) {
    return cacheKey(url) + QStringLiteral(" fit %1x%2@%3").arg(fit.width()).arg(fit.height()).arg(ratio);
}

// The box, in pixels, a picture shown at most at points is decoded to fit.
QSize decodeBox(QSize points, double ratio) {
    const int side = ImageLoader::kMaxDecodedSide;
    return QSize(std::clamp(int(std::ceil(points.width() * ratio)), 1, side),
                 std::clamp(int(std::ceil(points.height() * ratio)), 1, side));
}
}  // namespace

struct ImageLoader::Load {
    QString key;
    QUrl url;
    QSize fit;                    // the box it is decoded to fit, in pixels
    double ratio;                 // of the screen it is shown on
    QList<const QWidget*> views;  // views that asked; each still wants it while m_wants says so
    std::shared_ptr<BoundedFetch> fetch;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

ImageLoader& ImageLoader::sharedLoader() {
    static ImageLoader* loader = new ImageLoader;  // lives as long as the process
    return *loader;
}

ImageLoader::ImageLoader() {
    setCacheLimits(m_maxImages, m_maxBytes);
}

void ImageLoader::setCacheLimits(int maxImages, qint64 maxBytes) {
    m_maxImages = std::max(1, maxImages);
    m_maxBytes = std::max<qint64>(1, maxBytes);
    // Each image costs at least its share of the bytes, so the count limit holds too.
    m_memory.clear();
    m_memory.setMaxCost(m_maxBytes);
}

QPixmap ImageLoader::cachedImage(const QUrl& url) const {
    const QString prefix = cacheKey(url) + QStringLiteral(" fit ");
    for (const QString& key : m_memory.keys())
        if (key.startsWith(prefix)) return *m_memory.object(key);
    return QPixmap();
}

void ImageLoader::setImage(QLabel* label, const QUrl& url, const QPixmap& placeholder, Completion completed,
                           bool refreshCached, QSize shownAtMost) {
    request(label, url, placeholder, std::move(completed), refreshCached, shownAtMost);
}

void ImageLoader::setImage(QAbstractButton* button, const QUrl& url, const QPixmap& placeholder,
                           Completion completed, bool refreshCached, QSize shownAtMost) {
    request(button, url, placeholder, std::move(completed), refreshCached, shownAtMost);
}

void ImageLoader::cancel(QWidget* view) {
    drop(view, true);
}

void ImageLoader::show(QWidget* view, const QPixmap& image) {
    if (auto* label = qobject_cast<QLabel*>(view)) {
        label->setPixmap(image);
    } else if (auto* button = qobject_cast<QAbstractButton*>(view)) {
        button->setIcon(QIcon(image));
    }
}

void ImageLoader::request(QWidget* view, const QUrl& url, const QPixmap& placeholder, Completion completed,
                          bool refreshCached, QSize shownAtMost) {
    KX_ASSERT_MAIN_THREAD();
    if (!view) return;
    const double ratio = std::max(1.0, view->devicePixelRatioF());
    const QSize fit = decodeBox(shownAtMost.isEmpty() ? view->size() : shownAtMost, ratio);
    const QString key = cacheKey(url, fit, ratio);
    auto wanted = m_wants.find(view);
    if (wanted != m_wants.end() && wanted->key == key && !refreshCached) {
        // Asked again while on its way (a row reloaded): keep the download, the new caller waits.
        Completion earlier = std::exchange(wanted->completed, std::move(completed));
        if (earlier) Dispatch::onMain(view, [earlier] { earlier(QPixmap(), Result::Cancelled); });
        return;
    }
    drop(view, true);

    // Later, and only while the view (and so the page that holds it) is there.
    auto report = [view, completed](const QPixmap& image, Result result) {
        if (completed) Dispatch::onMain(view, [completed, image, result] { completed(image, result); });
    };
    if (!isLoadable(url)) {
        if (!url.isEmpty()) qWarning("image address refused: %s", qPrintable(url.toDisplayString()));
        show(view, placeholder);
        report(QPixmap(), Result::Failed);
        return;
    }
    if (const QPixmap* hit = m_memory.object(key)) {
        show(view, *hit);
        if (!refreshCached) {
            if (completed) completed(*hit, Result::Loaded);
            return;
        }
    } else {
        show(view, placeholder);
    }

    m_wants.insert(view, Want{key, std::move(completed)});
    watch(view);
    std::shared_ptr<Load> load = m_loads.value(key);
    if (!load) load = start(key, url, fit, ratio, refreshCached);
    load->views.append(view);
}

void ImageLoader::watch(QWidget* view) {
    if (m_watched.contains(view)) return;
    m_watched.insert(view);
    connect(view, &QObject::destroyed, this, [this, view] {
        m_watched.remove(view);
        drop(view, false);
    });
}

void ImageLoader::drop(QWidget* view, bool report) {
    auto it = m_wants.find(view);
    if (it == m_wants.end()) return;
    Want want = std::move(it.value());
    m_wants.erase(it);
    if (std::shared_ptr<Load> load = m_loads.value(want.key)) {
        load->views.removeAll(view);
        stopIfUnwanted(load);
    }
    if (report && want.completed) {
        Dispatch::onMain(
            view, [completed = std::move(want.completed)] { completed(QPixmap(), Result::Cancelled); });
    }
}

void ImageLoader::stopIfUnwanted(const std::shared_ptr<Load>& load) {
    if (!load->views.isEmpty()) return;
    // A decode under way stops at its next read.
    load->cancelled->store(true);
    m_loads.remove(load->key);
    if (load->fetch) load->fetch->abort();
}

std::shared_ptr<ImageLoader::Load> ImageLoader::start(const QString& key, const QUrl& url, QSize fit,
                                                      double ratio, bool refreshCached) {
    auto load = std::make_shared<Load>();
    load->key = key;
    load->url = url;
    load->fit = fit;
    load->ratio = ratio;
    m_loads.insert(load->key, load);

    if (url.isLocalFile()) {
        decode(load, url.toLocalFile(), After::Nothing);
        return load;
    }
    // A fresh copy on disk serves without the network.
    const QString path = storedPath(url);
    if (!refreshCached && isFresh(path)) {
        decode(load, path, After::Nothing);
        return load;
    }

    // The body is written to a file where it arrives, never held here.
    auto sink = std::make_shared<FileSink>(storeFolder());  // its names start with kUnnamedPrefix
    BoundedFetch::Request request;
    request.url = url;
    request.maxBytes = kMaxDownloadBytes;
    request.sink = sink;
    // Among the host's few places for pictures; one whose answer stalls
    // is given up and its place freed.
    request.picture = true;
    request.idleTimeoutMs = 10000;
    load->fetch =
        BoundedFetch::start(std::move(request), [this, load, sink, path](const BoundedFetch::Answer& answer) {
            load->fetch.reset();
            if (load->cancelled->load()) return;  // the sink removes its file
            if (answer.error != QNetworkReply::NoError) {
                qWarning("image download failed: %s: %s", qPrintable(load->url.toDisplayString()),
                         qPrintable(answer.errorString));
                finish(load, QImage());
                return;
            }
            if (keepOnDisk(*sink, answer, path)) {
                decode(load, path, After::Trim);
                return;
            }
            // Not to be kept: decoded from a file of its own, then removed.
            static std::atomic<quint64> unkept{0};
            const QString once =
                storeFolder() + kUnnamedPrefix +
                QStringLiteral("unkept-%1-%2").arg(QCoreApplication::applicationPid()).arg(++unkept);
            if (!sink->moveTo(once)) {
                qWarning("image not kept: %s: %s", qPrintable(load->url.toDisplayString()),
                         qPrintable(sink->error()));
                finish(load, QImage());
                return;
            }
            decode(load, once, After::Remove);
        });
    return load;
}

void ImageLoader::decode(const std::shared_ptr<Load>& load, const QString& path, After after) {
    startReading(path);
    ImageDecoder::run([this, load, path, after] {
        QImage image;
        QString why;
        if (!load->cancelled->load())
            image = ImageDecoder::decode(path, load->fit, kMaxDownloadBytes, load->cancelled.get(), &why);
        endReading(path);
        if (after == After::Remove) QFile::remove(path);
        if (after == After::Trim) trimStore();
        if (load->cancelled->load()) return;  // its views were told when they stopped waiting
        if (image.isNull())
            qWarning("image not loaded: %s: %s", qPrintable(load->url.toDisplayString()), qPrintable(why));
        Dispatch::onMain([this, load, image = std::move(image)] { finish(load, image); });
    });
}

void ImageLoader::finish(const std::shared_ptr<Load>& load, const QImage& image) {
    if (load->cancelled->load()) return;
    if (m_loads.value(load->key) == load) m_loads.remove(load->key);

    QPixmap pixmap;
    if (!image.isNull()) {
        pixmap = QPixmap::fromImage(image);
        // Decoded in pixels of its screen: shown at its size in points, unscaled.
        pixmap.setDevicePixelRatio(load->ratio);
        const qint64 bytes = qint64(image.sizeInBytes());
        const qint64 share = std::max<qint64>(1, m_maxBytes / m_maxImages);
        m_memory.insert(load->key, new QPixmap(pixmap), std::max(bytes, share));
    }
    const QList<const QWidget*> views = load->views;  // completions may ask for more
    for (const QWidget* view : views) {
        auto it = m_wants.find(view);
        if (it == m_wants.end() || it->key != load->key) continue;  // wants another image now
        Want want = std::move(it.value());
        m_wants.erase(it);
        if (!pixmap.isNull()) show(const_cast<QWidget*>(view), pixmap);
        if (want.completed) want.completed(pixmap, pixmap.isNull() ? Result::Failed : Result::Loaded);
    }
}

// Unnamed files stay: a download writes there now.
void ImageLoader::clearDiskCache() {
    QDir folder(storeFolder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                       QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else if (!entry.fileName().startsWith(kUnnamedPrefix))
            QFile::remove(entry.filePath());
    }
}
