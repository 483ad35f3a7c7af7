/*
 * Walks the font folders, asks the font services what they offer, and turns both into records that
 * can be compared with the stored rows. Files and faces first become stamps of key, size and time;
 * analyse() answers unchanged ones from the store's cache, spreads the rest over worker threads
 * and saves the outcome. folderScan() keeps its entries in memory, and newFonts() matches the
 * offered faces against them by PostScript name, then leaves out the fonts whose hashes the store
 * already holds.
 */
#include "TTFFontsAnalysis/KXLocalFontsScanner.h"

#include "Platform/FontServices/FontCollectionFace.h"
#include "Platform/FontServices/FontFile.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMD5.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "TTFFontsAnalysis/KXFontNameAnalysis.h"
#include "TTFFontsAnalysis/KXLocalFontsScanProgress.h"
#include "TTFFontsAnalysis/KXLocalFontsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Analysis = std::optional<QVariantMap>;

// Linux keeps a nice value for each thread, so setting it by thread id slows the workers alone. A
// higher value means a lower priority.
constexpr int kWorkerNice = 10;

QString scannerText(const QVariantMap& map, const char* key) {
    return Json::toText(map.value(QLatin1String(key)));
}

// Runs fn(0..n-1) on one thread fewer than the machine has cores, each below
// the main thread's priority: thousands of new fonts keep them busy while the
// main window opens, which then keeps a core and the first claim on it.
template <typename Fn>
void parallelFor(size_t n, const Fn& fn) {
    // On 8 cores, 100 items get 7 workers and 3 items get 3. With a single worker the calling
    // thread does the work itself, at its own priority.
    const size_t workers = std::min<size_t>(n, size_t(std::max(1, QThread::idealThreadCount() - 1)));
    if (workers <= 1) {
        for (size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    // The shared counter hands each index to exactly one thread, so fn may write to a slot of its
    // own without a lock. An exception that leaves fn on a worker ends the process.
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            ::setpriority(PRIO_PROCESS, pid_t(::gettid()), kWorkerNice);
            for (size_t i = next++; i < n; i = next++) fn(i);
        });
    // The threads hold references to next, n and fn, so none may outlive this call.
    for (std::thread& t : threads) t.join();
}

qint64 nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The analysis of a file, also for a store font named by its pseudo path.
Analysis analyseFile(const QString& recordPath, const QString& file, qint64 size) {
    // An empty file, or a missing one whose size was read as 0, is turned away before the analysis
    // opens it.
    if (size <= 0) return std::nullopt;
    Analysis info = KXFontNameAnalysis().nameInfoWithTTFPath(file);
    if (!info) return std::nullopt;
    const QString sizeText = QString::number(size);
    info->insert("ttfSize", sizeText);
    // The hash is made of names and size, not of the path, so the same file in another folder gets
    // the same hash.
    info->insert("font_md5", KXLocalFontsScanner::fontMd5(*info, sizeText));
    info->insert("ttfPath", recordPath);
    return info;
}

// A font that fontconfig offers outside the font folders, named by its font services only.
Analysis analyseFace(const QString& psName, const QString& path, int index) {
    const std::unique_ptr<FontFile> font = FontFile::open(path, index);
    if (!font) return std::nullopt;
    QVariantMap info;
    // Empty names stay out of the record, and fontMd5() then finds no value and puts its "(null)"
    // text in their place.
    auto set = [&info](const char* key, const QString& value) {
        if (!value.isEmpty()) info.insert(QLatin1String(key), value);
    };
    const QString display = font->displayName();
    const QString full = font->fullName();
    const QString version = font->versionName();
    // The glyph count stands in for the file size here, both in the hash and in "ttfSize". A face
    // and a folder file of the same font can therefore differ in hash.
    const QString glyphs = QString::number(font->glyphCount());
    set("fontname", display);
    set("winfontname", display);
    set("FontenNameKey", full);
    set("winFontenNameKey", full);
    set("sName", font->subfamilyName());
    set("styleName", font->styleName());
    set("pName", psName);
    set("winPSName", psName);
    set("font_ps_name", psName);
    set("version", version);
    set("macVersion", version);
    info.insert("font_md5", KXLocalFontsScanner::fontMd5(info, glyphs));
    info.insert("platform_type", "2");
    info.insert("ttfSize", glyphs);
    return info;
}

// One file (or face) the scan looks at, with what decides whether its cached analysis still holds.
struct Stamp {
    // The cache key: the path itself for a folder file, "fc:<index>:<path>", a line break and the
    // PostScript name for an offered face.
    QString key;
    QString path;
    int index = 0;
    qint64 size = 0;
    qint64 mtime = 0;  // nanoseconds
};

