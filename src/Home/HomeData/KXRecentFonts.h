#pragma once
// The fonts the user used last: on this machine (the "recentFonts" archive,
// user id to ids newest first) and on the service.

#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXFontBaseModel.h"

#include <functional>
#include <memory>
#include <vector>

class KXRecentFonts {
  public:
    using FontsBlock = std::function<void(std::vector<KXFontBaseModelPtr>)>;

    // Ids at or above this are not catalogue fonts.
    static constexpr int kFirstNonCatalogueId = 2584812;
    static const QString kArchiveKey;  // "recentFonts"
    static const QString kActiveUsedKey;  // "activeUsed"

    // Puts the id in front of the signed-in user's list (nothing without a user).
    // The archive has this one owner: concurrent uses are applied one after the
    // other, so none is lost.
    static void addRecentUsedFonts(const QString& fontid);
    // The "activeUsed" archive's "active" list (ids joined by ","): a listed id
    // leaves it, any other comes first. Same one-owner rule as above.
    static void toggleActiveUsed(const QString& fontid);
    static QStringList activeUsedIds();
    // The signed-in user's recently used fonts from the service, in answer order,
    // each catalogue font with the catalogue's install kind. completion runs
    // exactly once on the main thread; an empty list on any failure.
    static void GetRecentFontsData(FontsBlock completion);
    // Keeps the fonts of the answer that may be listed (see GetRecentFontsData).
    static std::vector<KXFontBaseModelPtr> recentFontsFromAnswer(const QVariantMap& answer);

    KXFilterData& filterData() { return m_filterData; }
    void setFilterData(const KXFilterData& value) { m_filterData = value; }

  private:
    KXFilterData m_filterData;
};
