#pragma once
// The local searches of the search page. Holds no state; make one per use.

#include "Home/HomeData/KXFontEntry.h"

#include <QString>

class KXSearchData {
  public:
    // Catalogue fonts whose name contains the text (LIKE: % and _ match anything).
    // A read on a channel is superseded by the next one there (see KXSqlQuery).
    KXFontEntryList searchDataByKeyword(const QString& text, const QString& channel = {},
                                        bool* interrupted = nullptr);
    // The same fonts in table order, for the suggestion lines: answered from
    // the catalogue's names index in memory (a text of one letter can match
    // most of the catalogue, and the user is typing).
    KXFontEntryList suggestionDataByKeyword(const QString& text, const QString& channel = {},
                                            bool* interrupted = nullptr);
    // Keyword rows containing the text, each a record named by its keyword.
    KXFontEntryList searchDataByParticipleword(const QString& text, const QString& channel = {},
                                               bool* interrupted = nullptr);
    // The listed catalogue fonts in the list's order.
    KXFontEntryList searchDataByword(const QString& ids);
};