Stamp stampOf(const QString& key, const QString& path, int index) {
    struct stat st {};
    // A path that cannot be examined still gets a stamp, with size and time 0, because newFonts()
    // needs one result for each face, in the same order.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {key, path, index, 0, 0};
    return {key, path, index, qint64(st.st_size), nanoseconds(st.st_mtim)};
}

// Every regular file under dir, following links to folders once each; each
// folder's files in name order, then its subfolders. Hidden entries
// (".DS_Store", fontconfig's ".uuid") are not fonts.
void walk(const QByteArray& dir, QSet<QPair<dev_t, ino_t>>& visited, std::vector<Stamp>& out) {
    DIR* handle = ::opendir(dir.constData());
    if (!handle) return;
    struct stat st {};
    // Device and inode identify the folder whatever path led to it. A link back to a parent ends
    // here instead of recursing for ever, and a folder nested in another font folder is read once.
    if (::fstat(::dirfd(handle), &st) != 0 || visited.contains({st.st_dev, st.st_ino})) {
        ::closedir(handle);
        return;
    }
    visited.insert({st.st_dev, st.st_ino});
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(handle))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    // readdir() gives no fixed order. Sorting makes the scan repeatable, which matters where
    // newFonts() lets the last file of a PostScript name win.
    std::sort(names.begin(), names.end());
    std::vector<QByteArray> subfolders;
    for (const QByteArray& name : names) {
        // Without the no-follow flag this describes the target of a link, so linked files and
        // folders are taken like real ones. The size and time are the target's too.
        if (::fstatat(::dirfd(handle), name.constData(), &st, 0) != 0) continue;  // a broken link
        const QByteArray path = dir + '/' + name;
        if (S_ISDIR(st.st_mode)) {
            subfolders.push_back(path);
        } else if (S_ISREG(st.st_mode)) {
            const QString p = QFile::decodeName(path);
            out.push_back({p, p, 0, qint64(st.st_size), nanoseconds(st.st_mtim)});
        }
    }
    ::closedir(handle);
    // The subfolders wait until this folder's handle is closed, so a deep tree holds one directory
    // open at a time.
    for (const QByteArray& sub : subfolders) walk(sub, visited, out);
}

}  // namespace

KXLocalFontsScanner::KXLocalFontsScanner(std::shared_ptr<KXLocalFontsStore> store)
    : m_store(std::move(store)), m_folders(defaultFontFolders()) {}

QStringList KXLocalFontsScanner::defaultFontFolders() {
    QStringList folders{KXPaths::userFontsDir(), KXPaths::home() + "/.fonts",
                        QStringLiteral("/usr/local/share/fonts"), QStringLiteral("/usr/share/fonts")};
    folders.removeDuplicates();
    return folders;
}

void KXLocalFontsScanner::setFontFolders(const QStringList& folders) {
    QMutexLocker lock(&m_mutex);
    m_folders = folders;
    // The kept entries belong to the former folders; folderScan() would go on returning them.
    m_folderEntries.reset();
}

bool KXLocalFontsScanner::isStoreFontPresent(const QString& ttfPath) {
    if (!ttfPath.startsWith(QLatin1String(kMemberFontPrefix))) return false;
    bool ok = false;
    // "KXMemberFont:12" gives the id 12. A rest that is no number leaves ok false, and the row
    // counts as not present.
    const int fontid = ttfPath.mid(int(qstrlen(kMemberFontPrefix))).toInt(&ok);
    return ok && KXMemberFontsCore().isMemberFontExistsAtPathWithFontid(fontid);
}

std::optional<QSet<QString>> KXLocalFontsScanner::offeredPostScriptNames() {
    const QStringList offered = FontServices::shared().availablePostScriptNames();
    // No answer at all is kept apart from a set of names. An empty set passed on to
    // removeRowsNotOffered() would mark every row for removal that its keep function does not hold
    // back.
    if (offered.isEmpty()) return std::nullopt;
    QSet<QString> names;
    for (const QString& n : offered)
        if (!n.startsWith('.')) names.insert(n);
    return names;
}

std::optional<QVariantMap> KXLocalFontsScanner::fileRecord(const QString& path) {
    QString file = path;
    if (path.startsWith(QLatin1String(kMemberFontPrefix))) {
        // A store font: analyse its file, keep the pseudo path in the record.
        bool ok = false;
        const int fontid = path.mid(int(qstrlen(kMemberFontPrefix))).toInt(&ok);
        if (!ok) return std::nullopt;
        file = KXMemberFontsCore().memberFontpathWithFontid(fontid);
    }
    // "ttfPath" gets the path as the caller gave it, while the size and the names come from the
    // real file.
    return analyseFile(path, file, QFileInfo(file).size());
}

