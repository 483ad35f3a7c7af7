#pragma once
// The catalogue rows a database manager has read, one per font, shared by
// every list read since: a second list over the same fonts costs its entries
// only. A change to the file (an update, a swap) empties the store; while one
// runs, reads neither take nor leave rows, and a read that began before it
// leaves none.

#include "Home/HomeData/KXCatalogueRow.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <mutex>

class KXCatalogueRowStore {
  public:
    // What a read holds while it looks rows up and adds them.
    class Session {
      public:
        explicit Session(KXCatalogueRowStore& store);
        // Call once the statement has taken its first step (its view of the
        // file is fixed then): rows taken before a change that began since are
        // not used.
        void confirm();
        // The stored row of the font, or none. No lock: the session looks in
        // the rows as they were when it began.
        KXCatalogueRowRef find(int fontid) const { return m_rows.value(fontid); }
        // Keeps the row for later reads (unless the file changed since the session began).
        void keep(int fontid, const KXCatalogueRowRef& row);
        // One shared string per distinct text of the few-valued columns.
        QString shared(QByteArrayView utf8);

      private:
        KXCatalogueRowStore& m_store;
        quint64 m_generation = 0;
        bool m_usable = true;
        QHash<int, KXCatalogueRowRef> m_rows;  // shares the store's until the store changes
    };

    // Around a change to the file's rows: every stored row is forgotten at
    // both ends.
    void beginChange();
    void endChange();
    // Forgets every row (the file was replaced while no read ran).
    void invalidate();
    qsizetype size() const;

  private:
    void clearLocked(QHash<int, KXCatalogueRowRef>& rows, QHash<QByteArray, QString>& texts);

    mutable std::mutex m_mutex;
    quint64 m_generation = 0;
    int m_changes = 0;
    QHash<int, KXCatalogueRowRef> m_rows;
    QHash<QByteArray, QString> m_texts;
};
