#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"

#include "JsDesign/KXJsDesignTask.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontFile.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Sqlite/SqliteTransaction.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMD5.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXStringUtils.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "TTFFontsAnalysis/KXFontNameAnalysis.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const char* const kCreateLocalFonts =
    "create table if not exists localFonts(fontid integer primary key autoincrement, fontName varchar(255),"
    "fontEnName varchar(255),fontSubName varchar(255),fontStyleName varchar(255), fontPSName varchar(255),"
    "fontFamilyName varchar(255),fontCopyrightName varchar(255),fontVersion varchar(255),fontUniqueName "
    "varchar(255), winPSName varchar(255), winfontName varchar(255),winfontEnName "
    "varchar(255),winfontSubName "
    "varchar(255),fontMd5Str varchar(255),platform_type varchar(255), ttfSize integer ,ttfPath varchar(255), "
    "addTime integer)";
// Analyses of font files by path (or "fc:<index>:<path>" for a face fontconfig
// offers outside the folders), valid while size, time and locale are unchanged.
// An empty info marks a file that the analysis rejected.
const char* const kCreateScanCache =
    "create table if not exists scanCache(path text primary key, size integer, mtime integer, locale text, "
    "pName text, md5 text, info text)";

struct Column {
    const char* column;
    const char* key;
    bool integer;
};
const Column kColumns[] = {
    {"fontid", "fontid", true},
    {"fontName", "fontname", false},
    {"fontEnName", "FontenNameKey", false},
    {"fontSubName", "sName", false},
    {"fontStyleName", "styleName", false},
    {"fontPSName", "pName", false},
    {"fontFamilyName", "familyName", false},
    {"fontCopyrightName", "CopyrightNameKey", false},
    {"fontVersion", "version", false},
    {"fontUniqueName", "UniqueNameKey", false},
    {"winPSName", "winPSName", false},
    {"winfontName", "winfontname", false},
    {"winfontEnName", "winFontenNameKey", false},
    {"winfontSubName", "winsubName", false},
    {"fontMd5Str", "font_md5", false},
    {"platform_type", "platform_type", false},
    {"ttfSize", "ttfSize", true},
    {"ttfPath", "ttfPath", false},
    {"addTime", "addTime", true},
};
const QString kFacePrefix = QStringLiteral("fc:");

QString text(const QVariantMap& map, const char* key) {
    return Json::toText(map.value(QLatin1String(key)));
}

