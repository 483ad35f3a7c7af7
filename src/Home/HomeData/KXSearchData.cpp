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
    // Read over the names index (a fraction of the table's pages), listed in table order.
    KXSqlQuery query{QStringLiteral("SELECT fontid, fontname, sort_name, is_sort_default, rowid AS kx_row "
                                    "FROM fp_fonts WHERE fontname LIKE ?"),
                     {'%' + text + '%'}};
    query.order = KXSqlQuery::Order::TableOrder;
    query.channel = channel;
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(query, interrupted);
}

KXFontEntryList KXSearchData::searchDataByParticipleword(const QString& text, const QString& channel,
                                                         bool* interrupted) {
    KXSqlQuery query{QStringLiteral("SELECT * FROM fp_keyword WHERE keyword LIKE ?"), {'%' + text + '%'}};
    query.channel = channel;
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(query, interrupted);
}

KXFontEntryList KXSearchData::searchDataByword(const QString& ids) {
    return KXBaseDBManager::shareDBManager().dataArrayBySqlStr(
        {QStringLiteral("SELECT %1, %2 AS kx_rank FROM fp_fonts WHERE kx_rank > 0 ORDER BY kx_rank")
             .arg(KXCatalogueSql::recordColumns(), KXCatalogueSql::idRank()),
         {ids}});
}
