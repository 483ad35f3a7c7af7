/*
 * Keeps the local font rows, the face index of fonts from collections and the scan cache in one
 * SQLite file. The public methods hand their work to withDb(), which runs it on a serial queue and
 * first opens the file, or opens it again if it was replaced, so calls from several threads take
 * turns. Writes of many rows are grouped in transactions. The scanner reads its cache and the hash
 * counts here, while other callers list, search and remove rows.
 */
#include "TTFFontsAnalysis/KXLocalFontsStore.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Sqlite/SqliteTransaction.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// Run at each opening, but "if not exists" leaves a table that is already there as it is: a column
// added to this text does not reach existing files. insert() supplies fontid itself.
const char* const kCreateLocalFonts =
    "create table if not exists localFonts(fontid integer primary key autoincrement, fontName varchar(255),"
    "fontEnName varchar(255),fontSubName varchar(255),fontStyleName varchar(255), fontPSName varchar(255),"
    "fontFamilyName varchar(255),fontCopyrightName varchar(255),fontVersion varchar(255),fontUniqueName "
    "varchar(255), winPSName varchar(255), winfontName varchar(255),winfontEnName "
    "varchar(255),winfontSubName "
    "varchar(255),fontMd5Str varchar(255),platform_type varchar(255), ttfSize integer ,ttfPath varchar(255), "
    "addTime integer)";
// Which face of its collection file a row's font is, beside the rows (whose
// columns stored files rely on); a row without an entry is its file's only or first font.
const char* const kCreateLocalFontFaces =
    "create table if not exists localFontFaces(fontid integer primary key, faceIndex integer not null)";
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
// insert() builds its column list and binds its values from this one table, so the order may
// change freely. The names differ between the two sides: the record's "pName" goes to fontPSName,
// for example.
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

QString storeText(const QVariantMap& map, const char* key) {
    return Json::toText(map.value(QLatin1String(key)));
}

