#pragma once
// The tables of a catalogue file, for the tools and tests that build one. The
// program itself never creates tables: it works on the file it ships and updates.

#include <QStringList>

namespace KXCatalogueSchema {

// CREATE statements of fp_fonts, fp_keyword, fp_vip_rule and their indexes.
QStringList createStatements();
// The 29 columns of fp_fonts in table order.
QStringList fontColumns();

}  // namespace KXCatalogueSchema
