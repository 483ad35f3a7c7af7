#pragma once
// The catalogue rows a database manager has read, one per font, shared by
// every list read since: a second list over the same fonts costs its entries
// only. A change to the file (an update, a swap) empties the store; a read
// that began before the change neither takes nor leaves rows.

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
        // The stored row of the font, or none.
        KXCatalogueRowRef find(int fontid);
        // Keeps the row for later reads (unless the store changed since the session began).
        void keep(int fontid, const KXCatalogueRowRef& row);
        // One shared string per distinct text of the few-valued columns.
        QString shared(QByteArrayView utf8);

      private:
        KXCatalogueRowStore& m_store;
        quint64 m_generation;
    };

    // Forgets every row; reads that began before it keep none.
    void invalidate();
    qsizetype size() const;

  private:
    mutable std::mutex m_mutex;
    quint64 m_generation = 0;
    QHash<int, KXCatalogueRowRef> m_rows;
    QHash<QByteArray, QString> m_texts;
};
