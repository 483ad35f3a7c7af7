/*
 * Turns a search text or an id list into catalogue queries and hands them to the shared
 * KXBaseDBManager. The SQL of the three text searches matches "%text%" as a substring, with the
 * text bound as a parameter instead of pasted into the statement, and these searches pass channel
 * and interrupted on; the id search takes neither.
 */
#include "Home/HomeData/KXSearchData.h"

#include "Home/HomeData/KXCatalogueSql.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"

KXFontEntryList KXSearchData::searchDataByKeyword(const QString& text, const QString& channel,
                                                  bool* interrupted) {
    KXSqlQuery query{
        QStringLiteral("SELECT %1 FROM fp_fonts WHERE fontname LIKE ?").arg(KXCatalogueSql::recordColumns()),
        {'%' + text + '%'}};
    query.channel = channel;
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(query, interrupted);
}

KXFontEntryList KXSearchData::suggestionDataByKeyword(const QString& text, const QString& channel,
                                                      bool* interrupted) {
    KXBaseDBManager& catalogue = KXBaseDBManager::shareDBManager();
    // An empty optional means the index gave no answer, and the query below runs; an empty list
    // inside it is an answer and is returned as it is.
    if (std::optional<KXFontEntryList> found = catalogue.fontsWithNameContaining(text, channel, interrupted))
        return std::move(*found);
    // A text the names index cannot answer (LIKE's wildcards): the same rows from the file, in table order.
    KXSqlQuery query{QStringLiteral("SELECT %1, rowid AS kx_row FROM fp_fonts WHERE fontname LIKE ?")
                         .arg(KXCatalogueSql::recordColumns()),
                     {'%' + text + '%'}};
    query.order = KXSqlQuery::Order::TableOrder;
    query.channel = channel;
    return catalogue.soringDataBySqlString(query, interrupted);
}

KXFontEntryList KXSearchData::searchDataByParticipleword(const QString& text, const QString& channel,
                                                         bool* interrupted) {
    KXSqlQuery query{QStringLiteral("SELECT * FROM fp_keyword WHERE keyword LIKE ?"), {'%' + text + '%'}};
    query.channel = channel;
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(query, interrupted);
}

KXFontEntryList KXSearchData::searchDataByword(const QString& ids) {
    // Rows of rank 0 or below are left out and the rest come in rising rank. SQLite lets WHERE
    // name the alias kx_rank.
    return KXBaseDBManager::shareDBManager().dataArrayBySqlStr(
        {QStringLiteral("SELECT %1, %2 AS kx_rank FROM fp_fonts WHERE kx_rank > 0 ORDER BY kx_rank")
             .arg(KXCatalogueSql::recordColumns(), KXCatalogueSql::idRank()),
         {ids}});
}
