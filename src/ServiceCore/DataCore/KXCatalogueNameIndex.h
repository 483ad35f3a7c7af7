#pragma once
// Every catalogue font's name in table order, for the search's "name contains"
// look-ups while the user types. One pass over a few megabytes of names
// answers a letter in milliseconds, where the file has to scan every name of
// its index for each letter. The names are kept folded the way the catalogue's
// LIKE folds them (ASCII letters only, other characters compared as they are),
// so an answer holds exactly the fonts `fontname LIKE '%text%'` finds. Rows are
// the catalogue rows lists share, not copies. Immutable once made: read it from
// any thread.

#include "Home/HomeData/KXCatalogueRow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Numbers the families of a list's rows as they come: rows with equal
// sort_name get equal numbers (0, 1, 2, ...); a row without one (NULL) gets
// kNoFamily. The rows must outlive the numbering: their names are its keys.
class KXFamilyNumbers {
  public:
    static constexpr uint32_t kNoFamily = ~uint32_t(0);

    explicit KXFamilyNumbers(size_t expected = 0) { m_numbers.reserve(expected); }
    uint32_t of(const KXCatalogueRow& row) {
        if (row.isNull(KXCatalogueRow::SortName)) return kNoFamily;
        const QByteArrayView name = row.text(KXCatalogueRow::SortName);
        return m_numbers.try_emplace(std::string_view(name.data(), size_t(name.size())), count())
            .first->second;
    }
    uint32_t count() const { return uint32_t(m_numbers.size()); }

  private:
    std::unordered_map<std::string_view, uint32_t> m_numbers;
};

class KXCatalogueNameIndex {
  public:
    // Adds the next font in table order. A font without a name (NULL) is
    // never found, as LIKE never finds it.
    void add(KXCatalogueRowRef row);
    // Call once every font has been added.
    void finish();

    // Adds one of the catalogue's search keywords (fp_keyword), in any order.
    void addKeyword(QByteArrayView keyword);
    // Call when every keyword has been added (until then keywordsHold answers true).
    void keywordsDone() { m_keywordsKnown = true; }
    // False when no keyword holds the text, as `keyword LIKE '%text%'` would
    // find none (the text must be one the index answers).
    bool keywordsHold(QStringView text) const;

    // False when the text holds a LIKE wildcard (% or _), whose meaning this
    // index does not reproduce: such a text is read from the file.
    static bool answers(QStringView text);
    // The fonts whose name contains the text (an empty text: every named
    // font), as their places in the index, in table order.
    std::vector<uint32_t> containing(QStringView text) const { return containing(text, 0, uint32_t(size())); }
    // The same among the fonts at places [from, to) only.
    std::vector<uint32_t> containing(QStringView text, uint32_t from, uint32_t to) const;
    // The text as the names are kept (folded the way LIKE folds it), to look for.
    static QByteArray needle(QStringView text);
    // The fonts among the given places (in table order) whose name holds the
    // needle, in the same order.
    std::vector<uint32_t> containingAmong(QByteArrayView needle, const uint32_t* from,
                                          const uint32_t* to) const;

    size_t size() const { return m_rows.size(); }
    const KXCatalogueRowRef& row(uint32_t i) const { return m_rows[i]; }
    int fontid(uint32_t i) const { return m_fontids[i]; }
    // The font's family number (see KXFamilyNumbers), counted over the index.
    uint32_t family(uint32_t i) const { return m_families[i]; }
    uint32_t familyCount() const { return m_familyCount; }
    // The font's is_sort_default, not 0.
    bool sortDefault(uint32_t i) const { return m_sortDefaults[i]; }

  private:
    // By place, in table order: the row, its font id, family number and
    // is_sort_default (kept beside the rows so that an answer need not visit
    // every row it holds).
    std::vector<KXCatalogueRowRef> m_rows;
    std::vector<int> m_fontids;
    std::vector<uint32_t> m_families;
    std::vector<bool> m_sortDefaults;
    uint32_t m_familyCount = 0;
    std::unique_ptr<KXFamilyNumbers> m_numbering;  // while the index is made
    // Folded names, each ended by a NUL, and where each one starts (one more: the end).
    std::string m_names;
    std::vector<uint32_t> m_starts;
    // The keywords folded the same way, each ended by a NUL.
    std::string m_keywords;
    bool m_keywordsKnown = false;
};
