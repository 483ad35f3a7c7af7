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
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMD5.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXStringUtils.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "TTFFontsAnalysis/KXFontNameAnalysis.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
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
    "info text)";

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
    qint64 mtime = 0;
};

Stamp stampOf(const QString& key, const QString& path, int index) {
    const QFileInfo info(path);
    return {key, path, index, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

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
    std::optional<QVariantList> localFontsArray;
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

    // Cached analyses of one kind (files of the folders, or faces).
    QHash<QString, std::pair<Stamp, QString>> loadCache(bool faces) {
        QHash<QString, std::pair<Stamp, QString>> cache;
        const QString locale = QLocale().name();
        withDb([&](SqliteDatabase& db) {
            SqliteStatement stmt =
                db.prepare(QStringLiteral("select path, size, mtime, locale, info from scanCache"));
            while (stmt.step() == SqliteStatement::Step::Row) {
                const QString key = stmt.textValue(0);
                if (key.startsWith(kFacePrefix) != faces || stmt.textValue(3) != locale) continue;
                cache.insert(key,
                             {Stamp{key, {}, 0, stmt.int64Value(1), stmt.int64Value(2)}, stmt.textValue(4)});
            }
        });
        return cache;
    }

    // Stores the fresh analyses and forgets the entries of this kind that were not seen.
    void saveCache(bool faces, const std::vector<std::pair<Stamp, Analysis>>& fresh,
                   const QSet<QString>& seen) {
        const QString locale = QLocale().name();
        withDb([&](SqliteDatabase& db) {
            SqliteTransaction transaction(db);
            QStringList stale;
            SqliteStatement keys = db.prepare(QStringLiteral("select path from scanCache"));
            while (keys.step() == SqliteStatement::Step::Row) {
                const QString key = keys.textValue(0);
                if (key.startsWith(kFacePrefix) == faces && !seen.contains(key)) stale << key;
            }
            SqliteStatement remove = db.prepare(QStringLiteral("delete from scanCache where path = ?"));
            for (const QString& key : stale) {
                remove.bindAll({key});
                remove.runToEnd();
                remove.reset();
            }
            SqliteStatement put = db.prepare(QStringLiteral(
                "insert or replace into scanCache(path, size, mtime, locale, info) values (?,?,?,?,?)"));
            for (const auto& [stamp, info] : fresh) {
                const QString json = info ? QString::fromUtf8(Json::write(*info)) : QString("");
                put.bindAll({stamp.key, stamp.size, stamp.mtime, locale, json});
                put.runToEnd();
                put.reset();
            }
            if (!transaction.commit())
                KXLogDebug(QStringLiteral("scan cache not saved: %1").arg(db.lastError()));
        });
    }

    // The analyses of the stamps, from the cache where it still holds, the rest analysed in parallel.
    std::vector<Analysis> analyse(bool faces, const std::vector<Stamp>& stamps,
                                  const std::function<Analysis(const Stamp&)>& analyser) {
        const auto cache = loadCache(faces);
        std::vector<Analysis> results(stamps.size());
        std::vector<size_t> misses;
        QSet<QString> seen;
        for (size_t i = 0; i < stamps.size(); ++i) {
            const Stamp& s = stamps[i];
            seen.insert(s.key);
            const auto hit = cache.constFind(s.key);
            if (hit != cache.cend() && hit->first.size == s.size && hit->first.mtime == s.mtime) {
                if (!hit->second.isEmpty()) results[i] = Json::parse(hit->second.toUtf8()).toMap();
            } else {
                misses.push_back(i);
            }
        }
        parallelFor(misses.size(), [&](size_t m) { results[misses[m]] = analyser(stamps[misses[m]]); });
        std::vector<std::pair<Stamp, Analysis>> fresh;
        fresh.reserve(misses.size());
        for (size_t i : misses) fresh.emplace_back(stamps[i], results[i]);
        saveCache(faces, fresh, seen);
        return results;
    }

    QVariantList folderScan() {
        QMutexLocker lock(&scanMutex);
        {
            QMutexLocker state(&mutex);
            if (localFontsArray) return *localFontsArray;
        }
        std::vector<Stamp> stamps;
        for (const QString& folder : scanFolders()) {
            if (!QFileInfo(folder).isDir()) continue;
            QStringList paths;
            // Hidden files (".DS_Store", fontconfig's ".uuid") are not fonts.
            QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (it.hasNext()) paths << it.next();
            paths.sort();
            for (const QString& path : paths) stamps.push_back(stampOf(path, path, 0));
        }
        const std::vector<Analysis> results =
            analyse(false, stamps, [](const Stamp& s) { return analyseFile(s.path, s.path, s.size); });
        QVariantList records;
        for (const Analysis& r : results)
            if (r) records.append(*r);
        QMutexLocker state(&mutex);
        localFontsArray = records;
        return records;
    }

    // The launch scan without the reports: the records of every offered font
    // that the table does not know yet.
    QVariantList newFonts() {
        const QVariantList folderRecords = folderScan();
        if (folderRecords.isEmpty()) return {};

        QHash<QString, qsizetype> lastByPName;
        for (qsizetype i = 0; i < folderRecords.size(); ++i)
            lastByPName.insert(text(folderRecords.at(i).toMap(), "pName"), i);

        const QString now = nowText();
        std::vector<std::optional<QVariantMap>> scanned;
        std::vector<Stamp> faces;  // offered fonts without a folder record
        std::vector<size_t> faceSlots;
        for (const FontServices::NamedFontFace& f : FontServices::shared().availableFontFaces()) {
            const QString& ps = f.postScriptName;
            if (ps.startsWith('.') || ps.contains(QLatin1String("Damascus"))) continue;
            const auto found = lastByPName.constFind(ps);
            if (found != lastByPName.cend()) {
                scanned.push_back(folderRecords.at(*found).toMap());
            } else {
                Stamp s = stampOf(kFacePrefix + QString::number(f.face.index) + ":" + f.face.path,
                                  f.face.path, f.face.index);
                s.key += "\n" + ps;  // the name is part of the record
                faces.push_back(s);
                faceSlots.push_back(scanned.size());
                scanned.emplace_back();
            }
        }
        const std::vector<Analysis> faceRecords = analyse(
            true, faces, [](const Stamp& s) { return analyseFace(s.key.section('\n', 1), s.path, s.index); });
        for (size_t i = 0; i < faces.size(); ++i) scanned[faceSlots[i]] = faceRecords[i];

        QHash<QString, int> stored;
        withDb([&](SqliteDatabase& db) {
            SqliteStatement stmt = db.prepare(QStringLiteral("select fontMd5Str from localFonts"));
            while (stmt.step() == SqliteStatement::Step::Row) ++stored[stmt.textValue(0)];
        });
        QVariantList fresh;
        for (std::optional<QVariantMap>& record : scanned) {
            if (!record) continue;
            // Each stored hash accounts for the first scanned record with it.
            int& known = stored[text(*record, "font_md5")];
            if (known > 0) {
                --known;
                continue;
            }
            record->insert("addTime", now);
            fresh.append(*record);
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
    return d->folderScan();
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
    const QStringList activeList = KXCatalogueContext::current().webActiveFontList();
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
