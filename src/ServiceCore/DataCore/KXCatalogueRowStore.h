#pragma once
// The catalogue rows a database manager has read, one per font, shared by
// every list read since: a second list over the same fonts costs its entries
// only. A change to the file (an update, a swap) empties the store; while one
// runs, reads neither take nor leave rows, and a read that began before it
// leaves none.
//
// The store also keeps the names index of the file (made by the search on
// first use), one list answer (see KXSqlQuery::keep), one answer made ahead
// for every read that asks for it (never handed out: copied), copies of it
// for the next such reads (each handed out once, not copied again) and the rows of
// one read of the whole catalogue in table order (see KXSqlQuery::whole),
// which every change forgets with the rows.
//
// Rows are found by font id in a flat table (ids are mostly dense; the few
// far out go to a hash). A read looks rows up without a lock in the table as
// it was when the read began, collects the rows it makes, and hands them to
// the store once when it ends: no lock and no shared table a row.

#include "Home/HomeData/KXCatalogueRow.h"
#include "Home/HomeData/KXFontEntry.h"
#include "ServiceCore/DataCore/KXCatalogueNameIndex.h"

#include <QHash>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class KXCatalogueRowStore {
    struct Rows;

  public:
    // A list answer kept for the statement its key names.
    struct KeptAnswer {
        QString key;
        KXFontEntryList entries;  // no record made: copies make their own
    };

    // The rows of a read of every font meeting a character-set condition, in
    // the order the table gave them, with what the whole reads filter and
    // sort on that the rows do not hold.
    struct KeptCatalogue {
        QString condition;
        std::vector<KXCatalogueRowRef> rows;
        std::vector<qint32> defaultSort;  // by place: default_sort
        std::vector<bool> shown;          // by place: is_show = 1
        std::vector<uint32_t> families;   // by place: family number (see KXFamilyNumbers)
        uint32_t familyCount = 0;
        // The tags texts end to end (a NULL one empty); by place: where each ends.
        QByteArray tags;
        std::vector<uint32_t> tagsEnd;

        // The row's tags text holds, for each group, one of its texts (see KXSqlQuery::Whole).
        bool holdsTags(size_t place, const std::vector<std::vector<QByteArray>>& groups) const;
    };

    // What a read holds while it looks rows up and adds them.
    class Session {
      public:
        explicit Session(KXCatalogueRowStore& store);
        // Hands what is kept to the store (see handOver).
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // Call once the statement has taken its first step (its view of the
        // file is fixed then): rows taken before a change that began since are
        // not used.
        void confirm();
        // The stored row of the font, or none. No lock: the session looks in
        // the rows as they were when it began.
        KXCatalogueRowRef find(int fontid) const;
        // Keeps the row for later reads.
        void keep(int fontid, const KXCatalogueRowRef& row);
        // Call when the session will look nothing up any more (it may still
        // keep): the store then grows its table in place, not in a copy.
        void lookupsDone() { m_rows.reset(); }
        // Keeps the names index made from this session's rows for later reads.
        void keepNames(std::shared_ptr<const KXCatalogueNameIndex> names);
        // Keeps a list answer of this session's rows in place of the one kept.
        void keepAnswer(std::shared_ptr<const KeptAnswer> answer);
        // Keeps the whole-catalogue rows of this session's read in place of those kept.
        void keepCatalogue(std::shared_ptr<const KeptCatalogue> catalogue);
        // Keeps an answer made ahead of its reads in place of the one kept.
        void keepAhead(std::shared_ptr<const KeptAnswer> answer);
        // Keeps an answer made ahead of its read beside those kept under its
        // key (those of another key are dropped).
        void keepReady(std::shared_ptr<KeptAnswer> answer);
        // Hands what the session kept so far to the store, unless the file
        // changed since the session began; a session that makes one answer
        // after another hands each over as it is made. Looks nothing up after.
        void handOver();

      private:
        KXCatalogueRowStore& m_store;
        quint64 m_generation = 0;
        bool m_usable = true;
        std::shared_ptr<const Rows> m_rows;  // the store's, as they were when the session began
        std::vector<std::pair<int, KXCatalogueRowRef>> m_kept;
        std::shared_ptr<const KXCatalogueNameIndex> m_keptNames;
        std::shared_ptr<const KeptAnswer> m_keptAnswer;
        std::shared_ptr<const KeptCatalogue> m_keptCatalogue;
        std::shared_ptr<const KeptAnswer> m_keptAhead;
        std::vector<std::shared_ptr<KeptAnswer>> m_keptReady;
    };

    KXCatalogueRowStore();
    ~KXCatalogueRowStore();

    // Around a change to the file's rows: every stored row is forgotten at
    // both ends.
    void beginChange();
    void endChange();
    // Forgets every row (the file was replaced while no read ran).
    void invalidate();
    qsizetype size() const;
    // The version of the file's rows: it moves at every change and is none
    // while one runs. Equal versions: the file has not changed in between.
    std::optional<quint64> version() const;
    // The names index kept since the last change, or none.
    std::shared_ptr<const KXCatalogueNameIndex> names() const;
    // The list answer kept since the last change, or none.
    std::shared_ptr<const KeptAnswer> answer() const;
    // The whole-catalogue rows kept since the last change, or none.
    std::shared_ptr<const KeptCatalogue> catalogue() const;
    // The answer made ahead of every read under this key since the last
    // change, or none.
    std::shared_ptr<const KeptAnswer> ahead(const QString& key) const;
    // The answer made ahead of every read since the last change, whatever
    // its key, or none.
    std::shared_ptr<const KeptAnswer> ahead() const;
    // The answer made ahead of one read under this key since the last change,
    // which the store keeps no more; none when there is no such answer.
    std::shared_ptr<KeptAnswer> takeReady(const QString& key);
    // How many answers made ahead under this key are kept (and not taken yet).
    int readyCount(const QString& key) const;

  private:
    struct Rows {
        std::vector<KXCatalogueRowRef> byId;  // index: font id
        QHash<int, KXCatalogueRowRef> farIds;
        qsizetype count = 0;

        KXCatalogueRowRef find(int fontid) const;
        void add(int fontid, const KXCatalogueRowRef& row);
    };
    void add(std::vector<std::pair<int, KXCatalogueRowRef>>& kept);
    struct Forgotten {
        std::shared_ptr<Rows> rows;
        std::shared_ptr<const KXCatalogueNameIndex> names;
        std::shared_ptr<const KeptAnswer> answer;
        std::shared_ptr<const KeptCatalogue> catalogue;
        std::shared_ptr<const KeptAnswer> ahead;
        std::vector<std::shared_ptr<KeptAnswer>> ready;
    };
    void clearLocked(Forgotten& old);

    mutable std::mutex m_mutex;
    quint64 m_generation = 0;
    int m_changes = 0;
    std::shared_ptr<Rows> m_rows;
    std::shared_ptr<const KXCatalogueNameIndex> m_names;
    std::shared_ptr<const KeptAnswer> m_answer;
    std::shared_ptr<const KeptCatalogue> m_catalogue;
    std::shared_ptr<const KeptAnswer> m_ahead;
    std::vector<std::shared_ptr<KeptAnswer>> m_ready;  // under one key
};
