#pragma once
// Remote images on labels and buttons. Decoded images stay in a memory cache
// (limited in count and in bytes), downloads in a disk cache under the
// program's cache folder. Several views asking for one address share one
// download. A view wants one address at a time: asking again for the view
// (a row view handed to another row) forgets the earlier wish, its download is
// stopped when no other view waits for it, and an answer that comes late for
// it is dropped. Files are read and images decoded on a pool thread; views are
// touched on the main thread only. Only http, https and file addresses load.
//
// A picture is decoded no larger than it is shown: a view that gives the
// largest size it shows its picture at gets one that fits it (its shape kept,
// never enlarged), and no picture is decoded beyond kMaxDecodedSide on a side,
// whatever size its file says.
//
// The completion runs once per request on the main thread: Loaded with the
// image, Failed (the placeholder stays) or Cancelled (the view asked for
// something else meanwhile). The view is its context: it does not run for a
// view destroyed before the end, so a completion may use the page that holds
// the view.

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QNetworkAccessManager;
class QNetworkDiskCache;

class ImageLoader : public QObject {
    Q_OBJECT
  public:
    enum class Result { Loaded, Failed, Cancelled };
    using Completion = std::function<void(const QPixmap& image, ImageLoader::Result result)>;

    static ImageLoader& sharedLoader();

    // At most maxImages images and maxBytes of decoded pixels in memory.
    void setCacheLimits(int maxImages, qint64 maxBytes);
    int maxCachedImages() const { return m_maxImages; }
    qint64 maxCachedBytes() const { return m_maxBytes; }

    static constexpr int kMaxDecodedSide = 4096;

    // Shows the placeholder (nothing when it is null) until the image is there.
    // refreshCached shows a cached copy at once and asks the server again.
    // shownAtMost: the largest size, in points, the view shows the picture at
    // (empty: its own size).
    void setImage(QLabel* label, const QUrl& url, const QPixmap& placeholder = QPixmap(),
                  Completion completed = {}, bool refreshCached = false, QSize shownAtMost = QSize());
    void setImage(QAbstractButton* button, const QUrl& url, const QPixmap& placeholder = QPixmap(),
                  Completion completed = {}, bool refreshCached = false, QSize shownAtMost = QSize());
    // Forgets what the view waits for (its completion reports Cancelled).
    void cancel(QWidget* view);

    // The image in the memory cache (as decoded for views that gave no size), or a null pixmap.
    QPixmap cachedImage(const QUrl& url) const;
    void clearMemoryCache() { m_memory.clear(); }
    // Empties the disk cache of downloaded images.
    void clearDiskCache();
    // Downloads and file reads running now.
    int loadsInFlight() const { return int(m_loads.size()); }

  private:
    struct Load;
    struct Want {
        QString key;
        Completion completed;
    };

    ImageLoader();
    void request(QWidget* view, const QUrl& url, const QPixmap& placeholder, Completion completed,
                 bool refreshCached, QSize shownAtMost);
    void drop(QWidget* view, bool report);
    void watch(QWidget* view);
    std::shared_ptr<Load> start(const QString& key, const QUrl& url, QSize fit, bool refreshCached);
    void decode(const std::shared_ptr<Load>& load, QByteArray data);
    void finish(const std::shared_ptr<Load>& load, const QImage& image);
    void stopIfUnwanted(const std::shared_ptr<Load>& load);
    QNetworkAccessManager* network();
    static void show(QWidget* view, const QPixmap& image);

    QCache<QString, QPixmap> m_memory;
    int m_maxImages = 100;
    qint64 m_maxBytes = 20 * 1024 * 1024;
    QHash<QString, std::shared_ptr<Load>> m_loads;
    QHash<const QWidget*, Want> m_wants;
    QSet<const QWidget*> m_watched;
    QNetworkAccessManager* m_network = nullptr;
};
