#include "Platform/UI/ImageLoader/ImageLoader.h"

#include "Platform/Dispatch/MainThread.h"
#include "Platform/Fetch/BoundedFetch.h"
#include "Platform/Fetch/FileSink.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/UI/ImageLoader/ImageDecoder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
#include <cerrno>
#include <cmath>
#include <csignal>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace {
// Larger answers are not pictures a page shows.
constexpr qint64 kMaxDownloadBytes = 32 * 1024 * 1024;
// A picture's answer brings at least this much in every window of this long
// (a page's pictures are tens of kilobytes), or it is given up: one sent a
// byte at a time never holds a place of its host for long.
constexpr int kRateWindowMs = 10000;
constexpr qint64 kMinBytesPerWindow = 4096;
// The downloaded pictures kept on disk, in all; past it those that go stale
// first are removed.
constexpr qint64 kMaxStoredBytes = 100 * 1024 * 1024;
// The names the store writes, and the only ones it ever removes: a kept
// picture is named by the SHA-1 of its address in hex; a file not named yet
// starts with kUnnamedPrefix and the id of the process writing it (hidden:
// never taken for a kept picture), so that a run tells its own from those a
// run that ended left behind.
const QString kUnnamedPrefix = QStringLiteral(".velvo-");
// Unnamed files of a process that still runs (the id may have been given to
// another process since) or of no known process go once this old.
constexpr time_t kUnnamedLifeSecs = 3600;

