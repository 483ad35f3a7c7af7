#pragma once
// Pieces of catalogue statements shared by the query builders. Each piece is
// fixed SQL text with ? placeholders; the outside value travels in values.

#include "ServiceCore/DataCore/KXSqlQuery.h"

#include <QStringList>

namespace KXCatalogueSql {

// The fp_fonts columns a list record is made from, plus the sort keys. Lists
// select these rather than every column: what a list never shows (font_info,
// the case pictures, the server name) the detail page reads for itself.
inline QString recordColumns() {
    return QStringLiteral(
        "fontid, fontname, ps_name, sort_name, image, night_image, new_image, "
        "download_url, time, heat, default_sort, is_sort_default, font_weight, type, language, codeid, "
        "is_sell, is_install, marketing, has_info, is_3d");
}

// fontid is one of a comma list of ids (bind the list).
inline QString idInList() {
    return QStringLiteral("instr(',' || ? || ',', ',' || fontid || ',') > 0");
}
// Position of the row's id in a comma list of ids, 0 when absent (bind the list).
inline QString idRank() {
    return QStringLiteral("instr(',' || ? || ',', ',' || fontid || ',')");
}
// One sort key: listed ids by their position in a comma list, every other row
// after them (bind the list). A single key keeps the sorter's work small.
inline QString listedFirst() {
    return QStringLiteral("(instr(',' || ? || ',', ',' || fontid || ',') + 2147483647) % 2147483648");
}
// The row carries the tag (bind the tag id enclosed in commas).
inline QString hasTag() {
    return QStringLiteral("instr(tags, ?) > 0");
}
inline QString enclosed(const QString& id) {
    return ',' + id + ',';
}
// The row carries at least one of the tags; an empty choice admits no row.
inline QString anyTag(const QStringList& tagIds, QVariantList& values) {
    if (tagIds.isEmpty()) return QStringLiteral("0");
    QStringList parts;
    for (const QString& id : tagIds) {
        parts << hasTag();
        values << enclosed(id);
    }
    return '(' + parts.join(QStringLiteral(" OR ")) + ')';
}
// The row carries every tag; empty text for no tags.
inline QString allTags(const QStringList& tagIds, QVariantList& values) {
    QStringList parts;
    for (const QString& id : tagIds) {
        parts << hasTag();
        values << enclosed(id);
    }
    return parts.join(QStringLiteral(" AND "));
}

}  // namespace KXCatalogueSql
