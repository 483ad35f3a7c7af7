#pragma once
// The only way into the catalogue database (fp_fonts, fp_keyword, fp_vip_rule).
// One manager per database file for the process. Every read opens its own
// connection (the file is in WAL mode), so a short look-up never waits behind
// a long list query; writes run on the manager's serial queue. The caller
// waits for its statement either way. Statements arrive with their outside
// values as bound parameters, never inside the SQL text.

#include "Home/HomeData/KXFontEntry.h"
#include "Home/HomeData/KXWebActiveFontModel.h"
#include "Platform/Blocks.h"
#include "ServiceCore/DataCore/KXSqlQuery.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace Dispatch {
class SerialQueue;
}
class KXCatalogueNameIndex;
class KXCatalogueRowStore;
namespace KXCatalogueRead {
class EveryNameAhead;
class NameFinds;
}  // namespace KXCatalogueRead
class SqliteDatabase;
struct sqlite3;

class KXBaseDBManager {
  public:
    // The process-wide manager over KXPaths::catalogueFile().
    static KXBaseDBManager& shareDBManager();
    // The process-wide manager of a database file (made on first use).
    static KXBaseDBManager& managerForPath(const QString& path);

    // A manager of its own over the working catalogue (installed first when
    // missing). The program uses shareDBManager(); these serve tests and tools.
    KXBaseDBManager();
    explicit KXBaseDBManager(const QString& path);
    ~KXBaseDBManager();
    KXBaseDBManager(const KXBaseDBManager&) = delete;
    KXBaseDBManager& operator=(const KXBaseDBManager&) = delete;

    // The queue of the writes (made on first use: most processes only read).
    std::shared_ptr<Dispatch::SerialQueue> myQueue() const;
    // Writes from now on run on queue (shared with another manager, their
    // writes run one at a time); writes already queued finish first.
    void setMyQueue(std::shared_ptr<Dispatch::SerialQueue> queue);
    bool isOpen() const;
    QString path() const { return m_path; }

    // The home list: families always folded. A read superseded on its channel
    // (see KXSqlQuery::channel) ends early with an empty list and *interrupted set.
    KXFontEntryList homeBaseDataArrayBySqlStr(const KXSqlQuery& query, bool* interrupted = nullptr);
    // The home list and the stamp of its answer, which names the file's
    // version and everything else the answer depends on (the statement, the
    // marks of the user's lists). Given the stamp of an earlier answer, equal
    // to the stamp now, nothing is read: the answer is that earlier one, and
    // unchanged is set. The stamp is empty while the file changes.
    struct StampedEntries {
        KXFontEntryList entries;
        QString stamp;
        bool unchanged = false;
        bool interrupted = false;
        std::optional<quint64> version;  // of the file's rows when the read began
    };
    StampedEntries homeEntriesSince(const KXSqlQuery& query, const QString& since);
    // False when the file has been replaced or updated since the read of the
    // answer began: its rows may be gone from the catalogue. True while a
    // change runs (its end is announced, and the lists read again then).
    bool readsCurrentFile(const StampedEntries& answer) const;
    // Families folded only while KXGlobalDataBase::familyFontState() holds.
    KXFontEntryList dataArrayBySqlStr(const KXSqlQuery& query, bool* interrupted = nullptr);
    KXFontEntryList soringDataBySqlString(const KXSqlQuery& query, bool* interrupted = nullptr);
    // The catalogue fonts whose name contains the text, exactly as `fontname
    // LIKE '%text%'` finds them, in table order, families folded while the
    // family flag holds. Answered from the names index (made on first use and
    // again after every change to the file), not from the file; none when the
    // index cannot answer the text (see KXCatalogueNameIndex::answers) or the
    // file cannot be read. A newer read on the channel ends it with an empty
    // list and *interrupted set.
    std::optional<KXFontEntryList> fontsWithNameContaining(const QString& text, const QString& channel = {},
                                                           bool* interrupted = nullptr);
    // False only when the names index is made and no search keyword holds the
    // text (so that reading fp_keyword for it would find nothing).
    bool keywordsMayHold(const QString& text);
    // Makes the names index now unless it is there, and the answer of every name, kept for the
    // first text every name holds (blocks); false when the file cannot be read.
    bool prepareNameIndex();
    // Interrupts the read running on the channel, if any.
    void interruptReads(const QString& channel);
    // A place for a read on the channel (KXSqlQuery::ticket), taken when the
    // read is asked for: reads asked for in turn may start in another order
    // (on pool threads). Taking one interrupts the channel's running read; a
    // read whose place is older than the newest taken ends at once, empty,
    // with *interrupted set, and never interrupts another.
    quint64 takeChannelTicket(const QString& channel);
    // Number of rows of a SELECT; -1 when it fails.
    qint64 countBySqlStr(const KXSqlQuery& query);
    // The number of shown fonts under the character-set condition (see
    // codeidCondition) whose tags text holds the text, as `instr(tags, text)`
    // finds them, counted in the rows of the whole read kept since the last
    // change; none when no such rows are kept (then only the file can tell).
    std::optional<qint64> keptShownCountHolding(const QString& condition, const QByteArray& text) const;