// "12" gives 12; empty text, "12.5" or "abc" give no value, which callers must tell apart from 0.
std::optional<qint64> integer(const QVariant& value) {
    bool ok = false;
    const qint64 n = Json::toText(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The columns of a row record, its face index last.
const char* const kRowColumns =
    "select l.fontid, l.fontName, l.fontPSName, l.ttfPath, f.faceIndex from localFonts l "
    "left join localFontFaces f on f.fontid = l.fontid";

// The positions follow the select list of kRowColumns. Column 4 comes from the left join and is
// null for a row without a face entry; the record then has no face index, which is not the same as
// index 0.
QVariantMap rowRecord(const SqliteStatement& stmt) {
    QVariantMap row{{"fontid", stmt.int64Value(0)},
                    {"fontname", stmt.textValue(1)},
                    {"ps_name", stmt.textValue(2)},
                    {"ttfPath", stmt.textValue(3)},
                    {"isLocalFont", 1}};
    if (!stmt.isNull(4)) row.insert(KXLocalFontsStore::kFaceIndexKey, stmt.int64Value(4));
    return row;
}

// Face entries whose row is gone.
void forgetOrphanFaces(SqliteDatabase& db) {
    // Nothing ties the two tables together in the schema, so each method that deletes rows has to
    // call this.
    db.run(QStringLiteral("delete from localFontFaces where fontid not in (select fontid from localFonts)"));
}

}  // namespace

const QString KXLocalFontsStore::kFacePrefix = QStringLiteral("fc:");

std::shared_ptr<KXLocalFontsStore> KXLocalFontsStore::shared() {
    // The static is initialised once even if several threads arrive together, so they share one
    // connection and one queue.
    static const std::shared_ptr<KXLocalFontsStore> store = std::make_shared<KXLocalFontsStore>();
    return store;
}

KXLocalFontsStore::KXLocalFontsStore() : m_db(std::make_unique<SqliteDatabase>()) {}

KXLocalFontsStore::~KXLocalFontsStore() {
    m_queue.reset();  // its last statement ends before the database closes
}

QString KXLocalFontsStore::databasePath() {
    return KXPaths::ensureDir(KXPaths::fontsDownloadDir()) + "/localfonts.sqlite";
}

Dispatch::SerialQueue& KXLocalFontsStore::queue() {
    // Created at first use and under the mutex, since two threads could otherwise make a queue
    // each, and their work on the one connection would no longer take turns.
    QMutexLocker lock(&m_mutex);
    if (!m_queue) m_queue = std::make_unique<Dispatch::SerialQueue>(QStringLiteral("localFontsQueue"));
    return *m_queue;
}

// Must run on the queue, as it changes m_db and m_dbFile without a lock. If it fails the database
// stays closed, and the next withDb() tries again.
void KXLocalFontsStore::openOnQueue() {
    if (!m_db->open(databasePath(), SqliteDatabase::Mode::ReadWriteCreate)) {
        KXLogDebug(QStringLiteral("local fonts database not opened: %1").arg(m_db->lastError()));
        return;
    }
    // Remembers which file was opened, for withDb() to compare with what lies at the path later.
    m_dbFile = FileIdentity::of(m_db->path());
    // A failure here is only logged and leaves the database open; statements on the absent table
    // then fail one by one.
    if (!m_db->exec(QLatin1String(kCreateLocalFonts)) || !m_db->exec(QLatin1String(kCreateLocalFontFaces)) ||
        !m_db->exec(QLatin1String(kCreateScanCache)))
        KXLogDebug(QStringLiteral("local fonts table not created: %1").arg(m_db->lastError()));
}

void KXLocalFontsStore::openReplacingUnusable() {
    queue().sync([this] {
        // Closed before the file is removed, or the connection would go on using the deleted one.
        m_db->close();
        const QString path = databasePath();
        const QFileInfo file(path);
        // Only a file no larger than kUnusableDatabaseSize is thrown away; a larger one is opened
        // with its rows.
        if (file.exists() && file.size() <= kUnusableDatabaseSize) {
            QFile::remove(path);
            // SQLite could take a journal left beside the new database for its own and roll it
            // back into the fresh file.
            QFile::remove(path + "-journal");
        }
        openOnQueue();
    });
}

void KXLocalFontsStore::open() {
    queue().sync([this] { openOnQueue(); });
}

void KXLocalFontsStore::withDb(const std::function<void(SqliteDatabase&)>& fn) {
    // The caller waits until fn is done, so the functions passed in here can fill their caller's
    // local variables by reference.
    queue().sync([&] {
        // If the file was deleted or replaced meanwhile, the open connection still points to the
        // old one and its writes would be lost with it. Closing makes the next line open, and if
        // need be create, the file at the path.
        if (m_db->isOpen() && FileIdentity::of(m_db->path()) != m_dbFile) m_db->close();
        if (!m_db->isOpen()) openOnQueue();
        // When the file cannot be opened fn does not run, and the reading methods return their
        // empty result.
        if (m_db->isOpen()) fn(*m_db);
    });
}

void KXLocalFontsStore::insert(const QVariantList& records) {
    QStringList columns, marks;
    for (const Column& c : kColumns) {
        columns << QLatin1String(c.column);
        marks << QStringLiteral("?");
    }
    withDb([&](SqliteDatabase& db) {
        // One transaction for the whole list: the rows and their face entries are stored together,
        // and SQLite syncs the file once instead of for each row.
        SqliteTransaction transaction(db);
        // The id is the primary key: a record whose id is stored already is left out.
        SqliteStatement insert =
            db.prepare(QStringLiteral("insert or ignore into localFonts (%1) values (%2)")
                           .arg(columns.join(","), marks.join(",")));
        SqliteStatement clearFace = db.prepare(QStringLiteral("delete from localFontFaces where fontid = ?"));
        SqliteStatement putFace =
            db.prepare(QStringLiteral("insert into localFontFaces (fontid, faceIndex) values (?, ?)"));
        // Checked before the first record, so that a statement that could not be prepared is never
        // bound.
        bool failed =
            !transaction.isActive() || !insert.isValid() || !clearFace.isValid() || !putFace.isValid();
        for (const QVariant& v : records) {
            if (failed) break;
            const QVariantMap record = v.toMap();
            const std::optional<qint64> fontid = integer(record.value("fontid"));
            if (!fontid) continue;  // the service gave it no id
            // SQLite numbers parameters from 1. The loop below must visit kColumns in the order
            // that built the column list.
            int index = 1;
            for (const Column& c : kColumns) {
                // Each parameter is bound anew for each record, null included, because SQLite
                // keeps bindings across a reset and the previous record's value would show
                // through. A value in an integer column that does not read as a number is stored
                // as text.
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
            // An ignored insert changes no row, and the row stored earlier keeps its face entry.
            // After a failure the loop ends at its next turn.
            if (failed || db.changes() == 0) continue;
            // A new row: its face entry is the record's, whatever an earlier row of the id left.
            clearFace.bindInt(1, *fontid);
            failed = !clearFace.runToEnd();
            clearFace.reset();
            // Most records need no entry: newFonts() sets the index only for faces of collections
            // or with an index above 0.
            const std::optional<qint64> face = integer(record.value(QLatin1String(kFaceIndexKey)));
            if (failed || !face) continue;
            putFace.bindAll({*fontid, *face});
            failed = !putFace.runToEnd();
            putFace.reset();
        }
        // commit() is tried only if every statement ran, so one failure leaves the whole list
        // uncommitted.
        if (failed || !transaction.commit())
            KXLogError(QStringLiteral("**********数据插入失败******exception：%1").arg(db.lastError()));
    });
    KXLogDebug(QStringLiteral("------------插入本地数据数据成功"));
}

void KXLocalFontsStore::removeByName(const QString& fontName, const QString& psName) {
    withDb([&](SqliteDatabase& db) {
        // Both names must match, and every row with that pair goes. A row with a null name is
        // never matched, since "=" is not true for null in SQL.
        db.run(QStringLiteral("delete from localFonts where fontName = ? and fontPSName = ?"),
               {fontName, psName});
        forgetOrphanFaces(db);
    });
}

void KXLocalFontsStore::removeRowsNotOffered(const QSet<QString>& offered,
                                             const std::function<bool(const QString&)>& keep) {
    withDb([&](SqliteDatabase& db) {
        // The ids are collected first and deleted after the loop, so the table does not change
        // under the select that reads it.
        QList<qint64> vanished;
        SqliteStatement rows =
            db.prepare(QStringLiteral("select fontid, fontPSName, ttfPath from localFonts"));
        while (rows.step() == SqliteStatement::Step::Row) {
            if (offered.contains(rows.textValue(1))) continue;
            // Asked only about rows whose name is not offered, and an empty function keeps none of
            // them. It runs inside withDb(), so other database work waits for it.
            if (keep && keep(rows.textValue(2))) continue;
            vanished << rows.int64Value(0);
        }
        // With nothing to remove, no write transaction is begun.
        if (vanished.isEmpty()) return;
        SqliteTransaction transaction(db);
        SqliteStatement remove = db.prepare(QStringLiteral("delete from localFonts where fontid = ?"));
        for (qint64 id : vanished) {
            remove.bindAll({id});
            remove.runToEnd();
            remove.reset();
        }
        // Inside the transaction, so rows and their face entries disappear together.
        forgetOrphanFaces(db);
        if (!transaction.commit())
            KXLogDebug(QStringLiteral("vanished fonts not removed: %1").arg(db.lastError()));
    });
}

QHash<QString, int> KXLocalFontsStore::hashCounts() {
    // Two rows with one hash and one row with another give the counts 2 and 1. newFonts() needs
    // the numbers, not just the set, to recognise several copies of a font.
    QHash<QString, int> counts;
    withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt = db.prepare(QStringLiteral("select fontMd5Str from localFonts"));
        while (stmt.step() == SqliteStatement::Step::Row) ++counts[stmt.textValue(0)];
    });
    return counts;
}

