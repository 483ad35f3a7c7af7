/*
 * Supplies the SQL that builds a font catalogue and the column names of its main table.
 * createStatements puts the index statements of readIndexStatements between its own, so a newly
 * built file and an older one that is only given the indexes get the same definitions. Nothing is
 * executed here: the caller runs the statements, in list order.
 */
#include "ServiceCore/DataCore/KXCatalogueSchema.h"

namespace KXCatalogueSchema {

// Written out separately from the CREATE TABLE text below, so a column added, renamed or moved
// there needs the same change here. For example, tags is the 20th name in both.
QStringList fontColumns() {
    return {"fontid",      "fontname",    "font_en_name", "ps_name",         "ser_name_take", "sort_name",
            "image",       "night_image", "new_image",    "show_img",        "download_url",  "time",
            "m_made_time", "heat",        "default_sort", "is_sort_default", "font_weight",   "type",
            "language",    "tags",        "codeid",       "partner_id",      "is_sell",       "is_install",
            "marketing",   "is_show",     "has_info",     "is_3d",           "font_info"};
}

// IF NOT EXISTS compares names only: a file that already has fp_fonts_filter keeps its old column
// list, so a changed index needs a new name. fp_fonts must exist first.
QStringList readIndexStatements() {
    // Each covers what one whole-catalogue scan reads, in a fraction of the
    // table's pages: the filter's tag, character-set and shown columns, and
    // the columns of the name suggestions.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS fp_fonts_filter ON fp_fonts (tags, codeid, is_show)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS fp_fonts_names ON fp_fonts "
                           "(fontname, sort_name, is_sort_default, fontid)")};
}

// The table comes before its indexes, which cannot be created without it. The fontid index is not
// unique, so rows with the same fontid are accepted.
QStringList createStatements() {
    return QStringList{
               // Updates bind every value as text; the declared types turn numbers back into integers.
               QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS fp_fonts ("
                   "fontid INTEGER, fontname TEXT, font_en_name TEXT, ps_name TEXT, ser_name_take TEXT, "
                   "sort_name TEXT, image TEXT, night_image TEXT, new_image TEXT, show_img TEXT, "
                   "download_url TEXT, time INTEGER, m_made_time TEXT, heat INTEGER, default_sort INTEGER, "
                   "is_sort_default INTEGER, font_weight INTEGER, type INTEGER, language TEXT, tags TEXT, "
                   "codeid INTEGER, partner_id TEXT, is_sell INTEGER, is_install INTEGER, marketing TEXT, "
                   "is_show INTEGER, has_info INTEGER, is_3d INTEGER, font_info TEXT)"),
               QStringLiteral("CREATE INDEX IF NOT EXISTS fp_fonts_fontid ON fp_fonts (fontid)"),
               QStringLiteral("CREATE INDEX IF NOT EXISTS fp_fonts_default_sort ON fp_fonts (default_sort)"),
           } +
           readIndexStatements() +
           QStringList{
               QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS fp_keyword (id INTEGER PRIMARY KEY, keyword TEXT NOT NULL)"),
               QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS fp_vip_rule (vip_type TEXT, rule TEXT, content TEXT)"),
           };
}

}  // namespace KXCatalogueSchema
