#include "ServiceCore/DataCore/KXBaseDBManager.h"

#include "Home/HomeData/KXCatalogueSql.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/NoRoom.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Sqlite/SqliteTransaction.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueFolding.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueNameAnswers.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueNameNarrowing.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueReadParts.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueShares.h"
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueSort.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueNameIndex.h"
#include "ServiceCore/DataCore/KXCatalogueRowStore.h"
#include "ServiceCore/DataCore/KXCatalogueSchema.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <malloc.h>
#include <sys/mman.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>

using namespace KXCatalogueRead;

namespace {

// Columns an update writes, in order; fontid last so the UPDATE can bind it in WHERE.
const QStringList& updateColumns() {
    static const QStringList columns = {
        "fontname",  "image",        "night_image", "download_url",  "time",        "heat",
        "ps_name",   "font_weight",  "type",        "language",      "tags",        "show_img",
        "codeid",    "default_sort", "partner_id",  "ser_name_take", "m_made_time", "font_en_name",
        "new_image", "is_sell",      "is_install",  "marketing",     "is_show",     "is_sort_default",
        "sort_name", "has_info",     "fontid"};
    return columns;
}

// Columns of each table of a database, names in lower case (SQLite ignores their case).
using TableColumns = QHash<QString, QSet<QString>>;
TableColumns tableColumns(SqliteDatabase& db) {
    TableColumns tables;
    SqliteStatement stmt = db.prepare(
        QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                       "WHERE m.type = 'table'"));
    while (stmt.isValid() && stmt.step() == SqliteStatement::Step::Row)
        tables[stmt.textValue(0).toLower()].insert(stmt.textValue(1).toLower());
    return tables;
}

// The tables and columns the program reads and writes: those of its own schema.
const TableColumns& catalogueColumns() {
    static const TableColumns columns = [] {
        SqliteDatabase db;
        db.open(QStringLiteral(":memory:"), SqliteDatabase::Mode::ReadWriteCreate);
        for (const QString& sql : KXCatalogueSchema::createStatements()) db.exec(sql);
        return tableColumns(db);
    }();
    Q_ASSERT(columns.contains(QStringLiteral("fp_fonts")));
    return columns;
}

// The font id of an update record: a positive integer the id columns can hold,
// as a JSON number or its decimal text; 0 for anything else (booleans too).
int recordFontId(const QVariant& value) {
    qint64 id = 0;
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            id = value.toLongLong();
            break;
        case QMetaType::Double: {
            const double d = value.toDouble();
            if (d == std::floor(d) && std::fabs(d) <= std::numeric_limits<int>::max()) id = qint64(d);
            break;
        }
        case QMetaType::QString: {
            bool ok = false;
            const qint64 n = value.toString().toLongLong(&ok);
            if (ok && QString::number(n) == value.toString()) id = n;
            break;
        }
        default:
            break;
    }
    return id > 0 && id <= std::numeric_limits<int>::max() ? int(id) : 0;
}

// Managers by file, one per database for the process.
QMutex g_managersMutex;
QHash<QString, KXBaseDBManager*>& managers() {
    static QHash<QString, KXBaseDBManager*> byPath;  // live as long as the process
    return byPath;
}

}  // namespace

// A read's own connection, registered so that a newer read on the same channel
// can interrupt it.
class KXBaseDBManager::Reader {
  public:
    Reader(KXBaseDBManager& manager, const QString& channel, quint64 ticket = 0)
        : m_manager(manager),
          m_lock(manager.m_fileLock),
          m_channel(channel),
          m_ticket(channel.isEmpty() ? 0 : ticket) {
        if (m_ticket) {
            // A newer read was asked for before this one started: it must not interrupt that one.
            QMutexLocker lock(&manager.m_runningMutex);
            m_stale = manager.m_tickets.value(channel) != m_ticket;
            if (m_stale) return;
        }
        if (!manager.openConnection(m_db)) return;
        QMutexLocker lock(&manager.m_runningMutex);
        if (!channel.isEmpty()) {
            // Asked again with the registration: a newer read may have been asked for
            // and started while the connection opened. This one then ends, and
            // never interrupts that one.
            if (m_ticket && manager.m_tickets.value(channel) != m_ticket) {
                m_stale = true;
                m_db.close();
                return;
            }
            if (sqlite3* older = manager.m_runningByChannel.value(channel)) sqlite3_interrupt(older);
            m_generation = ++manager.m_generation[channel];
            manager.m_runningByChannel.insert(channel, m_db.handle());
        }
    }
    ~Reader() {
        if (!m_db.isOpen()) return;
        QMutexLocker lock(&m_manager.m_runningMutex);
        if (!m_channel.isEmpty() && m_manager.m_runningByChannel.value(m_channel) == m_db.handle())
            m_manager.m_runningByChannel.remove(m_channel);
        // Closed under the lock: nobody interrupts a connection that is gone.
        m_db.close();
    }
    SqliteDatabase& db() { return m_db; }
    bool isOpen() const { return m_db.isOpen(); }
    // A newer read on the channel was asked for before this one started.
    bool stale() const { return m_stale; }
    // A newer read on the channel has started or been asked for (checked between steps).
    bool superseded() { return m_stale || m_manager.channelMovedOn(m_channel, m_ticket, m_generation); }

