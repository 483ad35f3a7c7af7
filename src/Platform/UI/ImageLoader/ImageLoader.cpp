#include "Platform/UI/ImageLoader/ImageLoader.h"

#include "Platform/Dispatch/MainThread.h"
#include "Platform/Fetch/BoundedFetch.h"
#include "Platform/Paths/KXPaths.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// Larger answers are not pictures a page shows.
constexpr qint64 kMaxDownloadBytes = 32 * 1024 * 1024;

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

QNetworkDiskCache* diskOf(QNetworkAccessManager* network) {
    return static_cast<QNetworkDiskCache*>(network->cache());
}

// Keeps a downloaded picture on disk unless its answer says otherwise.
void keepOnDisk(QNetworkDiskCache* disk, const BoundedFetch::Answer& answer) {
    const std::optional<QDateTime> until = keepUntil(answer);
    if (answer.status != 200 || !until) return;
    QNetworkCacheMetaData meta;
    meta.setUrl(answer.url);
    meta.setRawHeaders(answer.headers);
    meta.setExpirationDate(*until);
    meta.setSaveToDisk(true);
    QIODevice* file = disk->prepare(meta);
    if (!file) return;
    if (file->write(answer.body) == answer.body.size())
        disk->insert(file);
    else
        disk->remove(answer.url);
}

// The picture's key in the caches: its address, and the size it is decoded
// to fit when a view gave one.
QString cacheKey(const QUrl& url, QSize fit) {
    QString key = cacheKey(url);
    if (fit.isValid()) key += QStringLiteral(" fit %1x%2").arg(fit.width()).arg(fit.height());
    return key;
}

// The box, in pixels, a picture shown at most at shownAtMost points in view is decoded to fit.
QSize decodeBox(const QWidget* view, QSize shownAtMost) {
    const int side = ImageLoader::kMaxDecodedSide;
    if (shownAtMost.isEmpty()) return QSize(side, side);
    const double ratio = std::max(1.0, view->devicePixelRatioF());
    return QSize(std::clamp(int(std::ceil(shownAtMost.width() * ratio)), 1, side),
                 std::clamp(int(std::ceil(shownAtMost.height() * ratio)), 1, side));
}

// The picture decoded to fit box (its shape kept, never enlarged): formats
// that can decode at a smaller size do, so a huge picture is never held whole.
QImage decodeImage(QByteArray data, QSize box) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
        // The reader's size is the stored one; the box holds the picture as shown.
        const QSize stored =
            (reader.transformation() & QImageIOHandler::TransformationRotate90) ? box.transposed() : box;
        if (size.width() > stored.width() || size.height() > stored.height()) {
            size = size.scaled(stored, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            reader.setScaledSize(size);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Premultiplied pixels turn into a pixmap without another pass on the main thread.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}
}  // namespace

struct ImageLoader::Load {
    QString key;
    QUrl url;
    QSize fit;                    // the box it is decoded to fit, in pixels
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
    const QPixmap* hit = m_memory.object(cacheKey(url));
    return hit ? *hit : QPixmap();
}

// The manager keeps the disk cache only: pictures come through BoundedFetch,
// which holds them to their bound where their bytes arrive.
QNetworkAccessManager* ImageLoader::network() {
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        auto* disk = new QNetworkDiskCache(m_network);
        disk->setCacheDirectory(KXPaths::ensureDir(KXPaths::cacheDir() + "/images"));
        m_network->setCache(disk);
    }
    return m_network;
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
    // Views that gave no size share the picture under its address alone.
    const QSize fit = decodeBox(view, shownAtMost);
    const QString key = shownAtMost.isEmpty() ? cacheKey(url) : cacheKey(url, fit);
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
    if (!load) load = start(key, url, fit, refreshCached);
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
    load->cancelled->store(true);
    m_loads.remove(load->key);
    if (load->fetch) load->fetch->abort();
}

std::shared_ptr<ImageLoader::Load> ImageLoader::start(const QString& key, const QUrl& url, QSize fit,
                                                      bool refreshCached) {
    auto load = std::make_shared<Load>();
    load->key = key;
    load->url = url;
    load->fit = fit;
    m_loads.insert(load->key, load);

    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        Dispatch::async(Dispatch::Priority::Default, [this, load, path] {
            if (load->cancelled->load()) return;
            QFile file(path);
            QImage image;
            if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxDownloadBytes)
                image = decodeImage(file.readAll(), load->fit);
            Dispatch::onMain([this, load, image] { finish(load, image); });
        });
        return load;
    }

    if (!refreshCached) {
        // A fresh copy on disk serves without the network.
        const QNetworkCacheMetaData kept = diskOf(network())->metaData(url);
        const QDateTime until = kept.expirationDate();
        if (kept.isValid() && (!until.isValid() || until > QDateTime::currentDateTimeUtc())) {
            std::unique_ptr<QIODevice> file(diskOf(network())->data(url));
            if (file && file->size() <= kMaxDownloadBytes) {
                decode(load, file->readAll());
                return load;
            }
        }
    }

    BoundedFetch::Request request;
    request.url = url;
    request.maxBytes = kMaxDownloadBytes;
    load->fetch = BoundedFetch::start(std::move(request), [this, load](const BoundedFetch::Answer& answer) {
        load->fetch.reset();
        if (load->cancelled->load()) return;
        if (answer.error != QNetworkReply::NoError) {
            qWarning("image download failed: %s: %s", qPrintable(load->url.toDisplayString()),
                     qPrintable(answer.errorString));
            finish(load, QImage());
            return;
        }
        keepOnDisk(diskOf(network()), answer);
        decode(load, answer.body);
    });
    return load;
}

void ImageLoader::decode(const std::shared_ptr<Load>& load, QByteArray data) {
    Dispatch::async(Dispatch::Priority::Default, [this, load, data = std::move(data)] {
        if (load->cancelled->load()) return;
        QImage image = decodeImage(data, load->fit);
        Dispatch::onMain([this, load, image = std::move(image)] { finish(load, image); });
    });
}

void ImageLoader::finish(const std::shared_ptr<Load>& load, const QImage& image) {
    if (load->cancelled->load()) return;
    if (m_loads.value(load->key) == load) m_loads.remove(load->key);

    QPixmap pixmap;
    if (!image.isNull()) {
        pixmap = QPixmap::fromImage(image);
        const qint64 bytes = qint64(image.sizeInBytes());
        const qint64 share = std::max<qint64>(1, m_maxBytes / m_maxImages);
        m_memory.insert(load->key, new QPixmap(pixmap), std::max(bytes, share));
    } else {
        qWarning("image not loaded: %s", qPrintable(load->url.toDisplayString()));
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

void ImageLoader::clearDiskCache() {
    if (QAbstractNetworkCache* cache = network()->cache()) cache->clear();
}