std::optional<QVariantMap> KXLocalFontsScanner::faceRecord(const QString& path, int index) {
    const std::unique_ptr<FontFile> font = FontFile::open(path, index);
    if (!font) return std::nullopt;
    const QString psName = font->postScriptName();
    // The same rule as in newFonts() and offeredPostScriptNames(): a name that starts with a dot
    // is hidden.
    if (psName.isEmpty() || psName.startsWith('.')) return std::nullopt;
    return analyseFace(psName, path, index);
}

// Names "A", "A Bold", none and "1.0" with size text "5000" are hashed as "AA Bold(null)1.05000".
// The order of the keys and the filler are part of every stored hash: change either and fonts
// already stored look new to newFonts().
QString KXLocalFontsScanner::fontMd5(const QVariantMap& info, const QString& sizeText) {
    QString joined;
    for (const char* key : {"winfontname", "winFontenNameKey", "winPSName", "version"}) {
        const QVariant value = info.value(QLatin1String(key));
        joined += Json::isNull(value) ? QStringLiteral("(null)") : Json::toText(value);
    }
    return KXMD5::md5String(joined + sizeText);
}

// The analyses of the stamps, from the cache where it still holds, the rest
// analysed in parallel; none for a rejected file.
template <typename Stamps, typename Analyser>
std::vector<std::optional<KXLocalFontsScanner::Entry>> KXLocalFontsScanner::analyse(
    bool faces, const Stamps& stamps, const Analyser& analyser) {
    const QString locale = QLocale().name();
    // One query loads the whole cache for this locale. Analyses made under another locale are not
    // in it, so after a change of language every file is a miss.
    const QHash<QString, KXLocalFontsStore::CachedAnalysis> cache = m_store->cachedAnalyses(faces, locale);
    std::vector<std::optional<Entry>> results(stamps.size());
    std::vector<size_t> misses;
    QSet<QString> seen;
    seen.reserve(qsizetype(stamps.size()));
    for (size_t i = 0; i < stamps.size(); ++i) {
        const Stamp& s = stamps[i];
        // Hits and misses both go in, since saveAnalyses() deletes the cached keys that are not in
        // this set.
        seen.insert(s.key);
        const auto hit = cache.constFind(s.key);
        // Any difference counts, also an older time, as when a file is replaced by an earlier
        // copy. A hit that was rejected leaves its result empty without opening the file again.
        if (hit != cache.cend() && hit->size == s.size && hit->mtime == s.mtime) {
            if (!hit->rejected) results[i] = Entry{s.key, hit->pName, hit->md5, {}};
        } else {
            misses.push_back(i);
        }
    }
    // Sized before the threads start: each writes only its own element, and the vector never moves
    // under them.
    std::vector<KXLocalFontsStore::Analysis> fresh(misses.size());
    KXLocalFontsScanProgress& progress = KXLocalFontsScanProgress::shared();
    progress.addWork(KXLocalFontsScanProgress::Step::Analysis, qint64(misses.size()));
    parallelFor(misses.size(), [&](size_t m) {
        const Stamp& s = stamps[misses[m]];
        fresh[m] = {s.key, s.size, s.mtime, analyser(s)};
        // Rejected files count as well, so the count reaches the total announced above.
        progress.advance(KXLocalFontsScanProgress::Step::Analysis, 1);
    });
    for (size_t m = 0; m < misses.size(); ++m) {
        const Analysis& info = fresh[m].info;
        if (info)
            results[misses[m]] = Entry{fresh[m].key, scannerText(*info, "pName"),
                                       scannerText(*info, "font_md5"), Json::write(*info)};
    }
    // The rejections are saved along with the records, which spares the next scan from opening
    // those files.
    m_store->saveAnalyses(faces, fresh, seen, locale);
    return results;
}

QVariantMap KXLocalFontsScanner::recordOf(const Entry& entry) {
    // Entries from cache hits carry no JSON, which keeps a large unchanged scan small in memory.
    // Their record is fetched one at a time, by key, when someone asks for it.
    const QByteArray json = entry.json.isEmpty() ? m_store->cachedRecord(entry.key) : entry.json;
    return Json::parse(json).toMap();
}