  private:
    KXBaseDBManager& m_manager;
    std::shared_lock<std::shared_mutex> m_lock;
    SqliteDatabase m_db;
    QString m_channel;
    quint64 m_ticket = 0;
    bool m_stale = false;
    quint64 m_generation = 0;
};

KXBaseDBManager& KXBaseDBManager::shareDBManager() {
    static KXBaseDBManager& shared = managerForPath((installCatalogueIfMissing(), KXPaths::catalogueFile()));
    return shared;
}

KXBaseDBManager& KXBaseDBManager::managerForPath(const QString& path) {
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&g_managersMutex);
    KXBaseDBManager*& manager = managers()[key];
    if (!manager) manager = new KXBaseDBManager(key);
    return *manager;
}

KXBaseDBManager::KXBaseDBManager()
    : KXBaseDBManager((installCatalogueIfMissing(), KXPaths::catalogueFile())) {}

KXBaseDBManager::KXBaseDBManager(const QString& path)
    : m_path(path),
      m_rows(std::make_shared<KXCatalogueRowStore>()),
      m_everyName(std::make_shared<EveryNameAhead>()),
      m_nameFinds(std::make_unique<NameFinds>()) {
    // WAL lets readers on their own connections run beside a writer. The mode
    // is kept in the file; a file that cannot take it is still read.
    SqliteDatabase db;
    if (!db.open(m_path)) {
        if (!db.failedForRoom()) {
            KXLogError(QStringLiteral("catalogue: %1").arg(db.lastError()));
            return;
        }
        // Read as it is until there is room (see openConnection).
        m_openable = true;
        return;
    }
    m_openable = true;
    if (!db.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        KXLogError(QStringLiteral("catalogue: no WAL: %1").arg(db.lastError()));
    addReadIndexes();
}

void KXBaseDBManager::addReadIndexes() {
    // Once per file, on the write queue: reads go on meanwhile (WAL), and
    // their statements use the indexes once they are there.
    myQueue()->async([this] {
        std::shared_lock fileLock(m_fileLock);
        SqliteDatabase db;
        if (!openConnection(db)) return;
        for (const QString& sql : KXCatalogueSchema::readIndexStatements())
            if (!db.exec(sql)) KXLogWarn(QStringLiteral("catalogue index: %1").arg(db.lastError()));
    });
}

KXBaseDBManager::~KXBaseDBManager() {
    // Work still queued uses the manager.
    std::shared_ptr<Dispatch::SerialQueue> queue;
    {
        std::lock_guard lock(m_queueMutex);
        queue = m_queue;
    }
    if (queue) queue->sync([] {});
}

std::shared_ptr<Dispatch::SerialQueue> KXBaseDBManager::myQueue() const {
    std::lock_guard lock(m_queueMutex);
    if (!m_queue) m_queue = std::make_shared<Dispatch::SerialQueue>(QStringLiteral("KXBaseDBManager"));
    return m_queue;
}

void KXBaseDBManager::setMyQueue(std::shared_ptr<Dispatch::SerialQueue> queue) {
    if (!queue) return;
    std::shared_ptr<Dispatch::SerialQueue> previous;
    {
        std::lock_guard lock(m_queueMutex);
        previous = std::exchange(m_queue, std::move(queue));
    }
    // A write queued on the old queue must not run beside one on the new.
    if (previous && !previous->isCurrent()) previous->sync([] {});
}

bool KXBaseDBManager::openConnection(SqliteDatabase& db) const {
    if (!m_openable) return false;
    if (db.open(m_path)) {
        m_saidNoRoom = false;
        return true;
    }
    if (!db.failedForRoom()) {
        KXLogError(QStringLiteral("catalogue: %1").arg(db.lastError()));
        return false;
    }
    // A full or read-only disk takes no shared memory for the write-ahead log:
    // the catalogue is still read, as the file holds it; a write fails.
    if (!m_saidNoRoom.exchange(true))
        KXLogError(
            QStringLiteral("catalogue read only, %1").arg(noRoomOnDisk(QFileInfo(m_path).absolutePath())));
    if (db.open(m_path, SqliteDatabase::Mode::AsItIs)) return true;
    KXLogError(QStringLiteral("catalogue: %1").arg(db.lastError()));
    return false;
}

bool KXBaseDBManager::isOpen() const {
    SqliteDatabase db;
    std::shared_lock lock(m_fileLock);
    return openConnection(db);
}

QString KXBaseDBManager::codeidCondition() {
    // A NULL codeid reads 0, as the row mapping reads it; a bare comparison
    // would drop such rows under every setting.
    const UserDefaults& defaults = UserDefaults::standard();
    const bool big = defaults.integer(KXDefaultsKey::bigFontsSet) != 0;
    const bool gb12345 = defaults.integer(KXDefaultsKey::GB12345Fonts) != 0;
    if (big && gb12345) return QStringLiteral("ifnull(codeid, 0) != 0");
    if (big) return QStringLiteral("ifnull(codeid, 0) != 2");
    if (gb12345) return QStringLiteral("ifnull(codeid, 0) != 3");
    return QStringLiteral("ifnull(codeid, 0) NOT IN (2, 3)");
}

quint64 KXBaseDBManager::takeChannelTicket(const QString& channel) {
    QMutexLocker lock(&m_runningMutex);
    ++m_generation[channel];
    if (sqlite3* running = m_runningByChannel.value(channel)) sqlite3_interrupt(running);
    return ++m_tickets[channel];
}

void KXBaseDBManager::interruptReads(const QString& channel) {
    QMutexLocker lock(&m_runningMutex);
    ++m_generation[channel];
    if (sqlite3* running = m_runningByChannel.value(channel)) sqlite3_interrupt(running);
}

KXSqlQuery KXBaseDBManager::wholeCatalogueQuery(bool shownOnly) {
    KXSqlQuery query;
    query.whole = {codeidCondition(), shownOnly};
    query.sql = wholeCatalogueSql(query.whole);
    return query;
}

QString KXBaseDBManager::wholeCatalogueSql(const KXSqlQuery::Whole& whole, bool inRowRange) {
    // A read of every font also takes what the shown-only read and the tag
    // choices filter on, so that its rows can answer those too.
    QString sql =
        whole.shownOnly
            ? QStringLiteral("SELECT %1 FROM fp_fonts WHERE %2 AND is_show = 1")
            : QStringLiteral("SELECT %1, is_show = 1 AS kx_shown, tags AS kx_tags FROM fp_fonts WHERE %2");
    sql = sql.arg(KXCatalogueSql::recordColumns(), whole.condition);
    if (inRowRange) sql += QStringLiteral(" AND rowid BETWEEN ? AND ?");
    return sql;
}

bool KXBaseDBManager::channelMovedOn(const QString& channel, quint64 ticket, quint64 generation) {
    if (channel.isEmpty()) return false;
    QMutexLocker lock(&m_runningMutex);
    return m_generation.value(channel) != generation || (ticket && m_tickets.value(channel) != ticket);
}

KXFontEntryList KXBaseDBManager::readEntries(const KXSqlQuery& query, bool foldFamilies, bool* interrupted,
                                             StampedEntries* stamped, const QString& since) {
    if (interrupted) *interrupted = false;
    // Taken before the marks and the read: a change from here on moves the version.
    const std::optional<quint64> version = stamped ? m_rows->version() : std::nullopt;
    const MarkSets marks = MarkSets::take();
    const QString keptKey = query.keep || stamped ? keptAnswerKey(query, foldFamilies, marks) : QString();
    if (stamped) {
        stamped->version = version;
        stamped->stamp = version ? QString::number(*version) + u'\x1d' + keptKey : QString();
        stamped->unchanged = !since.isEmpty() && since == stamped->stamp;
        if (stamped->unchanged) return {};
    }
    if (query.keep)
        if (const auto kept = m_rows->answer(); kept && kept->key == keptKey)
            return withOwnRecords(kept->entries);
    ReadRows read;
    Scratch<ReadFont>& fonts = read.fonts;
    Scratch<std::pair<qint64, qint64>>& keys = read.keys;
    Scratch<uint32_t> families;  // by font, when folded: its family number
    uint32_t familyCount = 0;
    const bool sortAfter = query.order != KXSqlQuery::Order::Sql;
    const bool tableOrder = query.order == KXSqlQuery::Order::TableOrder;
    const QHash<int, int> ranks =
        query.order == KXSqlQuery::Order::ListedFirst ? ranksOf(query.orderList) : QHash<int, int>();
    // Each font of the answer in the order read, with the keys it is sorted on.
    auto add = [&](ReadRows& into, KXCatalogueRowRef row, qint64 defaultSort, qint64 tablePlace) {
        ReadFont font = ReadFont::of(std::move(row), marks);
        if (sortAfter) {
            const qint64 primary = tableOrder ? tablePlace
                                   : query.order == KXSqlQuery::Order::ListedFirst
                                       ? ranks.value(font.values().fontid, std::numeric_limits<int>::max())
                                       : font.values().heat;
            into.keys.emplace_back(primary, -defaultSort);
        }
        into.fonts.push_back(std::move(font));
    };
    // Before the connection opens, so that its page cache is there too; once
    // a thread's heap holds the block, this costs a call and no new pages.
    KXCatalogueHeapReserve::reserveBlock();
    KXCatalogueRowStore::Session store(*m_rows);
    bool keepable = query.keep;
    // For an answer kept after it is returned: its own session, begun with
    // this one; the store lives as long as it does.
    std::shared_ptr<KXCatalogueRowStore::Session> answerSession;
    if (keepable) {
        answerSession.reset(new KXCatalogueRowStore::Session(*m_rows),
                            [rows = m_rows](KXCatalogueRowStore::Session* session) { delete session; });
        answerSession->lookupsDone();
    }
    std::optional<Scratch<uint32_t>> keptPlaces;  // by font: its place in the kept rows
    // A whole read sorted after reading, under the condition of the whole rows
    // kept (taken after the session began: rows of a later version keep nothing).
    const auto kept =
        !query.whole.condition.isEmpty() && sortAfter && !tableOrder ? m_rows->catalogue() : nullptr;
    if (kept && kept->condition == query.whole.condition) {
        // On its channel, as a read of the file: a newer read asked for ends
        // it, and it ends the one running.
        quint64 generation = 0;
        if (!query.channel.isEmpty()) {
            QMutexLocker lock(&m_runningMutex);
            if (query.ticket && m_tickets.value(query.channel) != query.ticket) {
                if (interrupted) *interrupted = true;
                return {};
            }
            if (sqlite3* older = m_runningByChannel.value(query.channel)) sqlite3_interrupt(older);
            generation = ++m_generation[query.channel];
        }
        fonts.reserve(kept->rows.size());
        if (sortAfter) keys.reserve(kept->rows.size());
        if (foldFamilies) families.reserve(kept->rows.size());
        familyCount = kept->familyCount;
        const bool byTags = !query.whole.tagGroups.empty();
        if (keepable) keptPlaces.emplace().reserve(kept->rows.size());
        for (size_t i = 0; i < kept->rows.size(); ++i) {
            if (query.whole.shownOnly && !kept->shown[i]) continue;
            if (byTags && !kept->holdsTags(i, query.whole.tagGroups)) continue;
            add(read, kept->rows[i], kept->defaultSort[i], 0);
            if (foldFamilies) families.push_back(kept->families[i]);
            if (keptPlaces) keptPlaces->push_back(uint32_t(i));
        }
        if (channelMovedOn(query.channel, query.ticket, generation)) {
            if (interrupted) *interrupted = true;
            return {};
        }
    } else {
        Reader reader(*this, query.channel, query.ticket);
        if (reader.stale()) {
            if (interrupted) *interrupted = true;
            return {};
        }
        if (!reader.isOpen()) return {};
        SqliteDatabase& db = reader.db();
        // A newer read on the channel ends this one at any point, the
        // preparation of its statement included.
        auto endedByNewerRead = [&] {
            return reader.superseded() || sqlite3_errcode(db.handle()) == SQLITE_INTERRUPT;
        };
        // The rows of a statement, into the given rows; false when it cannot run.
        auto readStatement = [&](SqliteDatabase& connection, const KXSqlQuery& statement,
                                 KXCatalogueRowStore::Session& session, ReadRows& into) {
            SqliteStatement stmt = connection.prepare(statement.sql);
            if (!prepared(stmt, connection, statement)) return false;
            RowMapper mapper(stmt);
            const int defaultSort = tableOrder ? -1 : stmt.columnIndex(QStringLiteral("default_sort"));
            const int tablePlace = tableOrder ? stmt.columnIndex(QStringLiteral("kx_row")) : -1;
            Q_ASSERT(!tableOrder || tablePlace >= 0);
            // A whole read of every font keeps its rows for the whole reads after it.
            const int shown = query.whole.condition.isEmpty() || query.whole.shownOnly
                                  ? -1
                                  : stmt.columnIndex(QStringLiteral("kx_shown"));
            const int tags = shown >= 0 ? stmt.columnIndex(QStringLiteral("kx_tags")) : -1;
            std::shared_ptr<KXCatalogueRowStore::KeptCatalogue>& whole = into.whole;
            if (shown >= 0 && tags >= 0 && defaultSort >= 0) {
                whole = std::make_shared<KXCatalogueRowStore::KeptCatalogue>();
                whole->condition = query.whole.condition;
            }
            int sinceCheck = 0;
            into.step = stepRows(stmt, mapper, session, [&](KXCatalogueRowRef row) {
                const qint64 byDefault = defaultSort >= 0 ? stmt.int64Value(defaultSort) : 0;
                if (whole) {
                    // Kept only when every value fits the kept form, so that it answers exactly.
                    int size = 0;
                    const char* text = stmt.rawText(tags, &size);
                    if (byDefault == qint32(byDefault) &&
                        qint64(whole->tags.size()) + size <= std::numeric_limits<uint32_t>::max()) {
                        whole->rows.push_back(row);
                        whole->defaultSort.push_back(qint32(byDefault));
                        whole->shown.push_back(stmt.int64Value(shown) != 0);
                        whole->tags.append(text, size);
                        whole->tagsEnd.push_back(uint32_t(whole->tags.size()));
                    } else {
                        whole.reset();
                    }
                }
                add(into, std::move(row), byDefault, tablePlace >= 0 ? stmt.int64Value(tablePlace) : 0);
                if (++sinceCheck < 512) return true;
                sinceCheck = 0;
                return !reader.superseded();
            });
            if (into.step == SqliteStatement::Step::Error &&
                sqlite3_errcode(connection.handle()) != SQLITE_INTERRUPT && !reader.superseded())
                KXLogError(QStringLiteral("catalogue read failed: %1").arg(connection.lastError()));
            return true;
        };
        // A long table's whole read in parts, each on a connection and a thread
        // of its own, put together in the table's order. They read the same
        // view of the file only if no change began meanwhile: else (or when a
        // part cannot run) the table is read again in one statement.
        bool ran = false;
        const std::vector<std::pair<qint64, qint64>> parts =
            partsOfWholeRead(db, query, wholeCatalogueSql(query.whole));
        const std::optional<quint64> before = m_rows->version();
        if (!parts.empty() && before) {
            auto left = std::make_shared<PartsLeft>();
            left->store = m_rows;
            left->rows.resize(parts.size());
            for (size_t part = 0; part < parts.size(); ++part)
                left->sessions.push_back(std::make_unique<KXCatalogueRowStore::Session>(*m_rows));
            std::vector<char> partRan(parts.size(), 0);
            runShares(int(parts.size()), [&](int part) {
                const size_t at = size_t(part);
                SqliteDatabase own;
                if (part > 0 && !openConnection(own)) return;
                KXSqlQuery statement = query;
                statement.sql = wholeCatalogueSql(query.whole, true);
                statement.values = {parts[at].first, parts[at].second};
                partRan[at] =
                    readStatement(part == 0 ? db : own, statement, *left->sessions[at], left->rows[at]);
                left->sessions[at]->lookupsDone();
            });
            ran = m_rows->version() == before &&
                  std::all_of(partRan.begin(), partRan.end(), [](char r) { return r != 0; });
            if (ran) read = ReadRows::joined(left->rows);
            Dispatch::async(Dispatch::Priority::Low, [left] {
                left->sessions.clear();
                left->rows.clear();
            });
        }
        if (!ran && !reader.superseded()) ran = readStatement(db, query, store, read);
        if (!ran) {
            if (interrupted) *interrupted = endedByNewerRead();
            return {};
        }
        std::shared_ptr<KXCatalogueRowStore::KeptCatalogue>& whole = read.whole;
        if (endedByNewerRead()) {
            if (interrupted) *interrupted = true;
            return {};
        }
        if (read.step == SqliteStatement::Step::Error) {
            keepable = false;  // a part of the answer
            whole.reset();
            if (stamped) stamped->stamp.clear();
        }
        store.lookupsDone();
        if (foldFamilies || whole) {
            KXFamilyNumbers numbers(fonts.size());
            families.reserve(fonts.size());
            for (const ReadFont& font : fonts) families.push_back(numbers.of(*font.row.get()));
            familyCount = numbers.count();
        }
        if (whole) {
            // Its fonts are its rows, in the same order.
            whole->rows.shrink_to_fit();
            whole->defaultSort.shrink_to_fit();
            whole->shown.shrink_to_fit();
            whole->tags.squeeze();
            whole->tagsEnd.shrink_to_fit();
            whole->families.assign(families.begin(), families.end());
            whole->familyCount = familyCount;
            store.keepCatalogue(std::move(whole));
        }
    }

    // Integer keys only: the rows themselves never move while sorting.
    Scratch<uint32_t> order;
    if (sortAfter) {
        order = sortedPlaces(keys);
    } else {
        order.resize(fonts.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    }
    KXFontEntryList entries = entriesOf(fonts, order, foldFamilies ? &families : nullptr, familyCount, marks);
    if (keepable && keptPlaces) {
        // The answer goes to its caller first; the copy kept for later reads is
        // made afterwards on the pool, folded again from the same kept rows in
        // the same order (records of its own: nothing made yet is shared). Its
        // session began with this read's, so a change since keeps nothing.
        Dispatch::async(
            Dispatch::Priority::Low,
            [session = std::move(answerSession), kept, places = std::move(*keptPlaces),
             order = std::move(order), families = foldFamilies ? std::move(families) : Scratch<uint32_t>(),
             familyCount, foldFamilies, marks, keptKey]() mutable {
                Scratch<ReadFont> again;
                again.reserve(places.size());
                for (uint32_t place : places) again.push_back(ReadFont::of(kept->rows[place], marks));
                KXFontEntryList own =
                    entriesOf(again, order, foldFamilies ? &families : nullptr, familyCount, marks);
                session->keepAnswer(std::make_shared<const KXCatalogueRowStore::KeptAnswer>(
                    KXCatalogueRowStore::KeptAnswer{keptKey, std::move(own)}));
                session.reset();  // hands the answer to the store while it is alive
            });
    } else if (keepable) {
        // Records of its own, copied in pieces at once as the list was folded.
        store.keepAnswer(std::make_shared<const KXCatalogueRowStore::KeptAnswer>(
            KXCatalogueRowStore::KeptAnswer{keptKey, withOwnRecordsInShares(entries)}));
    }
    return entries;
}

std::optional<KXFontEntryList> KXBaseDBManager::fontsWithNameContaining(const QString& text,
                                                                        const QString& channel,
                                                                        bool* interrupted) {
    if (interrupted) *interrupted = false;
    if (!KXCatalogueNameIndex::answers(text)) return std::nullopt;
    // Reads registered on the channel since this one began supersede it.
    quint64 began = 0;
    if (!channel.isEmpty()) {
        QMutexLocker lock(&m_runningMutex);
        began = ++m_generation[channel];
    }
    auto superseded = [&] {
        if (channel.isEmpty()) return false;
        QMutexLocker lock(&m_runningMutex);
        return m_generation.value(channel) != began;
    };
    const std::shared_ptr<const KXCatalogueNameIndex> index = nameIndex();
    if (!index) return std::nullopt;
    const MarkSets marks = MarkSets::take();
    const bool fold = KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState();
    // Among the fonts found for an earlier text this one holds, when there is one.
    const NameFinds::Found found = m_nameFinds->containing(index, text);
    if (superseded()) {
        if (interrupted) *interrupted = true;
        return KXFontEntryList();
    }
    if (found->size() != index->size()) return entriesOfNames(*index, *found, marks, fold);
    // Every name holds the text: a copy of the answer kept for it (made
    // ahead, or here), else one made here (and one kept for the next).
    return m_everyName->take(m_rows, everyNameKey(fold, marks),
                             [&] { return entriesOfNames(*index, *found, marks, fold); });
}

bool KXBaseDBManager::prepareNameIndex() {
    const std::shared_ptr<const KXCatalogueNameIndex> index = nameIndex();
    if (!index) return false;
    // Made while the program idles after start, not at the first key typed;
    // not again when the page opens again and it is still kept.
    if (!m_everyName->prepare(*m_rows)) return true;
    // And one more, dropped at once: the heaps of the threads that make
    // answers grow now and keep what it freed for the first answer of a key.
    std::vector<uint32_t> every(index->size());
    std::iota(every.begin(), every.end(), 0u);
    entriesOfNames(*index, every, MarkSets::take(),
                   KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState());
    return true;
}

std::shared_ptr<const KXCatalogueNameIndex> KXBaseDBManager::nameIndex() {
    if (auto names = m_rows->names()) return names;
    std::lock_guard building(m_nameIndexBuild);
    if (auto names = m_rows->names()) return names;  // made while this one waited
    auto index = std::make_shared<KXCatalogueNameIndex>();
    KXCatalogueHeapReserve::reserveBlock();
    Reader reader(*this, {});
    if (!reader.isOpen()) return nullptr;
    // Whole rows, so that the index shares the rows every list already holds.
    KXCatalogueRowStore::Session store(*m_rows);
    SqliteDatabase& db = reader.db();
    SqliteStatement stmt = db.prepare(
        QStringLiteral("SELECT %1 FROM fp_fonts ORDER BY rowid").arg(KXCatalogueSql::recordColumns()));
    if (!prepared(stmt, db, {})) return nullptr;
    RowMapper mapper(stmt);
    const SqliteStatement::Step step = stepRows(stmt, mapper, store, [&](KXCatalogueRowRef row) {
        index->add(std::move(row));
        return true;
    });
    if (step == SqliteStatement::Step::Error) {
        KXLogError(QStringLiteral("catalogue names: %1").arg(db.lastError()));
        return nullptr;
    }
    index->finish();
    // The search keywords beside the names (a few hundred): a text no keyword
    // holds goes to the names without asking the file.
    SqliteStatement keywords = db.prepare(QStringLiteral("SELECT keyword FROM fp_keyword"));
    if (keywords.isValid()) {
        SqliteStatement::Step read;
        while ((read = keywords.step()) == SqliteStatement::Step::Row) {
            int size = 0;
            const char* text = keywords.rawText(0, &size);
            if (text) index->addKeyword(QByteArrayView(text, size));
        }
        if (read == SqliteStatement::Step::Done) index->keywordsDone();
    }
    store.keepNames(index);
    return index;
}

bool KXBaseDBManager::keywordsMayHold(const QString& text) {
    if (!KXCatalogueNameIndex::answers(text)) return true;
    const std::shared_ptr<const KXCatalogueNameIndex> index = m_rows->names();
    return !index || index->keywordsHold(text);
}

void KXBaseDBManager::read(const std::function<void(SqliteDatabase*)>& fn) {
    Reader reader(*this, {});
    if (reader.isOpen()) fn(&reader.db());
}

KXFontEntryList KXBaseDBManager::homeBaseDataArrayBySqlStr(const KXSqlQuery& query, bool* interrupted) {
    return readEntries(query, true, interrupted);
}

KXBaseDBManager::StampedEntries KXBaseDBManager::homeEntriesSince(const KXSqlQuery& query,
                                                                  const QString& since) {
    StampedEntries answer;
    answer.entries = readEntries(query, true, &answer.interrupted, &answer, since);
    return answer;
}

bool KXBaseDBManager::readsCurrentFile(const StampedEntries& answer) const {
    const std::optional<quint64> now = m_rows->version();
    return !now || answer.version == now;
}

KXFontEntryList KXBaseDBManager::dataArrayBySqlStr(const KXSqlQuery& query, bool* interrupted) {
    return readEntries(query, KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState(), interrupted);
}

KXFontEntryList KXBaseDBManager::soringDataBySqlString(const KXSqlQuery& query, bool* interrupted) {
    return dataArrayBySqlStr(query, interrupted);
}

qint64 KXBaseDBManager::countBySqlStr(const KXSqlQuery& query) {
    qint64 count = -1;
    Reader reader(*this, query.channel);
    if (!reader.isOpen()) return count;
    SqliteStatement stmt = reader.db().prepare(QStringLiteral("SELECT count(*) FROM (%1)").arg(query.sql));
    if (prepared(stmt, reader.db(), query) && stmt.step() == SqliteStatement::Step::Row)
        count = stmt.int64Value(0);
    return count;
}

std::optional<qint64> KXBaseDBManager::keptShownCountHolding(const QString& condition,
                                                             const QByteArray& text) const {
    const std::shared_ptr<const KXCatalogueRowStore::KeptCatalogue> kept = m_rows->catalogue();
    if (!kept || kept->condition != condition) return std::nullopt;
    const std::vector<std::vector<QByteArray>> groups{{text}};
    qint64 count = 0;
    for (size_t i = 0; i < kept->rows.size(); ++i)
        if (kept->shown[i] && kept->holdsTags(i, groups)) ++count;
    return count;
}

QVariant KXBaseDBManager::fontInfoByFontid(int fontid) {
    QString info = QStringLiteral("");
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT font_info FROM fp_fonts WHERE fontid = ?"));
        if (!prepared(stmt, *m_db, {{}, {fontid}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) info = stmt.textValue(0);
    });
    if (info.isEmpty()) return {};
    QString error;
    const QVariant parsed = Json::parse(info.toUtf8(), &error);
    if (!parsed.isValid()) {
        KXLogError(QStringLiteral("json解析失败：%1").arg(error));
        return {};
    }
    return parsed;
}

QString KXBaseDBManager::marketingInfoByFontid(int fontid) {
    QString marketing = QStringLiteral("");
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT marketing FROM fp_fonts WHERE fontid = ?"));
        if (!prepared(stmt, *m_db, {{}, {fontid}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) marketing = stmt.textValue(0);
    });
    return marketing;
}

QVariantMap KXBaseDBManager::vipInfoByViptype(const QString& vipType) {
    QVariantMap info;
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT rule, content FROM fp_vip_rule WHERE vip_type = ?"));
        if (!prepared(stmt, *m_db, {{}, {vipType}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) {
            info.insert(QStringLiteral("rule"), stmt.textValue(0));
            info.insert(QStringLiteral("content"), stmt.textValue(1));
        }
    });
    return info;
}

std::vector<KXWebActiveFontModelPtr> KXBaseDBManager::getSortnameAndHeatInfo() {
    QString sql = QStringLiteral("SELECT fontid, sort_name, heat, codeid, font_weight FROM fp_fonts WHERE ") +
                  codeidCondition();
    // A row without tags is no member font: NULL must not drop it.
    if (!KXCatalogueContext::current().isMembership())
        sql += QStringLiteral(" AND ifnull(tags, '') NOT LIKE '%,vip,%'");
    sql += QStringLiteral(" ORDER BY default_sort DESC, is_sort_default DESC");
    std::vector<KXWebActiveFontModelPtr> models;
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt = m_db->prepare(sql);
        if (!prepared(stmt, *m_db, {})) return;
        while (stmt.step() == SqliteStatement::Step::Row) {
            auto m = std::make_shared<KXWebActiveFontModel>();
            m->fontid = stmt.intValue(0);
            m->sort_name = stmt.textValue(1);
            m->heat = stmt.intValue(2);
            m->codeid = stmt.intValue(3);
            m->font_weight = stmt.intValue(4);
            models.push_back(std::move(m));
        }
    });
    return models;
}

