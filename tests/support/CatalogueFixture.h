#pragma once
// A small purpose-built catalogue for tests of the catalogue data layer.
//
// Family "qingliu": 101 default member, 102 ordinary, 103 ordinary (marked
// recommended by tests that want it); default_sort puts 201 (NULL sort_name)
// between 101 and 102. Singles: 301 (one-font family). codeid classes: 401 is
// class 2, 402 class 3, 403 class 0, the rest class 1. 501 is hidden. 201 and
// 601 are member fonts (tag "vip"). Licence tags 11 and 12; font tags 1, 2, 3.
// Keywords "黑体" and "楷书"; one membership rule "member".

#include "Home/HomeData/KXFontEntry.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace testing_support {

// The rows of the standard catalogue, as column-to-value maps.
QVariantList standardCatalogueFonts();
// Writes a catalogue with these fp_fonts rows (missing columns are NULL) and
// the standard keywords and rules; replaces an existing file.
bool writeCatalogue(const QString& path, const QVariantList& fonts);
// Puts a catalogue with these rows in place of the working catalogue as the
// program puts a new one (written beside it, then replaced on the process's
// catalogue manager), so a manager an earlier test of the process opened reads
// it too; waits until it is open.
bool replaceWorkingCatalogue(const QVariantList& fonts);
// Writes the standard catalogue as the program's working catalogue
// (KXPaths::catalogueFile()); returns its path.
QString installStandardCatalogue();
// The font ids of each entry, in order: {{103, 101, 102}, {201}, ...}.
QList<QList<int>> entryIds(const KXFontEntryList& entries);
// The first font id of each entry.
QList<int> firstIds(const KXFontEntryList& entries);

}  // namespace testing_support
