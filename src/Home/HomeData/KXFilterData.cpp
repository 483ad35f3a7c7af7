#include "Home/HomeData/KXFilterData.h"

#include "Home/HomeData/KXCatalogueSql.h"
#include "Home/HomeData/KXSortingData.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

const QString KXFilterData::kFontTagsGroup = QStringLiteral("字体标签");
const QString KXFilterData::kPersonalTagsGroup = QStringLiteral("个人标签");

namespace {

QStringList textList(const QVariant& value) {
    QStringList list;
    for (const QVariant& item : value.toList()) list << Json::toText(item);
    return list;
}

QStringList takeGroup(QVariantMap& tags, const QString& name) {
    return textList(tags.take(name));
}

// Every remaining group: any one of its tags.
void appendGroupConditions(const QVariantMap& tags, QStringList& conditions, QVariantList& values) {
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        conditions << KXCatalogueSql::anyTag(textList(it.value()), values);
}

// The texts KXCatalogueSql::hasTag looks for, as the statement binds them.
std::vector<QByteArray> tagTexts(const QStringList& tagIds) {
    std::vector<QByteArray> texts;
    for (const QString& id : tagIds) texts.push_back(KXCatalogueSql::enclosed(id).toUtf8());
    return texts;
}

}  // namespace

QString KXFilterData::joinOrderLists(const QString& recommend, const QString& webOrder) {
    if (recommend.isEmpty()) return webOrder;
    if (webOrder.isEmpty()) return recommend;
    // Without the comma the last recommended id and the first web id would run together.
    return recommend.endsWith(',') ? recommend + webOrder : recommend + ',' + webOrder;
}

KXSqlQuery KXFilterData::tagsQuery(QVariantMap& tags, const QString& recommend, const QString& webOrder) {
    const QStringList fontTags = takeGroup(tags, kFontTagsGroup);
    const QString order = joinOrderLists(recommend, webOrder);

    QVariantList values;
    QStringList conditions{KXBaseDBManager::codeidCondition()};
    appendGroupConditions(tags, conditions, values);
    const QString all = KXCatalogueSql::allTags(fontTags, values);
    if (!all.isEmpty()) conditions << all;
    const bool byTag = conditions.size() > 1;
    // Every shown font: one scan of the table, or none when the rows of the
    // home list's read are kept (see KXSqlQuery::whole).
    KXSqlQuery query = KXBaseDBManager::wholeCatalogueQuery(true);
    if (byTag) {
        // The same conditions over the kept rows, when there are any.
        for (auto it = tags.cbegin(); it != tags.cend(); ++it)
            query.whole.tagGroups.push_back(tagTexts(textList(it.value())));
        for (const QString& id : fontTags) query.whole.tagGroups.push_back(tagTexts({id}));
        // Else a tag leaves a small part of the catalogue: the conditions,
        // which read only the filter index's columns, run over the index, and
        // only the matching rows are read whole (in table order, as a scan
        // reads them).
        conditions << QStringLiteral("is_show = 1");
        query.values = values;
        query.sql =
            QStringLiteral("SELECT %1 FROM fp_fonts WHERE rowid IN (SELECT rowid FROM fp_fonts WHERE %2)")
                .arg(KXCatalogueSql::recordColumns(), conditions.join(QStringLiteral(" AND ")));
    }
    // Sorted on integer keys after reading (see KXSqlQuery::Order).
    query.order = order.isEmpty() ? KXSqlQuery::Order::HeatAscending : KXSqlQuery::Order::ListedFirst;
    query.orderList = order;
    // Nothing chosen: the whole catalogue, which the user comes back to after every choice.
    query.keep = !byTag;
    return query;
}

KXFontEntryList KXFilterData::dataByTagsDictionaryWithWebOrder(QVariantMap& tags, const QString& webOrder,
                                                               bool* interrupted) {
    const QString recommend =
        Json::toText(KXCatalogueContext::current().recommendInfo().value(QStringLiteral("recommend")));
    KXSqlQuery query = tagsQuery(tags, recommend, webOrder);
    query.channel = m_channel;
    query.ticket = m_ticket;
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(query, interrupted);
}

void KXFilterData::dataByTagsDictionary(QVariantMap& tags, EntriesBlock completion) {
    // The caller sees the font-tag group gone at once, as with a synchronous call.
    QVariantMap choices = tags;
    tags.remove(kFontTagsGroup);
    // The read takes its place among the channel's reads now: the reads run on
    // the pool and may start in another order than they were asked for.
    const quint64 ticket = KXBaseDBManager::shareDBManager().takeChannelTicket(m_channel);
    KXSortingData().getFontListSQL([choices, channel = m_channel, ticket,
                                    completion = std::move(completion)](const QString& webOrder) {
        const QString order = KXSortingData::displayedWebOrder(webOrder);
        Dispatch::async(Dispatch::Priority::Default, [choices, channel, ticket, order, completion]() mutable {
            bool interrupted = false;
            KXFilterData filter;
            filter.setChannel(channel);
            filter.m_ticket = ticket;
            KXFontEntryList list = filter.dataByTagsDictionaryWithWebOrder(choices, order, &interrupted);
            if (interrupted) return;  // superseded by a newer choice, whose list follows
            Dispatch::onMain([list = std::move(list), completion]() mutable { completion(std::move(list)); });
        });
    });
}