QVariantList KXBaseDBManager::jsDesignFontInfoByFontids(const QString& fontids) {
    KXCatalogueContext& context = KXCatalogueContext::current();
    if (!context.isMembership()) return {};
    const QStringList activeList = context.webActiveFontList();
    const QSet<QString> active(activeList.cbegin(), activeList.cend());
    QList<QPair<int, QString>> rows;
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt = m_db->prepare(QStringLiteral(
            "SELECT fontid, fontname FROM fp_fonts WHERE instr(',' || ?1 || ',', ',' || fontid || ',') > 0 "
            "ORDER BY instr(',' || ?1 || ',', ',' || fontid || ',')"));
        if (!prepared(stmt, *m_db, {{}, {fontids}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) rows.append({stmt.intValue(0), stmt.textValue(1)});
    });
    const QString home = KXPaths::home();
    QVariantList entries;
    for (const auto& [fontid, name] : rows) {
        const QString id = QString::number(fontid);
        if (!active.contains(id)) continue;
        QString path = context.memberFontPath(fontid);
        if (path.startsWith(home + "/")) path = "~" + path.mid(home.size());
        entries.append(QVariantMap{{"id", id}, {"font_name", name}, {"path", path}});
    }
    return entries;
}

void KXBaseDBManager::updateDataWithdDatas(const QVariantList& records, const BoolBlock& callBack) {
    bool ok = false;
    myQueue()->sync([&] {
        std::shared_lock fileLock(m_fileLock);
        SqliteDatabase db;
        if (!openConnection(db)) {
            KXLogError(QStringLiteral("catalogue update: the database is not open"));
            return;
        }
        SqliteDatabase* m_db = &db;
        const QStringList& columns = updateColumns();
        QStringList assignments;
        for (qsizetype i = 0; i + 1 < columns.size(); ++i) assignments << columns.at(i) + " = ?";
        SqliteStatement exists =
            m_db->prepare(QStringLiteral("SELECT count(*) FROM fp_fonts WHERE fontid = ?"));
        SqliteStatement update = m_db->prepare(
            QStringLiteral("UPDATE fp_fonts SET %1 WHERE fontid = ?").arg(assignments.join(", ")));
        SqliteStatement insert =
            m_db->prepare(QStringLiteral("INSERT INTO fp_fonts (%1) VALUES (%2)")
                              .arg(columns.join(", "), QStringList(columns.size(), "?").join(", ")));
        if (!exists.isValid() || !update.isValid() || !insert.isValid()) {
            KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
            return;
        }
        SqliteTransaction transaction(*m_db);
        if (!transaction.isActive()) {
            KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
            return;
        }
        // Stored rows are forgotten before the change and again once it has
        // ended; reads meanwhile neither take nor keep rows.
        m_rows->beginChange();
        struct AfterUpdate {
            KXCatalogueRowStore& rows;
            ~AfterUpdate() { rows.endChange(); }
        } afterUpdate{*m_rows};
        for (qsizetype n = 0; n < records.size(); ++n) {
            const QVariant& item = records.at(n);
            const QVariantMap record = item.toMap();
            const int fontid = recordFontId(record.value(QStringLiteral("fontid")));
            if (item.typeId() != QMetaType::QVariantMap || fontid == 0) {
                KXLogError(QStringLiteral("catalogue update: record %1 has no valid font id").arg(n));
                return;  // rolls back
            }
            exists.reset();
            exists.bindInt(1, fontid);
            if (exists.step() != SqliteStatement::Step::Row) {
                KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
                return;
            }
            SqliteStatement& write = exists.int64Value(0) > 0 ? update : insert;
            write.reset();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QVariant value = record.value(columns.at(c));
                const bool container =
                    value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList;
                if (Json::isNull(value)) {
                    write.bindNull(int(c) + 1);
                } else {
                    write.bindText(int(c) + 1,
                                   container ? QString::fromUtf8(Json::write(value)) : Json::toText(value));
                }
            }
            if (!write.runToEnd()) {
                KXLogError(
                    QStringLiteral("catalogue update: font %1: %2").arg(fontid).arg(m_db->lastError()));
                return;
            }
        }
        ok = transaction.commit();
        if (!ok) KXLogError(QStringLiteral("catalogue update: commit failed: %1").arg(m_db->lastError()));
    });
    if (callBack) callBack(ok);
}