std::optional<qint64> integer(const QVariant& value) {
    bool ok = false;
    const qint64 n = Json::toText(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString nowText() {
    return KXGlobalDataBase::sharedKXGlobalDataBase().getNowTimeTimestamp();
}

QVariantMap rowRecord(const SqliteStatement& stmt) {
    return {{"fontid", stmt.int64Value(0)},
            {"fontname", stmt.textValue(1)},
            {"ps_name", stmt.textValue(2)},
            {"ttfPath", stmt.textValue(3)},
            {"isLocalFont", 1}};
}

bool isStoreFontPresent(const QString& ttfPath) {
    if (!ttfPath.startsWith(QLatin1String(KXLocalFontsAnalyzer::kMemberFontPrefix))) return false;
    bool ok = false;
    const int fontid = ttfPath.mid(int(qstrlen(KXLocalFontsAnalyzer::kMemberFontPrefix))).toInt(&ok);
    return ok && KXMemberFontsCore().isMemberFontExistsAtPathWithFontid(fontid);
}

// Runs fn(0..n-1) on as many threads as the machine has cores.
template <typename Fn>
void parallelFor(size_t n, const Fn& fn) {
    const size_t workers = std::min<size_t>(n, size_t(std::max(1, QThread::idealThreadCount())));
    if (workers <= 1) {
        for (size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (size_t i = next++; i < n; i = next++) fn(i);
        });
    for (std::thread& t : threads) t.join();
}

using Analysis = std::optional<QVariantMap>;

// One file (or face) the scan looks at, with what decides whether its cached analysis still holds.
struct Stamp {
    QString key;
    QString path;
    int index = 0;
    qint64 size = 0;
    qint64 mtime = 0;  // nanoseconds
};

qint64 nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Stamp stampOf(const QString& key, const QString& path, int index) {
    struct stat st {};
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
    if (::fstat(::dirfd(handle), &st) != 0 || visited.contains({st.st_dev, st.st_ino})) {
        ::closedir(handle);
        return;
    }
    visited.insert({st.st_dev, st.st_ino});
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(handle))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    std::sort(names.begin(), names.end());
    std::vector<QByteArray> subfolders;
    for (const QByteArray& name : names) {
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
    for (const QByteArray& sub : subfolders) walk(sub, visited, out);
}

// What the scan keeps of an analysed file or face: the names it matches and
// compares by, and the whole record as JSON, read from the cache only when needed.
struct ScanEntry {
    QString key;
    QString pName;
    QString md5;
    QByteArray json;
};

// The analysis of a file, also for a store font named by its pseudo path.
Analysis analyseFile(const QString& recordPath, const QString& file, qint64 size) {
    if (size <= 0) return std::nullopt;
    Analysis info = KXFontNameAnalysis().nameInfoWithTTFPath(file);
    if (!info) return std::nullopt;
    const QString sizeText = QString::number(size);
    info->insert("ttfSize", sizeText);
    info->insert("font_md5", KXLocalFontsAnalyzer::fontMd5(*info, sizeText));
    info->insert("ttfPath", recordPath);
    return info;
}

// A font that fontconfig offers outside the font folders, named by its font services only.
Analysis analyseFace(const QString& psName, const QString& path, int index) {
    const std::unique_ptr<FontFile> font = FontFile::open(path, index);
    if (!font) return std::nullopt;
    QVariantMap info;
    auto set = [&info](const char* key, const QString& value) {
        if (!value.isEmpty()) info.insert(QLatin1String(key), value);
    };
    const QString display = font->displayName();
    const QString full = font->fullName();
    const QString version = font->versionName();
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
    info.insert("font_md5", KXLocalFontsAnalyzer::fontMd5(info, glyphs));
    info.insert("platform_type", "2");
    info.insert("ttfSize", glyphs);
    return info;
}

}  // namespace

struct KXLocalFontsAnalyzer::Impl {
    QStringList folders = KXLocalFontsAnalyzer::defaultFontFolders();
    QMutex mutex;      // guards folders, localFontsArray and the queue's creation
    QMutex scanMutex;  // one folder scan at a time
    std::optional<std::vector<ScanEntry>> localFontsArray;
    SqliteDatabase db;  // used on the queue only; declared first so the queue stops before it closes
    std::unique_ptr<Dispatch::SerialQueue> queue;

    Dispatch::SerialQueue& myQueue() {
        QMutexLocker lock(&mutex);
        if (!queue) queue = std::make_unique<Dispatch::SerialQueue>(QStringLiteral("localFontsQueue"));
        return *queue;
    }

    // Opens the file and creates the tables; on the queue.
    void openLocked() {
        if (!db.open(KXLocalFontsAnalyzer::getdbpath(), SqliteDatabase::Mode::ReadWriteCreate)) {
            KXLogDebug(QStringLiteral("local fonts database not opened: %1").arg(db.lastError()));
            return;
        }
        if (!db.exec(QLatin1String(kCreateLocalFonts)) || !db.exec(QLatin1String(kCreateScanCache)))
            KXLogDebug(QStringLiteral("local fonts table not created: %1").arg(db.lastError()));
    }

    // Runs fn on the queue with the open database; nothing when it cannot be opened.
    void withDb(const std::function<void(SqliteDatabase&)>& fn) {
        myQueue().sync([&] {
            if (!db.isOpen()) openLocked();
            if (db.isOpen()) fn(db);
        });
    }

    QStringList scanFolders() {
        QMutexLocker lock(&mutex);
        return folders;
    }

    struct CachedStamp {
        qint64 size = 0;
        qint64 mtime = 0;
        bool rejected = false;
        QString pName, md5;
    };

    // Cached analyses of one kind (files of the folders, or faces), without their records.
    QHash<QString, CachedStamp> loadCache(bool faces) {
        QHash<QString, CachedStamp> cache;
        withDb([&](SqliteDatabase& db) {
            SqliteStatement stmt =
                db.prepare(QStringLiteral("select path, size, mtime, pName, md5, info = '' from scanCache "
                                          "where locale = ? and (substr(path, 1, 3) = 'fc:') = ?"));
            stmt.bindAll({QLocale().name(), faces ? 1 : 0});
            while (stmt.step() == SqliteStatement::Step::Row)
                cache.insert(stmt.textValue(0),
                             {stmt.int64Value(1), stmt.int64Value(2), stmt.intValue(5) != 0,
                              stmt.textValue(3), stmt.textValue(4)});
        });
        return cache;
    }

    // Stores the fresh analyses and forgets the entries of this kind that were not seen.
    void saveCache(bool faces, const std::vector<std::pair<Stamp, Analysis>>& fresh,
                   const QSet<QString>& seen) {
        const QString locale = QLocale().name();
        withDb([&](SqliteDatabase& db) {
            QStringList stale;
            SqliteStatement keys = db.prepare(
                QStringLiteral("select path from scanCache where (substr(path, 1, 3) = 'fc:') = ?"));
            keys.bindAll({faces ? 1 : 0});
            while (keys.step() == SqliteStatement::Step::Row)
                if (!seen.contains(keys.textValue(0))) stale << keys.textValue(0);
            if (stale.isEmpty() && fresh.empty()) return;
            SqliteTransaction transaction(db);
            SqliteStatement remove = db.prepare(QStringLiteral("delete from scanCache where path = ?"));
            for (const QString& key : stale) {
                remove.bindAll({key});
                remove.runToEnd();
                remove.reset();
            }
            SqliteStatement put = db.prepare(QStringLiteral(
                "insert or replace into scanCache(path, size, mtime, locale, pName, md5, info) "
                "values (?,?,?,?,?,?,?)"));
            for (const auto& [stamp, info] : fresh) {
                const QString json = info ? QString::fromUtf8(Json::write(*info)) : QString("");
                put.bindAll({stamp.key, stamp.size, stamp.mtime, locale,
                             info ? text(*info, "pName") : QVariant(),
                             info ? text(*info, "font_md5") : QVariant(), json});
                put.runToEnd();
                put.reset();
            }
            if (!transaction.commit())
                KXLogDebug(QStringLiteral("scan cache not saved: %1").arg(db.lastError()));
        });
    }

    // The analyses of the stamps, from the cache where it still holds, the rest
    // analysed in parallel; none for a rejected file.
    std::vector<std::optional<ScanEntry>> analyse(bool faces, const std::vector<Stamp>& stamps,
                                                  const std::function<Analysis(const Stamp&)>& analyser) {
        const QHash<QString, CachedStamp> cache = loadCache(faces);
        std::vector<std::optional<ScanEntry>> results(stamps.size());
        std::vector<size_t> misses;
        QSet<QString> seen;
        seen.reserve(qsizetype(stamps.size()));
        for (size_t i = 0; i < stamps.size(); ++i) {
            const Stamp& s = stamps[i];
            seen.insert(s.key);
            const auto hit = cache.constFind(s.key);
            if (hit != cache.cend() && hit->size == s.size && hit->mtime == s.mtime) {
                if (!hit->rejected) results[i] = ScanEntry{s.key, hit->pName, hit->md5, {}};
            } else {
                misses.push_back(i);
            }
        }
        std::vector<std::pair<Stamp, Analysis>> fresh(misses.size());
        parallelFor(misses.size(), [&](size_t m) {
            const Stamp& s = stamps[misses[m]];
            fresh[m] = {s, analyser(s)};
        });
        for (size_t m = 0; m < misses.size(); ++m) {
            const Analysis& info = fresh[m].second;
            if (info)
                results[misses[m]] = ScanEntry{fresh[m].first.key, text(*info, "pName"),
                                               text(*info, "font_md5"), Json::write(*info)};
        }
        saveCache(faces, fresh, seen);
        return results;
    }

    // The whole record of an entry, from the cache when the scan did not analyse it.
    QVariantMap recordOf(const ScanEntry& entry) {
        QByteArray json = entry.json;
        if (json.isEmpty())
            withDb([&](SqliteDatabase& db) {
                SqliteStatement stmt =
                    db.prepare(QStringLiteral("select info from scanCache where path = ?"));
                stmt.bindAll({entry.key});
                if (stmt.step() == SqliteStatement::Step::Row) json = stmt.textValue(0).toUtf8();
            });
        return Json::parse(json).toMap();
    }

    std::vector<ScanEntry> folderScan() {
        QMutexLocker lock(&scanMutex);
        {
            QMutexLocker state(&mutex);
            if (localFontsArray) return *localFontsArray;
        }
        std::vector<Stamp> stamps;
        QSet<QPair<dev_t, ino_t>> visited;
        for (const QString& folder : scanFolders())
            walk(QFile::encodeName(QDir::cleanPath(folder)), visited, stamps);
        std::vector<ScanEntry> entries;
        for (std::optional<ScanEntry>& e :
             analyse(false, stamps, [](const Stamp& s) { return analyseFile(s.path, s.path, s.size); }))
            if (e) entries.push_back(std::move(*e));
        QMutexLocker state(&mutex);
        localFontsArray = entries;
        return entries;
    }

    // The launch scan without the reports: the records of every offered font
    // that the table does not know yet.
    QVariantList newFonts() {
        const std::vector<ScanEntry> folderEntries = folderScan();
        if (folderEntries.empty()) return {};

        QHash<QString, size_t> lastByPName;
        for (size_t i = 0; i < folderEntries.size(); ++i) lastByPName.insert(folderEntries[i].pName, i);

        std::vector<std::optional<ScanEntry>> scanned;
        std::vector<Stamp> faces;  // offered fonts without a folder record
        std::vector<size_t> faceSlots;
        for (const FontServices::NamedFontFace& f : FontServices::shared().availableFontFaces()) {
            const QString& ps = f.postScriptName;
            if (ps.startsWith('.') || ps.contains(QLatin1String("Damascus"))) continue;
            const auto found = lastByPName.constFind(ps);
            if (found != lastByPName.cend()) {
                scanned.push_back(folderEntries[*found]);
            } else {
                // The name is part of the key: the record carries it.
                faces.push_back(
                    stampOf(kFacePrefix + QString::number(f.face.index) + ":" + f.face.path + "\n" + ps,
                            f.face.path, f.face.index));
                faceSlots.push_back(scanned.size());
                scanned.emplace_back();
            }
        }
        const std::vector<std::optional<ScanEntry>> faceEntries = analyse(
            true, faces, [](const Stamp& s) { return analyseFace(s.key.section('\n', 1), s.path, s.index); });
        for (size_t i = 0; i < faces.size(); ++i) scanned[faceSlots[i]] = faceEntries[i];

        QHash<QString, int> stored;
        withDb([&](SqliteDatabase& db) {
            SqliteStatement stmt = db.prepare(QStringLiteral("select fontMd5Str from localFonts"));
            while (stmt.step() == SqliteStatement::Step::Row) ++stored[stmt.textValue(0)];
        });
        const QString now = nowText();
        QVariantList fresh;
        for (const std::optional<ScanEntry>& entry : scanned) {
            if (!entry) continue;
            // Each stored hash accounts for the first scanned record with it.
            int& known = stored[entry->md5];
            if (known > 0) {
                --known;
                continue;
            }
            QVariantMap record = recordOf(*entry);
            record.insert("addTime", now);
            fresh.append(record);
        }
        return fresh;
    }

    void removeNotLocalFonts() {
        const QStringList offered = FontServices::shared().availablePostScriptNames();
        if (offered.isEmpty()) return;
        QSet<QString> names;
        for (const QString& n : offered)
            if (!n.startsWith('.')) names.insert(n);
        withDb([&](SqliteDatabase& db) {
            QList<qint64> vanished;
            SqliteStatement rows =
                db.prepare(QStringLiteral("select fontid, fontPSName, ttfPath from localFonts"));
            while (rows.step() == SqliteStatement::Step::Row) {
                if (names.contains(rows.textValue(1))) continue;
                // A store font is offered only while registered; its row lasts as long as its file.
                if (isStoreFontPresent(rows.textValue(2))) continue;
                vanished << rows.int64Value(0);
            }
            if (vanished.isEmpty()) return;
            SqliteTransaction transaction(db);
            SqliteStatement remove = db.prepare(QStringLiteral("delete from localFonts where fontid = ?"));
            for (qint64 id : vanished) {
                remove.bindAll({id});
                remove.runToEnd();
                remove.reset();
            }
            if (!transaction.commit())
                KXLogDebug(QStringLiteral("vanished fonts not removed: %1").arg(db.lastError()));
        });
    }

    void store(const QVariantList& records) {
        QStringList columns, marks;
        for (const Column& c : kColumns) {
            columns << QLatin1String(c.column);
            marks << QStringLiteral("?");
        }
        withDb([&](SqliteDatabase& db) {
            SqliteTransaction transaction(db);
            // The id is the primary key: a record whose id is stored already is left out.
            SqliteStatement insert =
                db.prepare(QStringLiteral("insert or ignore into localFonts (%1) values (%2)")
                               .arg(columns.join(","), marks.join(",")));
            bool failed = !transaction.isActive() || !insert.isValid();
            for (const QVariant& v : records) {
                if (failed) break;
                const QVariantMap record = v.toMap();
                if (!integer(record.value("fontid"))) continue;  // the service gave it no id
                int index = 1;
                for (const Column& c : kColumns) {
                    const QVariant value = record.value(QLatin1String(c.key));
                    if (Json::isNull(value))
                        insert.bindNull(index);
                    else if (c.integer && integer(value))
                        insert.bindInt(index, *integer(value));
                    else
                        insert.bindText(index, Json::toText(value));
                    ++index;
                }
                failed = !insert.runToEnd();
                insert.reset();
            }
            if (failed || !transaction.commit())
                KXLogError(QStringLiteral("**********数据插入失败******exception：%1").arg(db.lastError()));
        });
        KXLogDebug(QStringLiteral("------------插入本地数据数据成功"));
    }

    void setFontidToFontsInfo(QVariantList records, const QVariantList& fontids) {
        QHash<QString, QString> idByHash;
        for (const QVariant& v : fontids) {
            const QVariantMap answer = v.toMap();
            idByHash.insert(text(answer, "font_md5"), text(answer, "font_id"));
        }
        for (QVariant& v : records) {
            QVariantMap record = v.toMap();
            const auto id = idByHash.constFind(text(record, "font_md5"));
            if (id == idByHash.cend() || id->isEmpty()) continue;
            record.insert("fontid", *id);
            v = record;
        }
        store(records);
    }

    // Sends one report on the main thread; the answer's ids are stored off it,
    // then done runs on the main thread.
    static void report(const std::shared_ptr<Impl>& self, const QVariantList& items,
                       const QVariantList& records, bool singleFile, VoidBlock done) {
        if (!Dispatch::isMainThread()) {
            Dispatch::onMain([=] { report(self, items, records, singleFile, done); });
            return;
        }
        auto finish = [done] {
            if (done) done();
        };
        KXHTTPBUSINESS business;
        business.uploadLocalFontsInfo(
            KXLocalFontsAnalyzer::reportText(items),
            [self, records, singleFile, finish](const QVariantMap& answer) {
                if (Json::toInt(answer.value("errcode"), -1) != 0) {
                    const QString shown = QString::fromUtf8(Json::write(answer));
                    KXLogError(
                        singleFile
                            ? QStringLiteral("******************单字字体信息上传参数失败%1**************")
                                  .arg(shown)
                            : QStringLiteral("******************本地字体信息上传参数失败%1**************")
                                  .arg(shown));
                    finish();
                    return;
                }
                const QVariantList fontids = answer.value("quorvel_data").toMap().value("fonts").toList();
                Dispatch::async(Dispatch::Priority::Default, [self, records, fontids, finish] {
                    self->setFontidToFontsInfo(records, fontids);
                    Dispatch::onMain(finish);
                });
            },
            [singleFile, finish](const KXHTTPError& error) {
                KXLogError(
                    QStringLiteral("report not sent: %1 %2").arg(error.code).arg(error.localizedDescription));
                KXLogError(singleFile
                               ? QStringLiteral("******************单字字体信息上传服务失败**************")
                               : QStringLiteral("******************本地字体信息上传服务失败**************"));
                finish();
            });
    }

    // Reports the records in chunks, one after the other without waiting; done after the last answer.
    static void reportAll(const std::shared_ptr<Impl>& self, const QVariantList& records, VoidBlock done) {
        if (records.isEmpty()) {
            if (done) Dispatch::onMain(done);
            return;
        }
        const qsizetype chunks = (records.size() + kReportChunk - 1) / kReportChunk;
        auto remaining = std::make_shared<qsizetype>(chunks);
        for (qsizetype start = 0; start < records.size(); start += kReportChunk) {
            const QVariantList chunk = records.mid(start, kReportChunk);
            QVariantList items;
            for (const QVariant& r : chunk) items.append(KXLocalFontsAnalyzer::uploadItem(r.toMap(), true));
            report(self, items, chunk, false, [remaining, done] {
                if (--*remaining == 0 && done) done();
            });
        }
    }
};

KXLocalFontsAnalyzer::KXLocalFontsAnalyzer() : d(std::make_shared<Impl>()) {}
KXLocalFontsAnalyzer::~KXLocalFontsAnalyzer() = default;

QString KXLocalFontsAnalyzer::getdbpath() {
    return KXPaths::ensureDir(KXPaths::fontsDownloadDir()) + "/localfonts.sqlite";
}

QStringList KXLocalFontsAnalyzer::defaultFontFolders() {
    QStringList folders{KXPaths::userFontsDir(), KXPaths::home() + "/.fonts",
                        QStringLiteral("/usr/local/share/fonts"), QStringLiteral("/usr/share/fonts")};
    folders.removeDuplicates();
    return folders;
}

void KXLocalFontsAnalyzer::setFontFolders(const QStringList& folders) {
    QMutexLocker lock(&d->mutex);
    d->folders = folders;
    d->localFontsArray.reset();
}

void KXLocalFontsAnalyzer::initLocalFontsManager(VoidBlock done) {
    initLocalDB();
    std::shared_ptr<Impl> self = d;
    Dispatch::async(Dispatch::Priority::Default, [self, done] {
        self->removeNotLocalFonts();
        Impl::reportAll(self, self->newFonts(), done);
    });
}

void KXLocalFontsAnalyzer::initLocalDB() {
    d->myQueue().sync([this] {
        d->db.close();
        const QString path = getdbpath();
        const QFileInfo file(path);
        if (file.exists() && file.size() <= kUnusableDatabaseSize) {
            QFile::remove(path);
            QFile::remove(path + "-journal");
        }
        d->openLocked();
    });
}

void KXLocalFontsAnalyzer::createLocalDB() {
    d->myQueue().sync([this] { d->openLocked(); });
}

void KXLocalFontsAnalyzer::removeNotLocalFonts() {
    d->removeNotLocalFonts();
}

void KXLocalFontsAnalyzer::insertLocalFontsToDB(VoidBlock done) {
    std::shared_ptr<Impl> self = d;
    Dispatch::async(Dispatch::Priority::Default,
                    [self, done] { Impl::reportAll(self, self->newFonts(), done); });
}

QVariantList KXLocalFontsAnalyzer::getLocalFontsArray() {
    QVariantList records;
    for (const ScanEntry& entry : d->folderScan()) records.append(d->recordOf(entry));
    return records;
}

std::optional<QVariantMap> KXLocalFontsAnalyzer::fontDetailInfoWithFontPathStr(const QString& path) const {
    QString file = path;
    if (path.startsWith(QLatin1String(kMemberFontPrefix))) {
        // A store font: analyse its file, keep the pseudo path in the record.
        bool ok = false;
        const int fontid = path.mid(int(qstrlen(kMemberFontPrefix))).toInt(&ok);
        if (!ok) return std::nullopt;
        file = KXMemberFontsCore().memberFontpathWithFontid(fontid);
    }
    return analyseFile(path, file, QFileInfo(file).size());
}

void KXLocalFontsAnalyzer::insertFontToLocalDB(const QVariantMap& fontInfo) {
    if (fontInfo.isEmpty()) return;
    const QString ttfPath = text(fontInfo, "ttfPath");
    // A store font reaches the design-tool file through the store, with its store path.
    if (!ttfPath.startsWith(QLatin1String(kMemberFontPrefix)))
        KXJsDesignTask::sharedKXJsDesignTask().addFontInfo(
            {{"id", text(fontInfo, "fontid")}, {"font_name", text(fontInfo, "fontname")}, {"path", ttfPath}},
            {});
    QVariantMap record = fontInfo;
    record.insert("addTime", nowText());
    d->withDb([&](SqliteDatabase& db) {
        db.run(QStringLiteral("delete from localFonts where fontName = ? and fontPSName = ?"),
               {text(record, "fontname"), text(record, "pName")});
    });
    d->store({record});
}

void KXLocalFontsAnalyzer::insertFontToLocalDBWithPath(const QString& path) {
    if (path.isEmpty()) return;
    const std::optional<QVariantMap> info = fontDetailInfoWithFontPathStr(path);
    if (!info) return;
    Impl::report(d, {uploadItem(*info, false)}, {*info}, true, {});
}

void KXLocalFontsAnalyzer::insertdateDataWithdDatas(const QVariantList& records, const BoolBlock& callBack) {
    d->store(records);
    if (callBack) callBack(true);
}

void KXLocalFontsAnalyzer::setFontsInfo(const QVariantList& items, const QVariantList& records,
                                        VoidBlock done) {
    Impl::report(d, items, records, false, std::move(done));
}

void KXLocalFontsAnalyzer::setFontidToFontsInfo(const QVariantList& records, const QVariantList& fontids) {
    d->setFontidToFontsInfo(records, fontids);
}

QVariantList KXLocalFontsAnalyzer::getLocalFontInfoArray() {
    QVariantList rows;
    d->withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt = db.prepare(QStringLiteral(
            "select fontid, fontName, fontPSName, ttfPath from localFonts order by addTime desc"));
        while (stmt.step() == SqliteStatement::Step::Row) rows.append(rowRecord(stmt));
    });
    return rows;
}

