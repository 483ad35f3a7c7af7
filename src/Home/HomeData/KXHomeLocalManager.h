#pragma once
// Lists the font files of the machine's font folders and the fonts named in
// the font-names cache. Each list is made on first read and kept; a setter
// replaces it. Make one per use.

#include <QVariantList>
#include <optional>

class KXHomeLocalManager {
  public:
    // The names (KXFontsCore::fontBaseInfoByFontPath) of every entry of the
    // user's font folder, then of the first machine font folder
    // (KXPaths::machineFontsDirs) that holds at least 3 entries.
    QVariantList localFontsArray();
    void setLocalFontsArray(const QVariantList& list) { m_localFontsArray = list; }

    // The font-names dictionaries of fontName.plist, most recent first.
    QVariantList recentLocalFontsArray();
    void setRecentLocalFontsArray(const QVariantList& list) { m_recentLocalFontsArray = list; }

  private:
    std::optional<QVariantList> m_localFontsArray;
    std::optional<QVariantList> m_recentLocalFontsArray;
};
