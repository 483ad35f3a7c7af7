#pragma once
// What a font search shows: the catalogue records of the ids the service
// answered (families grouped), followed by the matching fonts of this machine
// that the catalogue part does not already hold. Pure functions on records;
// any thread, as long as the records are not shown yet.

#include "Home/HomeData/KXFontEntry.h"

#include <QString>
#include <QVariantMap>
#include <vector>

struct KXSearchResult {
    KXFontEntryList rows;
    // Fonts in rows: a family counts all its members.
    int fontnum = 0;
};

class KXSearchResults {
  public:
    // The page word of a search request for the opener's list kind.
    static QString scopeWord(int tabTypeNum);
    // The answer's quorvel_data.fids ("" when absent).
    static QString fidsOfAnswer(const QVariantMap& answer);

    // The machine fonts left after the server's records took their matches: a
    // server record (family members in order) takes the first local font with
    // its id, or else with its fontname and a pName equal to its ps_name; it
    // then carries that file and shows as installed. One local font per record.
    static std::vector<KXFontBaseModelPtr> removeDuplicateLocalFont(std::vector<KXFontBaseModelPtr> local,
                                                                    const KXFontEntryList& server);
    // server rows, then the machine fonts not among them.
    static KXSearchResult merge(const KXFontEntryList& server, std::vector<KXFontBaseModelPtr> local);
    static int fontCount(const KXFontEntryList& rows);
    // A result of exactly one family shows it opened: every member is marked
    // expanded and the members after the first follow the family's row.
    static bool autoExpandFamilyFont(KXFontEntryList& rows);
};