    // The font_info JSON object of the font, or an invalid value.
    QVariant fontInfoByFontid(int fontid);
    // "" without a row, a null text for a NULL value.
    QString marketingInfoByFontid(int fontid);
    QVariantMap vipInfoByViptype(const QString& vipType);
    // Family name, heat, character set and weight of every font the user may see.
    std::vector<KXWebActiveFontModelPtr> getSortnameAndHeatInfo();
    // Design-tool entries of the web-activated member fonts among the ids (members only).
    QVariantList jsDesignFontInfoByFontids(const QString& fontids);

    // Inserts or updates (by fontid) the records of an incremental package in
    // one transaction. A record without a valid font id (a positive integer, as
    // a number or its decimal text) or any failed record rolls the whole package back.
    // callBack is called exactly once, after the transaction has ended, with
    // true only when every record was written and committed.
    void updateDataWithdDatas(const QVariantList& records, const BoolBlock& callBack);

    // Puts a whole new catalogue in place of this manager's file. The file must
    // lie beside the catalogue (same file system). It is checked on a connection
    // of its own first (opens, integrity check, every table and column of the
    // program's schema, at least one font); then every
    // connection is closed, the old journal files are removed, the file is
    // renamed over the catalogue and the catalogue reopened. done(true) only
    // when the new catalogue is open; on any failure the old file stays.
    void replaceDatabaseFile(const QString& verifiedFile, const BoolBlock& done);
    // The checks above, on a read-only connection of its own.
    static bool isUsableCatalogueFile(const QString& path, QString* why = nullptr);

    // The codeid condition for the user's character-set settings ("bigFontsSet",
    // "GB12345Fonts"); fixed SQL text without outside values.
    static QString codeidCondition();
    // The whole catalogue under the user's character-set settings, every font
    // or only the shown ones (see KXSqlQuery::whole); the caller sets the order.
    static KXSqlQuery wholeCatalogueQuery(bool shownOnly);

    // Copies the shipped catalogue to the working location when it is missing.
    static bool installCatalogueIfMissing();

    // Puts a complete new database file in place of this manager's file:
    // reads under way end first, no connection is open while the file is
    // swapped, and the old file's -wal/-shm are checkpointed and removed first,
    // so the new file is never read through the old file's log.
    bool replaceDatabaseFile(const QString& newFile);

  private:
    class Reader;
    friend class Reader;
    KXFontEntryList readEntries(const KXSqlQuery& query, bool foldFamilies, bool* interrupted,
                                StampedEntries* stamped = nullptr, const QString& since = {});
    // The statement of a whole read (see wholeCatalogueQuery); for one part of
    // the table, its rows whose rowid lies between the two values bound.
    static QString wholeCatalogueSql(const KXSqlQuery::Whole& whole, bool inRowRange = false);
    std::shared_ptr<const KXCatalogueNameIndex> nameIndex();
    // A newer read on the channel has been asked for or has started since the
    // read of this ticket took the channel's generation.
    bool channelMovedOn(const QString& channel, quint64 ticket, quint64 generation);
    // Adds the indexes the list reads use to the file, when it lacks them (in the background).
    void addReadIndexes();
    // Runs fn with a connection of its own (not run when the file cannot be opened).
    void read(const std::function<void(SqliteDatabase*)>& fn);
    // Opens a connection of the caller's own; false when the file cannot be opened.
    bool openConnection(SqliteDatabase& db) const;

    QString m_path;
    bool m_openable = false;
    // The disk had no room for a connection with the write-ahead log: said
    // once until a connection opens with it again.
    mutable std::atomic<bool> m_saidNoRoom{false};
    // Rows read so far, shared by the lists of every read; emptied by every change to the file.
    std::shared_ptr<KXCatalogueRowStore> m_rows;  // shared with answers kept after their read
    std::mutex m_nameIndexBuild;                  // one names index made at a time
    // The answer of every name made ahead (shared with the pool that makes it).
    std::shared_ptr<KXCatalogueRead::EveryNameAhead> m_everyName;
    // The search's last finds in the names index, narrowed as the user types on.
    std::unique_ptr<KXCatalogueRead::NameFinds> m_nameFinds;
    mutable std::mutex m_queueMutex;
    mutable std::shared_ptr<Dispatch::SerialQueue> m_queue;  // writes
    // Readers and writers hold it shared; the file swap holds it alone.
    mutable std::shared_mutex m_fileLock;
    // Running reads by channel, so that a newer read on the channel can interrupt them.
    QMutex m_runningMutex;
    QHash<QString, sqlite3*> m_runningByChannel;
    QHash<QString, quint64> m_generation;
    QHash<QString, quint64> m_tickets;  // the newest place taken on each channel
};
