/*
 * Builds the rows of a search from the server's records and the machine's fonts. merge lets
 * removeDuplicateLocalFont pair the two, then appends the local fonts left over as rows of their
 * own. The pairing writes to the server's records although their list is const, since the entries
 * hold pointers.
 */
#include "Home/HomeData/KXSearchResults.h"

#include <algorithm>

QString KXSearchResults::scopeWord(int tabTypeNum) {
    if (tabTypeNum == 2) return QStringLiteral("myfont");
    if (tabTypeNum == 10) return QStringLiteral("enterprisevip");
    return QStringLiteral("cloud");
}

QString KXSearchResults::fidsOfAnswer(const QVariantMap& answer) {
    // A missing key, or a quorvel_data that is not a map, falls through as an empty value and ends
    // as "".
    return answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("fids")).toString();
}

std::vector<KXFontBaseModelPtr> KXSearchResults::removeDuplicateLocalFont(
    std::vector<KXFontBaseModelPtr> local, const KXFontEntryList& server) {
    if (local.empty() || server.empty()) return local;
    for (const KXFontEntry& entry : server) {
        for (const KXFontBaseModelPtr& s : entry.fonts) {
            if (local.empty()) return local;
            auto match = std::find_if(local.begin(), local.end(),
                                      [&](const KXFontBaseModelPtr& l) { return l->fontid == s->fontid; });
            // Names are compared only after the whole local list was searched by id, so an earlier
            // name match cannot beat a later id match.
            if (match == local.end())
                match = std::find_if(local.begin(), local.end(), [&](const KXFontBaseModelPtr& l) {
                    return l->fontname == s->fontname && s->ps_name == l->pName;
                });
            if (match == local.end()) continue;
            s->ttfPath = (*match)->ttfPath;
            s->isLocalFont = true;
            s->cellType = 1;
            // Removed so that no second server record can claim the same file.
            local.erase(match);
        }
    }
    return local;
}

int KXSearchResults::fontCount(const KXFontEntryList& rows) {
    int n = 0;
    for (const KXFontEntry& entry : rows) n += int(entry.count());
    return n;
}

KXSearchResult KXSearchResults::merge(const KXFontEntryList& server, std::vector<KXFontBaseModelPtr> local) {
    KXSearchResult result;
    result.rows = server;
    result.fontnum = fontCount(server);
    // With server fonts 1 and 2 and unrelated local font 3 beside a local copy of 2, only 3 is
    // appended and fontnum becomes 3.
    for (KXFontBaseModelPtr& l : removeDuplicateLocalFont(std::move(local), server)) {
        result.rows.emplace_back(std::move(l));
        ++result.fontnum;
    }
    return result;
}

bool KXSearchResults::autoExpandFamilyFont(KXFontEntryList& rows) {
    if (rows.size() != 1 || !rows.front().isFamily()) return false;
    // A copy, because appending to rows may move the entry that holds this list.
    const std::vector<KXFontBaseModelPtr> members = rows.front().fonts;
    for (const KXFontBaseModelPtr& m : members) m->is_family_Expand = 1;
    // Take fontCount before this step: afterwards a family of three counts 3 + 1 + 1 = 5.
    for (size_t i = 1; i < members.size(); ++i) rows.emplace_back(members[i]);
    return true;
}