QVariantList KXLocalFontsAnalyzer::localFontsDetailInfoWithFontIDs(const QString& fontids) {
    QVariantList rows;
    d->withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt = db.prepare(
            QStringLiteral("select fontid, fontName, fontPSName, ttfPath from localFonts where fontid = ?"));
        for (const QString& part : fontids.split(',', Qt::SkipEmptyParts)) {
            const std::optional<qint64> id = integer(part.trimmed());
            if (!id) continue;
            stmt.bindInt(1, *id);
            while (stmt.step() == SqliteStatement::Step::Row) rows.append(rowRecord(stmt));
            stmt.reset();
        }
    });
    return rows;
}

std::vector<KXFontBaseModelPtr> KXLocalFontsAnalyzer::searchLocalFontsBykeyWord(const QString& keyWord) {
    std::vector<KXFontBaseModelPtr> models;
    d->withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt =
            db.prepare(QStringLiteral("select fontid, fontName, fontPSName, ttfPath from localFonts where "
                                      "fontName like '%' || ? || '%'"));
        stmt.bindText(1, keyWord);
        while (stmt.step() == SqliteStatement::Step::Row) {
            auto model = std::make_shared<KXFontBaseModel>();
            model->fontid = int(stmt.int64Value(0));
            model->fontname = stmt.textValue(1);
            model->pName = stmt.textValue(2);
            model->ttfPath = stmt.textValue(3);
            model->localTitle = model->fontname;
            model->isMyfontsSearch = true;
            model->cellType = 2;
            models.push_back(std::move(model));
        }
    });
    return models;
}