std::vector<KXLocalFontsScanner::Entry> KXLocalFontsScanner::folderScan() {
    // Taken before m_mutex and held for the whole scan: a second caller waits here and then finds
    // the first one's result. m_mutex is held only briefly, so setFontFolders() need not wait for
    // the walk.
    QMutexLocker scanLock(&m_scanMutex);
    QStringList folders;
    {
        QMutexLocker lock(&m_mutex);
        if (m_folderEntries) return *m_folderEntries;
        folders = m_folders;
    }
    std::vector<Stamp> stamps;
    QSet<QPair<dev_t, ino_t>> visited;
    for (const QString& folder : std::as_const(folders))
        walk(QFile::encodeName(QDir::cleanPath(folder)), visited, stamps);
    std::vector<Entry> entries;
    for (std::optional<Entry>& e :
         analyse(false, stamps, [](const Stamp& s) { return analyseFile(s.path, s.path, s.size); }))
        if (e) entries.push_back(std::move(*e));
    QMutexLocker lock(&m_mutex);
    m_folderEntries = entries;
    return entries;
}

QVariantList KXLocalFontsScanner::folderRecords() {
    QVariantList records;
    for (const Entry& entry : folderScan()) records.append(recordOf(entry));
    return records;
}

QVariantList KXLocalFontsScanner::newFonts() {
    const std::vector<Entry> folderEntries = folderScan();
    // Without a single folder record nothing is reported, whatever the font services offer.
    if (folderEntries.empty()) return {};

    // insert() overwrites, so the last file of a name wins: if entries 0 and 4 share a PostScript
    // name, the lookup gives 4.
    QHash<QString, size_t> lastByPName;
    for (size_t i = 0; i < folderEntries.size(); ++i) lastByPName.insert(folderEntries[i].pName, i);

    std::vector<std::optional<Entry>> scanned;
    std::vector<Stamp> faces;  // offered fonts without a folder record
    // Where each face belongs in scanned. If the second of three offered fonts has no folder
    // record, slot 1 stays empty, faceSlots[0] is 1, and the analysis fills it in later. The
    // result thus keeps the order of the offer.
    std::vector<size_t> faceSlots;
    for (const FontServices::NamedFontFace& f : FontServices::shared().availableFontFaces()) {
        const QString& ps = f.postScriptName;
        if (ps.startsWith('.') || ps.contains(QLatin1String("Damascus"))) continue;
        const auto found = lastByPName.constFind(ps);
        if (found != lastByPName.cend()) {
            scanned.push_back(folderEntries[*found]);
        } else {
            // The name is part of the key: the record carries it.
            faces.push_back(stampOf(KXLocalFontsStore::kFacePrefix + QString::number(f.face.index) + ":" +
                                        f.face.path + "\n" + ps,
                                    f.face.path, f.face.index));
            faceSlots.push_back(scanned.size());
            scanned.emplace_back();
        }
    }
    // The analyser takes the PostScript name back out of the key, as the part after the first line
    // break.
    const std::vector<std::optional<Entry>> faceEntries = analyse(
        true, faces, [](const Stamp& s) { return analyseFace(s.key.section('\n', 1), s.path, s.index); });
    // These pointers lead into faces, which must not grow from here on. Slots filled from the
    // folder scan keep a null pointer.
    std::vector<const Stamp*> faceOfSlot(scanned.size(), nullptr);
    for (size_t i = 0; i < faces.size(); ++i) {
        scanned[faceSlots[i]] = faceEntries[i];
        faceOfSlot[faceSlots[i]] = &faces[i];
    }

    QHash<QString, int> stored = m_store->hashCounts();
    const QString now = KXGlobalDataBase::sharedKXGlobalDataBase().getNowTimeTimestamp();
    QVariantList fresh;
    for (size_t slot = 0; slot < scanned.size(); ++slot) {
        const std::optional<Entry>& entry = scanned[slot];
        if (!entry) continue;
        // Each stored hash accounts for the first scanned record with it.
        int& known = stored[entry->md5];
        // The counts are a copy of the store's and are used up here. With a hash stored once and
        // scanned three times, the first record is skipped and the other two are new; an unknown
        // hash starts at 0.
        if (known > 0) {
            --known;
            continue;
        }
        // Only new fonts need their full record, so the known ones cost no further query.
        QVariantMap record = recordOf(*entry);
        record.insert("addTime", now);
        // A face of a collection file keeps the file, and which of its faces it is.
        if (const Stamp* face = faceOfSlot[slot];
            face && (face->index > 0 || FontCollectionFace::isCollection(face->path))) {
            // analyseFace() sets no path, so a face that is the only one in its file stays without
            // "ttfPath".
            record.insert("ttfPath", face->path);
            record.insert(KXLocalFontsStore::kFaceIndexKey, face->index);
        }
        fresh.append(record);
    }
    return fresh;
}