QString cacheKey(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

// Addresses the service names: a picture loads from the network only, never
// from a local file or device.
bool isLoadable(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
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

QString unnamedPrefixOfThisRun() {
    return kUnnamedPrefix + QString::number(::getpid()) + QLatin1Char('-');
}

// Set once a write in the store failed: nothing is kept on disk for the rest of the run.
std::atomic<bool> g_storeAside{false};

void stepAside(const QString& store, const QString& why) {
    if (!g_storeAside.exchange(true))
        qWarning("pictures not kept on disk: %s cannot be written: %s", qPrintable(store), qPrintable(why));
}

// The store's folder, in the program's cache folder.
constexpr char kStoreName[] = "images";

bool isOwnFolder(const struct stat& folder) {
    return S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid();
}

// A folder of this user's, never a link or another's.
bool isOwnFolder(const QByteArray& path) {
    struct stat folder {};
    return ::lstat(path.constData(), &folder) == 0 && isOwnFolder(folder);
}

// name in the folder at (or a path, at AT_FDCWD) opened, when it is a folder
// of this user's as opened (never through a link); -1 otherwise.
int openOwnFolder(int at, const QByteArray& name) {
    const int fd = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat folder {};
    if (fd >= 0 && ::fstat(fd, &folder) == 0 && isOwnFolder(folder)) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A file the store may have written: a regular file of this user's with no
// other name (a hard link to a user's file, whatever its name, is not).
bool isOwnFile(const struct stat& file) {
    return S_ISREG(file.st_mode) && file.st_nlink == 1 && file.st_uid == ::geteuid();
}

// The folder of the pictures kept on disk, ending in "/": a real folder of
// this user's, made by the program, in the program's cache folder, itself a
// real folder of this user's. Whatever else has either name (a link to
// another folder, a file) is left as it is and nothing is kept on disk: empty.
QString storeFolder() {
    if (g_storeAside.load()) return QString();
    const QString cache = KXPaths::cacheDir();
    const QString path = cache + QLatin1Char('/') + QLatin1String(kStoreName);
    const QByteArray nativeCache = QFile::encodeName(cache);
    const QByteArray native = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(cache).path());
    // Each fails when the name is taken: what has it is looked at below.
    ::mkdir(nativeCache.constData(), 0700);
    if (isOwnFolder(nativeCache)) ::mkdir(native.constData(), 0700);
    if (isOwnFolder(nativeCache) && isOwnFolder(native)) return path + QLatin1Char('/');
    static std::once_flag told;
    std::call_once(told, [&] {
        qWarning("pictures not kept on disk: %s is not a folder of this user's",
                 (isOwnFolder(nativeCache) ? native : nativeCache).constData());
    });
    return QString();
}

// Where a download's body is written as it arrives: the store's folder, or
// the temporary folder when there is none.
QString bodyFolder(const QString& store) {
    return store.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : store;
}

QString storedPath(const QString& store, const QUrl& url) {
    return store + QString::fromLatin1(
                       QCryptographicHash::hash(cacheKey(url).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// A kept picture that has not gone stale: a file the store may have written
// (never a link, a second name of another file, a pipe or a folder).
bool isFresh(const QString& path) {
    struct stat file {};
    return ::lstat(QFile::encodeName(path).constData(), &file) == 0 && isOwnFile(file) &&
           file.st_mtime > ::time(nullptr);
}

// Gives a downloaded body its name in the folder, unless its answer says not
// to keep it or something the store did not write has the name. An answer
// that names no date stays fresh.
bool keepOnDisk(FileSink& sink, const BoundedFetch::Answer& answer, const QString& path) {
    const std::optional<QDateTime> until = keepUntil(answer);
    if (answer.status != 200 || !until) return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat there {};
    if (::lstat(native.constData(), &there) == 0 && !isOwnFile(there)) return false;
    const qint64 stale = until->isValid()
                             ? until->toSecsSinceEpoch()
                             : QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    if (!sink.moveTo(path)) return false;
    const struct timespec times[2] = {{0, UTIME_NOW}, {time_t(stale), 0}};
    if (::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW) == 0) return true;
    ::unlink(native.constData());
    return false;
}

// The names of kept pictures a load is about to read (with how many loads),
// from before a download gets its name (or a kept copy is looked at) to the
// end of its decode: never trimmed away under it.
QMutex g_storeMutex;
QHash<QString, int> g_reading;

// Who wrote a file of the folder, told by its name alone.
enum class Writer {
    Other,       // not the store: never removed
    Kept,        // a kept picture
    ThisRun,     // unnamed, of this process: a download writes there now
    EndedRun,    // unnamed, of a process that no longer runs
    UnknownRun,  // unnamed, of a process that runs or of no process named
};

Writer writerOf(const QByteArray& name) {
    if (name.size() == 40 && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        return Writer::Kept;
    const QByteArray prefix = kUnnamedPrefix.toLatin1();
    if (!name.startsWith(prefix)) return Writer::Other;
    const QByteArray rest = name.mid(prefix.size());
    auto isUnnamed = [](const QByteArray& kind) {
        return kind.startsWith("download-") || kind.startsWith("unkept-");
    };
    if (isUnnamed(rest)) return Writer::UnknownRun;  // an earlier form, with no process named
    const qsizetype dash = rest.indexOf('-');
    bool isNumber = false;
    const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&isNumber) : 0;
    if (!isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || !isUnnamed(rest.mid(dash + 1)))
        return Writer::Other;
    if (pid == ::getpid()) return Writer::ThisRun;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH ? Writer::EndedRun : Writer::UnknownRun;
}

// The store's folder opened from the program's cache folder, each checked
// as it is opened: one swapped for a link after storeFolder() looked is not
// walked. -1 when either is not a folder of this user's.
int openStore() {
    const int cache = openOwnFolder(AT_FDCWD, QFile::encodeName(KXPaths::cacheDir()));
    if (cache < 0) return -1;
    const int store = openOwnFolder(cache, kStoreName);
    ::close(cache);
    return store;
}

// The temporary folder, as Qt gives it (links resolved): another's folder,
// /tmp, as often as not.
int openTemporaryFolder() {
    return ::open(QFile::encodeName(QDir::tempPath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A folder opened for a walk (fd, owned; none when negative): the files in it
// the store may have written (isOwnFile), looked at where they are, and their
// removal by name from the folder opened (a folder never goes).
class StoreWalk {
  public:
    struct File {
        QByteArray name;
        qint64 size;
        time_t modified;
    };
    explicit StoreWalk(int fd) : m_fd(fd) {
        if (m_fd < 0) return;
        const int listed = ::dup(m_fd);
        DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!listing) {
            if (listed >= 0) ::close(listed);
            return;
        }
        while (const dirent* entry = ::readdir(listing)) {
            struct stat file {};
            if (::fstatat(m_fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 || !isOwnFile(file)) continue;
            m_files.append(File{QByteArray(entry->d_name), qint64(file.st_size), file.st_mtime});
        }
        ::closedir(listing);
    }
    ~StoreWalk() {
        if (m_fd >= 0) ::close(m_fd);
    }
    StoreWalk(const StoreWalk&) = delete;
    StoreWalk& operator=(const StoreWalk&) = delete;

    const QList<File>& files() const { return m_files; }
    bool remove(const QByteArray& name) const {
        return m_fd >= 0 && ::unlinkat(m_fd, name.constData(), 0) == 0;
    }

  private:
    int m_fd = -1;
    QList<File> m_files;
};

// Keeps the folder within its bound and removes what ended runs left
// unnamed. Only files the store wrote go. Decoder thread.
void trimStore() {
    static QMutex trimming;  // one at a time; the main thread never waits for it
    QMutexLocker one(&trimming);
    const time_t longAgo = ::time(nullptr) - kUnnamedLifeSecs;
    // Bodies go to the temporary folder while there is no store: what ended
    // runs left there unnamed goes too (a kept picture's name means nothing there).
    const StoreWalk temporary(openTemporaryFolder());
    for (const StoreWalk::File& file : temporary.files()) {
        const Writer writer = writerOf(file.name);
        if (writer == Writer::EndedRun || (writer == Writer::UnknownRun && file.modified < longAgo))
            temporary.remove(file.name);
    }
    const StoreWalk walk(openStore());
    qint64 total = 0;
    QList<StoreWalk::File> kept;
    for (const StoreWalk::File& file : walk.files()) {
        switch (writerOf(file.name)) {
            case Writer::Kept:
                total += file.size;
                kept << file;
                break;
            case Writer::EndedRun:
                walk.remove(file.name);
                break;
            case Writer::UnknownRun:
                if (file.modified < longAgo) walk.remove(file.name);
                break;
            case Writer::ThisRun:
            case Writer::Other:
                break;
        }
    }
    if (total <= kMaxStoredBytes) return;
    std::sort(kept.begin(), kept.end(),
              [](const StoreWalk::File& a, const StoreWalk::File& b) { return a.modified < b.modified; });
    // The lock is taken for each file: a load naming a picture waits for one
    // removal at most, never for the whole trim.
    for (const StoreWalk::File& file : kept) {
        if (total <= kMaxStoredBytes * 3 / 4) break;
        QMutexLocker lock(&g_storeMutex);
        if (!g_reading.contains(QString::fromLatin1(file.name)) && walk.remove(file.name)) total -= file.size;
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

class ImageLoader::HeldName {
  public:
    explicit HeldName(const QString& path) : m_name(QFileInfo(path).fileName()) {
        QMutexLocker lock(&g_storeMutex);
        ++g_reading[m_name];
    }
    ~HeldName() {
        QMutexLocker lock(&g_storeMutex);
        if (--g_reading[m_name] <= 0) g_reading.remove(m_name);
    }
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;

  private:
    QString m_name;
};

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

    // What ended runs left unnamed goes at the first load.
    static std::once_flag tidied;
    std::call_once(tidied, [] { ImageDecoder::run(trimStore); });

    // Empty when nothing is kept on disk.
    const QString store = storeFolder();
    const QString path = store.isEmpty() ? QString() : storedPath(store, url);
    // A fresh copy on disk serves without the network.
    if (!path.isEmpty() && !refreshCached) {
        auto held = std::make_shared<HeldName>(path);  // from before it is looked at: never trimmed meanwhile
        if (isFresh(path)) {
            decode(load, path, After::Nothing, std::move(held));
            return load;
        }
    }

    download(load, store);
    return load;
}

// store: the store's folder, or empty when nothing is kept on disk.
void ImageLoader::download(const std::shared_ptr<Load>& load, const QString& store) {
    const QString path = store.isEmpty() ? QString() : storedPath(store, load->url);
    const QString folder = bodyFolder(store);
    // The body is written to a file where it arrives, never held here.
    auto sink = std::make_shared<FileSink>(folder, unnamedPrefixOfThisRun() + "download-");
    BoundedFetch::Request request;
    request.url = load->url;
    request.maxBytes = kMaxDownloadBytes;
    request.sink = sink;
    // Among the host's few places for pictures; one whose answer stalls or
    // trickles is given up and its place freed.
    request.picture = true;
    request.idleTimeoutMs = 10000;
    request.rateWindowMs = kRateWindowMs;
    request.minBytes = kMinBytesPerWindow;
    load->fetch = BoundedFetch::start(
        std::move(request), [this, load, sink, path, folder, store](const BoundedFetch::Answer& answer) {
            load->fetch.reset();
            if (load->cancelled->load()) return;  // the sink removes its file
            // A store that cannot be written (read-only, or its disk full) steps
            // aside for the rest of the run: the picture comes again, kept nowhere.
            if (answer.sinkFailed && !store.isEmpty()) {
                stepAside(store, sink->error());
                download(load, QString());
                return;
            }
            if (answer.error != QNetworkReply::NoError) {
                qWarning("image download failed: %s: %s", qPrintable(load->url.toDisplayString()),
                         qPrintable(answer.errorString));
                finish(load, QImage());
                return;
            }
            // Closing and naming a large body can wait for the disk, and its
            // name for a trim under way: done beside the main thread, and
            // apart from the decoders, which may all be busy.
            Dispatch::async(Dispatch::Priority::Default, [this, load, sink, path, folder, answer] {
                if (load->cancelled->load()) return;  // the sink removes its file
                if (!path.isEmpty()) {
                    // Held from before it has its name to its decode's end.
                    auto held = std::make_shared<HeldName>(path);
                    if (keepOnDisk(*sink, answer, path)) {
                        decode(load, path, After::Trim, std::move(held));
                        return;
                    }
                }
                // Not to be kept: decoded from a file of its own beside where it was written, then removed.
                static std::atomic<quint64> unkept{0};
                const QString once =
                    folder + unnamedPrefixOfThisRun() + QStringLiteral("unkept-%1").arg(++unkept);
                if (!sink->moveTo(once)) {
                    qWarning("image not kept: %s: %s", qPrintable(load->url.toDisplayString()),
                             qPrintable(sink->error()));
                    Dispatch::onMain([this, load] { finish(load, QImage()); });
                    return;
                }
                decode(load, once, After::Remove, nullptr);
            });
        });
}

void ImageLoader::decode(const std::shared_ptr<Load>& load, const QString& path, After after,
                         std::shared_ptr<HeldName> held) {
    ImageDecoder::Done done = [this, load, path, after, held = std::move(held)](const QImage& decoded,
                                                                                const QString& why) mutable {
        held.reset();
        if (after == After::Remove) ::unlink(QFile::encodeName(path).constData());
        if (after == After::Trim) trimStore();
        if (load->cancelled->load()) return;  // its views were told when they stopped waiting
        if (decoded.isNull())
            qWarning("image not loaded: %s: %s", qPrintable(load->url.toDisplayString()), qPrintable(why));
        Dispatch::onMain([this, load, image = decoded] { finish(load, image); });
    };
    ImageDecoder::decodeLater(path, load->fit, kMaxDownloadBytes, load->cancelled, std::move(done));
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

// Kept pictures only: unnamed files stay (a download writes there now), and
// what the store did not write is never touched.
void ImageLoader::clearDiskCache() {
    const StoreWalk walk(openStore());
    for (const StoreWalk::File& file : walk.files())
        if (writerOf(file.name) == Writer::Kept) walk.remove(file.name);
}
