#pragma once
// The file "localfonts.sqlite": the table "localFonts" of the fonts on this
// machine, and a cache of file analyses so that a scan with nothing changed
// opens no font file. The process has one store (shared()): one connection on
// one serial queue, where every statement runs while the caller waits, so it
// may be used from any thread. Outside values enter statements only as bound
// parameters. A database file removed or replaced while it is open (the user
// emptied the cache folder) is opened again at its path by the next statement,
// so that later records do not go into a deleted file.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/Paths/FileIdentity.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SqliteDatabase;
namespace Dispatch {
class SerialQueue;
}

class KXLocalFontsStore {
  public:
    static constexpr qint64 kUnusableDatabaseSize = 5000;

    // The process's store, made at its first use.
    static std::shared_ptr<KXLocalFontsStore> shared();

    KXLocalFontsStore();
    ~KXLocalFontsStore();
    KXLocalFontsStore(const KXLocalFontsStore&) = delete;
    KXLocalFontsStore& operator=(const KXLocalFontsStore&) = delete;

    // The database path (its folder is created).
    static QString databasePath();
    // Opens the file, first replacing one of kUnusableDatabaseSize bytes or less by an empty one.
    void openReplacingUnusable();
    // Opens the file and creates the tables.
    void open();

    // Stores records in one transaction; records without "fontid" or with an
    // id already stored are left out. A record's "faceIndex" goes beside its row.
    void insert(const QVariantList& records);
    void removeByName(const QString& fontName, const QString& psName);
    // Deletes the rows whose PostScript name is not offered, except those for
    // which keep(ttfPath) holds.
    void removeRowsNotOffered(const QSet<QString>& offered, const std::function<bool(const QString&)>& keep);
    // How many rows carry each font hash.
    QHash<QString, int> hashCounts();

    // The key of a collection face's index, in records to store and in row records.
    static constexpr const char* kFaceIndexKey = "faceIndex";

    // Row records {"fontid", "fontname", "ps_name", "ttfPath", "isLocalFont": 1}, newest first; a
    // face of a collection file adds "faceIndex", its index in the file that "ttfPath" names.
    QVariantList rows();
    // Row records of these ids, in their order.
    QVariantList rowsWithIds(const QList<qint64>& ids);
    // Rows whose name contains the keyword (LIKE match), as font records for the my-fonts search.
    std::vector<KXFontBaseModelPtr> searchByName(const QString& keyWord);
    struct PathRow {
        qint64 fontid = 0;
        QString fontName;
        QString ttfPath;
    };
    std::vector<PathRow> pathRows();

    // The scan cache: one entry per analysed file (or face), valid while its
    // size, modification time and the locale are unchanged. An entry without
    // info marks a file the analysis rejected.
    struct CachedAnalysis {
        qint64 size = 0;
        qint64 mtime = 0;
        bool rejected = false;
        QString pName, md5;
    };
    struct Analysis {
        QString key;
        qint64 size = 0;
        qint64 mtime = 0;
        std::optional<QVariantMap> info;
    };
    // Face entries have keys beginning with kFacePrefix, file entries do not.
    static const QString kFacePrefix;
    QHash<QString, CachedAnalysis> cachedAnalyses(bool faces, const QString& locale);
    // Stores the fresh analyses and forgets the entries of this kind not in seen.
    void saveAnalyses(bool faces, const std::vector<Analysis>& fresh, const QSet<QString>& seen,
                      const QString& locale);
    // The whole record of a cached analysis, as JSON.
    QByteArray cachedRecord(const QString& key);

  private:
    // Runs fn on the queue with the open database; nothing when it cannot be opened.
    void withDb(const std::function<void(SqliteDatabase&)>& fn);
    Dispatch::SerialQueue& queue();
    void openOnQueue();

    QMutex m_mutex;                        // guards the queue's creation
    std::unique_ptr<SqliteDatabase> m_db;  // used on the queue only; outlives the queue
    std::optional<FileIdentity> m_dbFile;  // the file m_db opened; on the queue only
    std::unique_ptr<Dispatch::SerialQueue> m_queue;
};