QVariantList KXLocalFontsAnalyzer::jsDesignFontInfoByFontPaths(const QStringList& paths) {
    const QStringList activeList = KXUserCenterConfig::sharedKXUserCenterConfig().webActiveFontList();
    const QSet<QString> active(activeList.cbegin(), activeList.cend());
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    QVariantList entries;
    d->withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt = db.prepare(QStringLiteral("select fontid, fontName, ttfPath from localFonts"));
        while (stmt.step() == SqliteStatement::Step::Row) {
            const QString id = QString::number(stmt.int64Value(0));
            const QString path = stmt.textValue(2);
            if (!wanted.contains(path) || !active.contains(id)) continue;
            entries.append(
                QVariantMap{{"id", id},
                            {"font_name", stmt.textValue(1)},
                            {"path", KXJsDesignTask::designToolFontPath(QFileInfo(path).fileName())}});
        }
    });
    return entries;
}

QString KXLocalFontsAnalyzer::fontMd5(const QVariantMap& info, const QString& sizeText) {
    QString joined;
    for (const char* key : {"winfontname", "winFontenNameKey", "winPSName", "version"}) {
        const QVariant value = info.value(QLatin1String(key));
        joined += Json::isNull(value) ? QStringLiteral("(null)") : Json::toText(value);
    }
    return KXMD5::md5String(joined + sizeText);
}

QVariantMap KXLocalFontsAnalyzer::uploadItem(const QVariantMap& record, bool encodeVersion) {
    const QString version = text(record, "version");
    return {{"font_name", text(record, "winfontname")},
            {"font_en_name", text(record, "winFontenNameKey")},
            {"font_ps_name", text(record, "winPSName")},
            {"font_version", encodeVersion ? KXStringUtils::URLEncode(version) : version},
            {"font_md5", text(record, "font_md5")},
            {"platform_type", text(record, "platform_type")}};
}

QString KXLocalFontsAnalyzer::reportText(const QVariantList& items) {
    return QString::fromUtf8(Json::write(items, false));
}