bool KXBaseDBManager::isUsableCatalogueFile(const QString& path, QString* why) {
    auto fail = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadOnly)) return fail(db.lastError());
    SqliteStatement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    if (!check.isValid() || check.step() != SqliteStatement::Step::Row) return fail(db.lastError());
    if (check.textValue(0) != QLatin1String("ok")) return fail(check.textValue(0));
    // Every query and update would fail on a missing column, and nothing repairs
    // a catalogue once it is in place.
    const TableColumns found = tableColumns(db);
    const TableColumns& needed = catalogueColumns();
    for (auto table = needed.cbegin(); table != needed.cend(); ++table) {
        const auto present = found.constFind(table.key());
        if (present == found.cend()) return fail(QStringLiteral("no table %1").arg(table.key()));
        for (const QString& column : table.value())
            if (!present->contains(column))
                return fail(QStringLiteral("table %1 has no column %2").arg(table.key(), column));
    }
    SqliteStatement fonts = db.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM fp_fonts)"));
    if (!fonts.isValid() || fonts.step() != SqliteStatement::Step::Row) return fail(db.lastError());
    if (fonts.int64Value(0) == 0) return fail(QStringLiteral("no fonts"));
    return true;
}

void KXBaseDBManager::replaceDatabaseFile(const QString& verifiedFile, const BoolBlock& done) {
    QString why;
    bool ok = isUsableCatalogueFile(verifiedFile, &why);
    if (!ok)
        KXLogError(QStringLiteral("catalogue swap: %1 refused: %2").arg(verifiedFile, why));
    else
        ok = replaceDatabaseFile(verifiedFile) && isOpen();
    if (done) done(ok);
}

