#include "Platform/UI/ImageLoader/ImageLoader.h"

#include "Platform/Dispatch/MainThread.h"
#include "Platform/Paths/KXPaths.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <atomic>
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

QImage decodeImage(QByteArray data) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return image;
    // Premultiplied pixels turn into a pixmap without another pass on the main thread.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}
}  // namespace

struct ImageLoader::Load {
    QString key;
    QUrl url;
    QList<const QWidget*> views;  // views that asked; each still wants it while m_wants says so
    QPointer<QNetworkReply> reply;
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
                           bool refreshCached) {
    request(label, url, placeholder, std::move(completed), refreshCached);
}

void ImageLoader::setImage(QAbstractButton* button, const QUrl& url, const QPixmap& placeholder,
                           Completion completed, bool refreshCached) {
    request(button, url, placeholder, std::move(completed), refreshCached);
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
                          bool refreshCached) {
    KX_ASSERT_MAIN_THREAD();
    if (!view) return;
    const QString key = cacheKey(url);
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
    if (!load) load = start(url, refreshCached);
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
    if (load->reply) load->reply->abort();
}

std::shared_ptr<ImageLoader::Load> ImageLoader::start(const QUrl& url, bool refreshCached) {
    auto load = std::make_shared<Load>();
    load->key = cacheKey(url);
    load->url = url;
    m_loads.insert(load->key, load);

    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        Dispatch::async(Dispatch::Priority::Default, [this, load, path] {
            if (load->cancelled->load()) return;
            QFile file(path);
            QImage image;
            if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxDownloadBytes)
                image = decodeImage(file.readAll());
            Dispatch::onMain([this, load, image] { finish(load, image); });
        });
        return load;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         refreshCached ? QNetworkRequest::PreferNetwork : QNetworkRequest::PreferCache);
    QNetworkReply* reply = network()->get(request);
    load->reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxDownloadBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, load, reply] {
        reply->deleteLater();
        if (load->cancelled->load()) return;
        if (reply->error() != QNetworkReply::NoError) {
            qWarning("image download failed: %s: %s", qPrintable(load->url.toDisplayString()),
                     qPrintable(reply->errorString()));
            finish(load, QImage());
            return;
        }
        decode(load, reply->readAll());
    });
    return load;
}

void ImageLoader::decode(const std::shared_ptr<Load>& load, QByteArray data) {
    Dispatch::async(Dispatch::Priority::Default, [this, load, data = std::move(data)] {
        if (load->cancelled->load()) return;
        QImage image = decodeImage(data);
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