QVariantList KXLocalFontsStore::rows() {
    QVariantList rows;
    withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt =
            db.prepare(QLatin1String(kRowColumns) + QStringLiteral(" order by l.addTime desc"));
        while (stmt.step() == SqliteStatement::Step::Row) rows.append(rowRecord(stmt));
    });
    return rows;
}

QVariantList KXLocalFontsStore::rowsWithIds(const QList<qint64>& ids) {
    QVariantList rows;
    withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt = db.prepare(QLatin1String(kRowColumns) + QStringLiteral(" where l.fontid = ?"));
        for (qint64 id : ids) {
            // The result follows the order of ids, not that of the table. An unknown id adds
            // nothing, and one given twice adds its row twice.
            stmt.bindInt(1, id);
            while (stmt.step() == SqliteStatement::Step::Row) rows.append(rowRecord(stmt));
            stmt.reset();
        }
    });
    return rows;
}

std::vector<KXFontBaseModelPtr> KXLocalFontsStore::searchByName(const QString& keyWord) {
    std::vector<KXFontBaseModelPtr> models;
    withDb([&](SqliteDatabase& db) {
        // LIKE ignores case for ASCII letters only. An empty keyword matches every row that has a
        // name.
        SqliteStatement stmt =
            db.prepare(QStringLiteral("select fontid, fontName, fontPSName, ttfPath from "
                                      "localFonts where fontName like '%' || ? || '%'"));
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

std::vector<KXLocalFontsStore::PathRow> KXLocalFontsStore::pathRows() {
    std::vector<PathRow> rows;
    withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt = db.prepare(QStringLiteral("select fontid, fontName, ttfPath from localFonts"));
        while (stmt.step() == SqliteStatement::Step::Row)
            rows.push_back({stmt.int64Value(0), stmt.textValue(1), stmt.textValue(2)});
    });
    return rows;
}

QHash<QString, KXLocalFontsStore::CachedAnalysis> KXLocalFontsStore::cachedAnalyses(bool faces,
                                                                                    const QString& locale) {
    QHash<QString, CachedAnalysis> cache;
    withDb([&](SqliteDatabase& db) {
        // SQLite itself tests whether info marks a rejection, so the records, by far the largest
        // column, are not loaded for every file. cachedRecord() fetches them singly.
        SqliteStatement stmt =
            db.prepare(QStringLiteral("select path, size, mtime, pName, md5, info = '' from scanCache "
                                      "where locale = ? and (substr(path, 1, 3) = 'fc:') = ?"));
        // The comparison in the query yields 1 for face keys and 0 for file paths, which is
        // matched with this flag. The prefix and its length are written out in the SQL here and in
        // saveAnalyses(), so a change of kFacePrefix must be made there too.
        stmt.bindAll({locale, faces ? 1 : 0});
        while (stmt.step() == SqliteStatement::Step::Row)
            cache.insert(stmt.textValue(0), {stmt.int64Value(1), stmt.int64Value(2), stmt.intValue(5) != 0,
                                             stmt.textValue(3), stmt.textValue(4)});
    });
    return cache;
}

void KXLocalFontsStore::saveAnalyses(bool faces, const std::vector<Analysis>& fresh,
                                     const QSet<QString>& seen, const QString& locale) {
    withDb([&](SqliteDatabase& db) {
        QStringList stale;
        // Limited to one kind of key, since seen covers only that kind: a folder scan must not
        // delete the cached faces. It is not limited by locale, because a path has one row
        // whatever its locale.
        SqliteStatement keys =
            db.prepare(QStringLiteral("select path from scanCache where (substr(path, 1, 3) = 'fc:') = ?"));
        keys.bindAll({faces ? 1 : 0});
        while (keys.step() == SqliteStatement::Step::Row)
            if (!seen.contains(keys.textValue(0))) stale << keys.textValue(0);
        // A scan that found nothing new and nothing gone writes nothing.
        if (stale.isEmpty() && fresh.empty()) return;
        SqliteTransaction transaction(db);
        SqliteStatement remove = db.prepare(QStringLiteral("delete from scanCache where path = ?"));
        for (const QString& key : stale) {
            remove.bindAll({key});
            remove.runToEnd();
            remove.reset();
        }
        // The path is the primary key, so a changed file, or one analysed under another locale,
        // takes the place of its old row.
        SqliteStatement put = db.prepare(
            QStringLiteral("insert or replace into scanCache(path, size, mtime, locale, pName, md5, info) "
                           "values (?,?,?,?,?,?,?)"));
        for (const Analysis& a : fresh) {
            // A rejected file gets a row too, with null for name and hash, so that the next scan
            // knows it by size and time.
            const QString json = a.info ? QString::fromUtf8(Json::write(*a.info)) : QString("");
            put.bindAll({a.key, a.size, a.mtime, locale, a.info ? storeText(*a.info, "pName") : QVariant(),
                         a.info ? storeText(*a.info, "font_md5") : QVariant(), json});
            put.runToEnd();
            put.reset();
        }
        if (!transaction.commit()) KXLogDebug(QStringLiteral("scan cache not saved: %1").arg(db.lastError()));
    });
}

QByteArray KXLocalFontsStore::cachedRecord(const QString& key) {
    QByteArray json;
    withDb([&](SqliteDatabase& db) {
        SqliteStatement stmt = db.prepare(QStringLiteral("select info from scanCache where path = ?"));
        stmt.bindAll({key});
        // Without a row for the key the result stays empty.
        if (stmt.step() == SqliteStatement::Step::Row) json = stmt.textValue(0).toUtf8();
    });
    return json;
}