bool KXBaseDBManager::installCatalogueIfMissing() {
    const QString target = KXPaths::catalogueFile();
    if (QFileInfo::exists(target)) return true;
    const QString shipped = KXPaths::resourcesDir() + "/fonts.sqlite";
    KXPaths::ensureDir(QFileInfo(target).absolutePath());
    // Copy beside the target first so a half-written copy is never taken for the catalogue.
    const QString partial = target + ".part";
    QFile::remove(partial);
    if (!QFile::copy(shipped, partial)) {
        KXLogError(QStringLiteral("catalogue: cannot copy %1").arg(shipped));
        return false;
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QFileInfo::exists(target);
    }
    return true;
}

bool KXBaseDBManager::replaceDatabaseFile(const QString& newFile) {
    bool ok = false;
    myQueue()->sync([&] {
        // Reads under way end on the old file with their whole answer (cut
        // short, they would answer nothing and no newer read would follow);
        // reads asked for from here on wait for the swap.
        std::unique_lock fileLock(m_fileLock);
        // No connection is open now. Fold the log into the old file and let
        // the last close remove it, so nothing of it is applied to the new file.
        {
            SqliteDatabase db;
            if (db.open(m_path)) db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"}) QFile::remove(m_path + QLatin1String(suffix));
        // rename(2) replaces the old file in one step.
        ok = ::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(m_path).constData()) == 0;
        m_rows->invalidate();
        if (!ok) KXLogError(QStringLiteral("catalogue: cannot move %1 into place").arg(newFile));
        SqliteDatabase db;
        m_openable = true;
        const bool opened = db.open(m_path);
        m_openable = opened || db.failedForRoom();
        if (opened) db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    });
    if (m_openable) addReadIndexes();
    return ok;
}