KXFontEntryList KXFilterData::filterDataWithFontids(const QString& fontids, QVariantMap& tags) {
    const QStringList fontTags = takeGroup(tags, kFontTagsGroup);
    const QStringList personal = takeGroup(tags, kPersonalTagsGroup);

    QStringList personalFonts;
    const QVariantList ownTags = KXCatalogueContext::current().myfontFilterTags();
    for (const QString& chosen : personal) {
        for (const QVariant& own : ownTags) {
            const QVariantMap tag = own.toMap();
            if (Json::toText(tag.value(QStringLiteral("id"))) != chosen) continue;
            const QString joined = textList(tag.value(QStringLiteral("fonts"))).join(',');
            if (!joined.isEmpty()) personalFonts << joined;
        }
    }

    KXSqlQuery query;
    query.values << fontids;  // the rank in the select list comes first
    QStringList conditions;
    if (!personalFonts.isEmpty()) {
        conditions << KXCatalogueSql::idInList();
        query.values << personalFonts.join(',');
    } else if (!personal.isEmpty()) {
        conditions << QStringLiteral("0");  // personal tags chosen, none holds a font
    }
    appendGroupConditions(tags, conditions, query.values);
    const QString all = KXCatalogueSql::allTags(fontTags, query.values);
    if (!all.isEmpty()) conditions << all;
    conditions << QStringLiteral("kx_rank > 0");
    query.sql = QStringLiteral("SELECT %1, %2 AS kx_rank FROM fp_fonts WHERE %3 ORDER BY kx_rank")
                    .arg(KXCatalogueSql::recordColumns(), KXCatalogueSql::idRank(),
                         conditions.join(QStringLiteral(" AND ")));
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(query);
}

KXFontEntryList KXFilterData::recentDataWithIDs(const QString& ids) {
    QString list = ids;
    if (list.endsWith(',')) list.chop(1);
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(
        {QStringLiteral(
             "SELECT %1, %2 AS kx_rank FROM fp_fonts WHERE kx_rank > 0 AND is_show = 1 ORDER BY kx_rank")
             .arg(KXCatalogueSql::recordColumns(), KXCatalogueSql::idRank()),
         {list}});
}

KXFontEntryList KXFilterData::fontDataWithFontID(const QString& ids) {
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(
        {QStringLiteral("SELECT %1 FROM fp_fonts WHERE %2 AND is_show = 1")
             .arg(KXCatalogueSql::recordColumns(), KXCatalogueSql::idInList()),
         {ids}});
}

KXFontEntryList KXFilterData::dataByFontWeight(const QString&) {
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(
        {QStringLiteral("SELECT %1 FROM fp_fonts WHERE font_weight > 200 AND font_weight < 300")
             .arg(KXCatalogueSql::recordColumns()),
         {}});
}

KXFontEntryList KXFilterData::dataByLanguage(bool language) {
    return KXBaseDBManager::shareDBManager().soringDataBySqlString(
        {QStringLiteral("SELECT %1 FROM fp_fonts WHERE instr(language, ?) > 0")
             .arg(KXCatalogueSql::recordColumns()),
         {language ? QStringLiteral(",1,") : QStringLiteral(",2,")}});
}

QVariantMap KXFilterData::copyrightCounts(const QVariantMap& info) {
    QVariantMap counts;
    KXBaseDBManager& catalogue = KXBaseDBManager::shareDBManager();
    const QString condition = KXBaseDBManager::codeidCondition();
    const QString sql = QStringLiteral("SELECT fontid FROM fp_fonts WHERE %1 AND %2 AND is_show = 1")
                            .arg(condition, KXCatalogueSql::hasTag());
    for (const QVariant& item : info.value(QStringLiteral("data")).toList()) {
        const QVariantMap tag = item.toMap();
        const QString tagid = Json::toText(tag.value(QStringLiteral("tagid")));
        const QString text = KXCatalogueSql::enclosed(tagid);
        // Once the home list has read every font, its rows answer: the filter
        // index is not read again from the file for a count.
        const std::optional<qint64> kept = catalogue.keptShownCountHolding(condition, text.toUtf8());
        const qint64 count = kept ? *kept : catalogue.countBySqlStr({sql, {text}});
        counts.insert(tagid, QVariantMap{{QStringLiteral("count"), qMax<qint64>(count, 0)},
                                         {QStringLiteral("name"), tag.value(QStringLiteral("tagname"))}});
    }
    return counts;
}

void KXFilterData::copyrightDataCountWithCopyrightInfo(const QVariantMap& info) {
    Dispatch::async(Dispatch::Priority::Default, [info] {
        KXGlobalDataBase::sharedKXGlobalDataBase().setCopyrightCountDic(copyrightCounts(info));
    });
}
