/*
 * Builds one long string of folded names, with parallel vectors that give each name's start, row,
 * font id, family and sort flag by place. Fonts are added in table order, then finish() closes the
 * offsets; the searches rely on that closing offset, so they come after it. A search folds its
 * text the same way and runs memmem over the bytes, turning a hit back into a place through the
 * offsets. Keywords lie in a string of their own and only answer whether a text occurs at all.
 */
#include "ServiceCore/DataCore/KXCatalogueNameIndex.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

namespace {

// LIKE's folding: ASCII capitals to small letters, every other byte as it is.
void fold(char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = char(bytes[i] - 'A' + 'a');
}

}  // namespace

// A nameless row takes no place, so places count named fonts only. The vectors must grow together,
// one element a font, or places would stop matching. "Arial" then "Bodoni" give the bytes arial,
// NUL, bodoni, NUL and the starts 0 and 6.
void KXCatalogueNameIndex::add(KXCatalogueRowRef row) {
    if (!row || row->isNull(KXCatalogueRow::FontName)) return;
    const QByteArrayView name = row->text(KXCatalogueRow::FontName);
    m_starts.push_back(uint32_t(m_names.size()));
    const size_t at = m_names.size();
    m_names.append(name.data(), size_t(name.size()));
    fold(m_names.data() + at, size_t(name.size()));
    m_names.push_back('\0');
    if (!m_numbering) m_numbering = std::make_unique<KXFamilyNumbers>();
    m_families.push_back(m_numbering->of(*row.get()));
    m_fontids.push_back(row->values().fontid);
    m_sortDefaults.push_back(row->values().is_sort_default != 0);
    // Moved last, because the lines above still read the row. Keeping it here also keeps alive the
    // sort name that the numbering uses as a key.
    m_rows.push_back(std::move(row));
}

void KXCatalogueNameIndex::finish() {
    m_familyCount = m_numbering ? m_numbering->count() : 0;
    m_numbering.reset();
    // The closing offset lets the last name be measured like the others: with starts 0, 6, 13 the
    // second name has 13 - 1 - 6 = 6 bytes.
    m_starts.push_back(uint32_t(m_names.size()));
    m_fontids.shrink_to_fit();
    m_families.shrink_to_fit();
    m_sortDefaults.shrink_to_fit();
    m_starts.shrink_to_fit();
    m_names.shrink_to_fit();
    m_rows.shrink_to_fit();
}

void KXCatalogueNameIndex::addKeyword(QByteArrayView keyword) {
    const size_t at = m_keywords.size();
    m_keywords.append(keyword.data(), size_t(keyword.size()));
    fold(m_keywords.data() + at, size_t(keyword.size()));
    m_keywords.push_back('\0');
}

bool KXCatalogueNameIndex::keywordsHold(QStringView text) const {
    // Until the keywords are complete a miss proves nothing, so the answer is "maybe".
    if (!m_keywordsKnown) return true;
    if (m_keywords.empty()) return false;
    QByteArray needle = text.toUtf8();
    if (needle.isEmpty()) return true;
    fold(needle.data(), size_t(needle.size()));
    // NUL-separated, and the text holds no NUL: a match never runs across two keywords.
    return memmem(m_keywords.data(), m_keywords.size(), needle.constData(), size_t(needle.size())) != nullptr;
}

bool KXCatalogueNameIndex::answers(QStringView text) {
    return !text.contains(u'%') && !text.contains(u'_') && !text.contains(QChar(0));
}

QByteArray KXCatalogueNameIndex::needle(QStringView text) {
    QByteArray needle = text.toUtf8();
    fold(needle.data(), size_t(needle.size()));
    return needle;
}

// Tests each listed place by itself, which suits narrowing an earlier answer. The needle must
// already be folded, as needle() does, and the places must be valid in this index.
std::vector<uint32_t> KXCatalogueNameIndex::containingAmong(QByteArrayView needle, const uint32_t* from,
                                                            const uint32_t* to) const {
    std::vector<uint32_t> found;
    if (needle.isEmpty()) return std::vector<uint32_t>(from, to);
    const char* names = m_names.data();
    for (const uint32_t* place = from; place != to; ++place) {
        const size_t start = m_starts[*place];
        // The name without its NUL.
        const size_t size = m_starts[*place + 1] - 1 - start;
        if (size >= size_t(needle.size()) &&
            memmem(names + start, size, needle.data(), size_t(needle.size())))
            found.push_back(*place);
    }
    return found;
}

// Scans the names of the range as one block instead of one by one. An end past the last font is
// cut back, and an empty range finds nothing.
std::vector<uint32_t> KXCatalogueNameIndex::containing(QStringView text, uint32_t from, uint32_t to) const {
    std::vector<uint32_t> found;
    to = std::min(to, uint32_t(m_rows.size()));
    if (from >= to) return found;
    const QByteArray needle = KXCatalogueNameIndex::needle(text);
    if (needle.isEmpty()) {
        found.resize(to - from);
        for (uint32_t i = 0; i < found.size(); ++i) found[i] = from + i;
        return found;
    }
    // The names are NUL-separated and the text holds no NUL, so a match never
    // runs from one name into the next.
    const char* names = m_names.data();
    const size_t end = m_starts[to];
    size_t at = m_starts[from];
    size_t font = from;
    while (at < end) {
        const void* hit = memmem(names + at, end - at, needle.constData(), size_t(needle.size()));
        if (!hit) break;
        // Hits come in rising order, so the font only ever moves forward. With starts 0, 6, 13 and
        // the text "i", the hit at byte 2 is font 0 and the one at byte 11 is font 1.
        const size_t place = size_t(static_cast<const char*>(hit) - names);
        while (m_starts[font + 1] <= place) ++font;
        found.push_back(uint32_t(font));
        // Goes on at the next name, so a name that holds the text twice is listed once.
        at = m_starts[font + 1];
        ++font;
    }
    return found;
}
