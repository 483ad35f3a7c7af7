#pragma once
// Remote images on labels and buttons. Decoded images stay in a memory cache
// (limited in count and in bytes), downloads in files under the program's
// cache folder (only while that folder is a real one of its own; the loader
// removes nothing there it did not write). Several views asking for one
// address at one size share one download. A view wants one address at a
// time: asking again for the view (a row view handed to another row) forgets
// the earlier wish, its download is stopped when no other view waits for it,
// and an answer that comes late for it is dropped. Views are touched on the
// main thread only. Only http and https addresses load: the service's texts
// never name a local file.
//
// A download's body goes to its file as it arrives, on the network thread,
// and the picture is decoded from the file: no answer's bytes are held in
// memory, however many arrive at once and however late the main thread runs.
// Pictures are decoded on the decoder's own few threads (ImageDecoder), which
// holds them all to one budget of memory: a large decode waits for room
// without holding back the ordinary ones, and one that alone would exceed it
// is refused; a view that asks for something else stops its decode at the
// next read.
//
// A picture is decoded to the size it is shown at, once: a view gives the
// largest size, in points, it shows its picture at (or none: its own size
// when asked), and gets a picture that fits it in pixels of its screen (its
// shape kept, never enlarged), its device pixel ratio set so that it is shown
// at that size unscaled. No picture is decoded beyond kMaxDecodedSide pixels
// on a side, whatever size is asked for.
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
    // shownAtMost: the largest size, in points, the view shows the picture at;
    // empty: the view's own size now (a view laid out later, or one that shows
    // its picture larger than itself, gives the size).
    void setImage(QLabel* label, const QUrl& url, const QPixmap& placeholder = QPixmap(),
                  Completion completed = {}, bool refreshCached = false, QSize shownAtMost = QSize());
    void setImage(QAbstractButton* button, const QUrl& url, const QPixmap& placeholder = QPixmap(),
                  Completion completed = {}, bool refreshCached = false, QSize shownAtMost = QSize());
    // Forgets what the view waits for (its completion reports Cancelled).
    void cancel(QWidget* view);

    // An image of that address in the memory cache (at any size it was decoded to), or a null pixmap.
    QPixmap cachedImage(const QUrl& url) const;
    void clearMemoryCache() { m_memory.clear(); }
    // Removes the downloaded pictures kept on disk.
    void clearDiskCache();
    // Downloads and file reads running now.
    int loadsInFlight() const { return int(m_loads.size()); }

  private:
    struct Load;
    class HeldName;
    struct Want {
        QString key;
        Completion completed;
    };

    ImageLoader();
    void request(QWidget* view, const QUrl& url, const QPixmap& placeholder, Completion completed,
                 bool refreshCached, QSize shownAtMost);
    void drop(QWidget* view, bool report);
    void watch(QWidget* view);
    std::shared_ptr<Load> start(const QString& key, const QUrl& url, QSize fit, double ratio,
                                bool refreshCached);
    void download(const std::shared_ptr<Load>& load, const QString& store);
    enum class After { Nothing, Remove, Trim };  // what becomes of the file once decoded
    // held keeps a kept picture's file from the trim until the decode ends.
    void decode(const std::shared_ptr<Load>& load, const QString& path, After after,
                std::shared_ptr<HeldName> held);
    void finish(const std::shared_ptr<Load>& load, const QImage& image);
    void stopIfUnwanted(const std::shared_ptr<Load>& load);
    static void show(QWidget* view, const QPixmap& image);

    QCache<QString, QPixmap> m_memory;
    int m_maxImages = 100;
    qint64 m_maxBytes = 20 * 1024 * 1024;
    QHash<QString, std::shared_ptr<Load>> m_loads;
    QHash<const QWidget*, Want> m_wants;
    QSet<const QWidget*> m_watched;
};
