#pragma once
// A catalogue statement as the query builders hand it over: fixed SQL text
// with ? placeholders, and the outside values bound to them in order.

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <vector>

struct KXSqlQuery {
    // How the rows are put in order. Sql: as the statement returns them.
    // ListedFirst: ids of orderList first, by their first place in it, every
    // other row after them; ties by default_sort descending. HeatAscending: by
    // heat, then default_sort descending. The last two sort on integer keys
    // after reading, so the statement must select fontid, heat and default_sort
    // and need not sort whole rows itself. TableOrder: as the rows lie in the
    // table, whichever index the statement scans (it selects "rowid AS kx_row").
    enum class Order { Sql, ListedFirst, HeatAscending, TableOrder };

    QString sql;
    QVariantList values;
    Order order = Order::Sql;
    QString orderList;  // comma list of font ids, for ListedFirst
    // Reads on the same channel supersede each other: a new one interrupts the
    // one still running. Empty: never interrupted.
    QString channel = {};
    // The read's place among the channel's reads, taken when it was asked for
    // (KXBaseDBManager::takeChannelTicket); 0: its place is when it starts.
    quint64 ticket = 0;
    // Keep the answer until the file changes: the same statement (values,
    // order, family folding and the marks of the user's lists alike) is then
    // answered from it, with records of its own. For the whole-catalogue list
    // the user comes back to; one answer is kept at a time.
    bool keep = false;
    // A read of the whole catalogue (made by KXBaseDBManager::wholeCatalogueQuery):
    // every font meeting the character-set condition, or only the shown ones,
    // sorted after reading. The rows of such a read of every font are kept in
    // table order (with their tags text) until the file changes, and later
    // whole reads under the same condition, in any order or marks, are
    // answered from them. A tag choice is such a read narrowed by tagGroups:
    // its statement reads the same rows from the file when none are kept.
    struct Whole {
        QString condition;  // empty: not a whole read
        bool shownOnly = false;
        // Only the rows whose tags text holds, for each group, one of the
        // group's texts (UTF-8, never empty, as instr(tags, text) > 0 finds
        // it; a NULL tags text holds none). An empty group admits no row; no group, every row.
        std::vector<std::vector<QByteArray>> tagGroups = {};
    };
    Whole whole = {};
};
