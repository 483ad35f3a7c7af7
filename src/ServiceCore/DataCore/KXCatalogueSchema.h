#pragma once
// The tables of a catalogue file: what the program reads and writes, so a
// catalogue that replaces the working one must have every table and column of
// it; and what the tools and tests that build one create. The program itself
// never creates tables: it works on the file it ships and updates, adding
// only the indexes its reads use (readIndexStatements).

#include <QStringList>

namespace KXCatalogueSchema {

// CREATE statements of fp_fonts, fp_keyword, fp_vip_rule and their indexes.
QStringList createStatements();
// CREATE INDEX IF NOT EXISTS statements of the indexes the lists' scans read.
QStringList readIndexStatements();
// The 29 columns of fp_fonts in table order.
QStringList fontColumns();

}  // namespace KXCatalogueSchema
