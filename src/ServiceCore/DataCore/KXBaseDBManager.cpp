#include "ServiceCore/DataCore/KXBaseDBManager.h"

#include "Home/HomeData/KXCatalogueSql.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Sqlite/SqliteTransaction.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueNameIndex.h"
#include "ServiceCore/DataCore/KXCatalogueRowStore.h"
#include "ServiceCore/DataCore/KXCatalogueSchema.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <malloc.h>
#include <sys/mman.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace {

// Columns an update writes, in order; fontid last so the UPDATE can bind it in WHERE.
const QStringList& updateColumns() {
    static const QStringList columns = {
        "fontname",  "image",        "night_image", "download_url",  "time",        "heat",
        "ps_name",   "font_weight",  "type",        "language",      "tags",        "show_img",
        "codeid",    "default_sort", "partner_id",  "ser_name_take", "m_made_time", "font_en_name",
        "new_image", "is_sell",      "is_install",  "marketing",     "is_show",     "is_sort_default",
        "sort_name", "has_info",     "fontid"};
    return columns;
}

// A comma list of font ids as a set of ids; only items that are exactly an
// id's decimal text count, as when the text is compared with the id's text.
QSet<int> idSet(const QStringList& items) {
    QSet<int> ids;
    ids.reserve(items.size());
    for (const QString& item : items) {
        bool ok = false;
        const int id = item.toInt(&ok);
        if (ok && QString::number(id) == item) ids.insert(id);
    }
    return ids;
}

// What a reader needs from outside the database, taken before its statement runs.
struct MarkSets {
    QSet<int> recommended;
    QSet<int> webFamily;
    QSet<int> webActive;
    QString lists;  // the lists they were read from, for a kept answer's key

    static MarkSets take() {
        const KXCatalogueContext& context = KXCatalogueContext::current();
        MarkSets sets;
        const QString recommendFont = context.recommend_font();
        if (!recommendFont.isEmpty()) sets.recommended = idSet(recommendFont.split(','));
        const QStringList webFamily = context.webFamilyFontList();
        sets.webFamily = idSet(webFamily);
        sets.lists = recommendFont + u'|' + webFamily.join(u',');
        if (!sets.webFamily.isEmpty()) {
            const QStringList webActive = context.webActiveFontList();
            sets.webActive = idSet(webActive);
            sets.lists += u'|' + webActive.join(u',');
        }
        return sets;
    }
};

// What names a read's answer for KXSqlQuery::keep: everything it depends on.
QString keptAnswerKey(const KXSqlQuery& query, bool foldFamilies, const MarkSets& marks) {
    QString key = query.sql;
    for (const QVariant& value : query.values)
        key += u'\x1f' + QString::number(value.typeId()) + u':' + value.toString();
    key += u'\x1e' + QString::number(int(query.order)) + u'|' + query.orderList + u'|' +
           QString::number(int(foldFamilies)) + u'|' + marks.lists;
    return key;
}

// Column positions of one result set, looked up once per statement, and the
// catalogue row of each result row.
class RowMapper {
  public:
    explicit RowMapper(const SqliteStatement& stmt) {
        QHash<QString, int> byName;
        for (int i = stmt.columnCount() - 1; i >= 0; --i) byName.insert(stmt.columnName(i).toLower(), i);
        // A result column counts only when it is the catalogue's own column of
        // that name (not an expression named after it): rows of a result that
        // has every one of them are the same whichever query read them.
        m_complete = true;
        auto at = [&](const char* name) {
            const int column = byName.value(QLatin1String(name), -1);
            if (column < 0 || stmt.columnOrigin(column) != QLatin1String("fp_fonts.") + QLatin1String(name))
                m_complete = false;
            return column;
        };
        m_download_url = at("download_url");
        m_fontname = at("fontname");
        m_night_image = at("night_image");
        m_ps_name = at("ps_name");
        m_language = at("language");
        m_image = at("image");
        m_marketing = at("marketing");
        m_sort_name = at("sort_name");
        m_new_image = at("new_image");
        m_fontid = at("fontid");
        m_time = at("time");
        m_is_sort_default = at("is_sort_default");
        m_heat = at("heat");
        m_has_info = at("has_info");
        m_font_weight = at("font_weight");
        m_is_sell = at("is_sell");
        m_is_install = at("is_install");
        m_codeid = at("codeid");
        m_type = at("type");
        m_is_3d = at("is_3d");
        m_keyword = byName.value(QStringLiteral("keyword"), -1);
    }

    // The row of the current result row: the stored one when the store has it,
    // else made now (and kept when the result has every catalogue column).
    KXCatalogueRowRef row(const SqliteStatement& s, KXCatalogueRowStore::Session& store) {
        const int fontid = integer(s, m_fontid);
        const bool keepable = m_complete && fontid > 0;
        if (keepable) {
            if (KXCatalogueRowRef stored = store.find(fontid)) return stored;
        }
        KXCatalogueRow::Values v;
        v.fontid = fontid;
        v.time = integer(s, m_time);
        v.is_sort_default = integer(s, m_is_sort_default);
        v.heat = integer(s, m_heat);
        v.has_info = integer(s, m_has_info);
        v.font_weight = integer(s, m_font_weight);
        v.is_sell = m_is_sell >= 0 ? s.int64Value(m_is_sell) : 0;
        v.is_install = integer(s, m_is_install);
        v.codeid = integer(s, m_codeid);
        v.type = integer(s, m_type);
        v.is_3d = integer(s, m_is_3d) != 0;
        std::array<QByteArrayView, KXCatalogueRow::TextCount> texts = {
            raw(s, m_fontname),  raw(s, m_ps_name),     raw(s, m_download_url),
            raw(s, m_image),     raw(s, m_night_image), raw(s, m_language),
            raw(s, m_marketing), raw(s, m_sort_name),   raw(s, m_new_image)};
        // A keyword row has no name or id of its own: it shows its keyword.
        if (texts[KXCatalogueRow::FontName].isEmpty() && fontid < 1 && m_keyword >= 0)
            texts[KXCatalogueRow::FontName] = raw(s, m_keyword);
        KXCatalogueRowRef made = KXCatalogueRowRef::adopt(KXCatalogueRow::create(std::move(v), texts));
        if (keepable) store.keep(fontid, made);
        return made;
    }

  private:
    static QByteArrayView raw(const SqliteStatement& s, int column) {
        if (column < 0) return {};
        int size = 0;
        const char* text = s.rawText(column, &size);
        return text ? QByteArrayView(text, size) : QByteArrayView();
    }
    static int integer(const SqliteStatement& s, int column) { return column >= 0 ? s.intValue(column) : 0; }

    bool m_complete = false;
    int m_download_url, m_fontname, m_night_image, m_ps_name, m_language, m_image, m_marketing, m_sort_name,
        m_new_image, m_fontid, m_time, m_is_sort_default, m_heat, m_has_info, m_font_weight, m_is_sell,
        m_is_install, m_codeid, m_type, m_is_3d, m_keyword;
};

// One font of a result: its row and the marks the read gives it, with the
// values folding looks at beside it (a long list's rows lie far apart in
// memory: folding reads none of them).
struct ReadFont {
    KXCatalogueRowRef row;
    int fontid = 0;
    uint8_t marks = 0;
    bool sortDefault = false;  // is_sort_default

    // The row with the marks the user's lists give its font.
    static ReadFont of(KXCatalogueRowRef row, const MarkSets& sets) {
        const KXCatalogueRow::Values& values = row->values();
        return of(std::move(row), values.fontid, values.is_sort_default != 0, sets);
    }
    static ReadFont of(KXCatalogueRowRef row, int fontid, bool sortDefault, const MarkSets& sets) {
        uint8_t marks = 0;
        if (sets.recommended.contains(fontid)) marks |= KXFontSlots::Recommended;
        if (sets.webFamily.contains(fontid) && sets.webActive.contains(fontid)) marks |= KXFontSlots::Activated;
        return {std::move(row), fontid, marks, sortDefault};
    }

    const KXCatalogueRow::Values& values() const { return row->values(); }
    bool recommended() const { return marks & KXFontSlots::Recommended; }
    KXFontSlots::Slot slot() && { return KXFontSlots::Slot(std::move(row), marks); }
};

// Heap for the records of a long result. A process touching fresh memory pays
// a page fault per 4 KiB page, and on a virtual machine each one is slow
// (tens of microseconds: the first home list of a process touched 10,000
// pages and spent most of its time there). Before each stretch of records is
// made, this grows the thread's heap by a block, marks the block for huge
// pages (one fault per 2 MiB) and gives it back to the heap, whose next
// allocations then fill it. For the block to stay in the heap, blocks below
// 32 MiB come from the heap and only a free top over 64 MiB goes back to the
// system: the limits glibc's own adaptive thresholds end at.
class KXCatalogueHeapReserve {
  public:
    static constexpr size_t kHugePage = size_t(2) << 20;
    static constexpr size_t kBlock = size_t(8) << 20;  // about 10,000 records
    static constexpr int kRecordsPerBlock = 8192;

    static void reserveBlock() { reserve(kBlock); }
    // The same for what a step about to be taken allocates at once (at most
    // a few blocks: larger ones would come straight from the system).
    static void reserve(size_t bytes) {
        static std::once_flag settings;
        std::call_once(settings, [] {
            mallopt(M_MMAP_THRESHOLD, int(size_t(32) << 20));
            mallopt(M_TRIM_THRESHOLD, int(size_t(64) << 20));
        });
        bytes = std::min(bytes, size_t(24) << 20);
        void* block = malloc(bytes + kHugePage);
        if (!block) return;
        const uintptr_t from = (uintptr_t(block) + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t to = (uintptr_t(block) + bytes + kHugePage) & ~(kHugePage - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
        free(block);
    }
};

// Runs work(0), ..., work(shares - 1) on the calling thread and on pool
// threads beside it, and returns when every share has run. A share is taken
// by whoever comes first: with the pool busy the caller runs them all, and a
// pool thread that comes late finds none and touches nothing of the caller's.
template <typename Work>
void runShares(int shares, const Work& work) {
    struct Progress {
        std::atomic<int> next{0};
        std::mutex mutex;
        std::condition_variable ended;
        int done = 0;
    };
    auto progress = std::make_shared<Progress>();
    auto take = [progress, shares, work = &work] {
        for (int share; (share = progress->next.fetch_add(1)) < shares;) {
            (*work)(share);
            std::lock_guard lock(progress->mutex);
            if (++progress->done == shares) progress->ended.notify_all();
        }
    };
    // A pool thread grows its own heap ahead too, as the reading thread does
    // before long reads: what its share makes lands on pages marked for huge pages.
    for (int helper = 1; helper < shares; ++helper)
        Dispatch::async(Dispatch::Priority::High, [take] {
            KXCatalogueHeapReserve::reserveBlock();
            take();
        });
    take();
    std::unique_lock lock(progress->mutex);
    progress->ended.wait(lock, [&] { return progress->done == shares; });
}

// How many shares a list of this many fonts is made in: short lists in one.
int sharesFor(size_t fonts) {
    constexpr size_t kFontsPerShare = 32768;
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    return int(std::clamp<size_t>(fonts / kFontsPerShare, 1, size_t(threads)));
}

// Folds records of one family into the entry of its first record, given the
// entry of each font (see entriesOf). One folder per share of the entries.
class FamilyFolder {
  public:
    FamilyFolder(KXFontEntryList& out, const MarkSets& marks, std::vector<int>& firstIds)
        : m_out(out), m_marks(marks), m_firstIds(firstIds) {}

    // The font as the next of its entry; the entry's first font with the
    // number of fonts the entry gets, which it is made for at once.
    void add(ReadFont font, size_t entry, bool first, uint32_t size) {
        KXFontSlots& slots = m_out[entry].fonts;
        int& firstId = m_firstIds[entry];
        if (first) {
            firstId = font.fontid;
            slots.push_back(std::move(font).slot());
            slots.reserve(size);
            return;
        }
        const bool recommended = font.recommended();
        const bool atEnd = m_marks.webFamily.contains(font.fontid) || (!recommended && !font.sortDefault);
        auto open = m_opened.find(entry);
        if (atEnd) {
            if (open == m_opened.end())
                slots.push_back(std::move(font).slot());
            else
                open->second.push_back(std::move(font).slot());
            return;
        }
        if (open == m_opened.end() && slots.size() < kShiftedInPlace) {
            const bool afterRecommended =
                !recommended && (slots.slot(0).marks() & KXFontSlots::Recommended) != 0;
            if (!afterRecommended) {
                // A record that loses first place keeps the family size it carried.
                if (slots.size() > 1) slots.keepFamilyNum(firstId, slots.size());
                firstId = font.fontid;
            }
            slots.insert(slots.begin() + (afterRecommended ? 1 : 0), std::move(font).slot());
            return;
        }
        // A font going before the others of a large family: its fonts wait in
        // a deque until the read ends, so that they are not all shifted each time.
        if (open == m_opened.end()) open = m_opened.emplace(entry, slots.takeSlots()).first;
        std::deque<KXFontSlots::Slot>& fonts = open->second;
        const bool afterRecommended = !recommended && (fonts.front().marks() & KXFontSlots::Recommended) != 0;
        if (!afterRecommended && fonts.size() > 1) slots.keepFamilyNum(firstId, fonts.size());
        if (afterRecommended) {
            KXFontSlots::Slot recommendedFirst = std::move(fonts.front());
            fonts.pop_front();
            fonts.push_front(std::move(font).slot());
            fonts.push_front(std::move(recommendedFirst));
        } else {
            firstId = font.fontid;
            fonts.push_front(std::move(font).slot());
        }
    }

    // Puts the fonts of the families waiting in deques into their entries.
    void finish() {
        for (auto& [entry, fonts] : m_opened) {
            KXFontSlots& slots = m_out[entry].fonts;
            slots.reserve(fonts.size());
            for (KXFontSlots::Slot& slot : fonts) slots.push_back(std::move(slot));
        }
        m_opened.clear();
    }

  private:
    static constexpr size_t kShiftedInPlace = 64;  // fonts of a family shifted in place

    KXFontEntryList& m_out;
    const MarkSets& m_marks;
    std::vector<int>& m_firstIds;  // by entry: the font first in it
    std::unordered_map<size_t, std::deque<KXFontSlots::Slot>> m_opened;  // by entry
};

// The entries of the fonts in the given order, families folded (by the
// fonts' family numbers) or not.
KXFontEntryList entriesOf(std::vector<ReadFont>& fonts, const std::vector<uint32_t>& order,
                          const std::vector<uint32_t>* families, uint32_t familyCount,
                          const MarkSets& marks) {
    KXFontEntryList entries;
    if (!families) {
        entries.reserve(order.size());
        for (uint32_t i : order) entries.emplace_back(std::move(fonts[i]).slot());
        return entries;
    }
    // Each font's entry, the first of each entry marked, and each entry's
    // size: the entries are made at their sizes, never grown or shrunk, and
    // apart from each other.
    constexpr uint32_t kNone = ~uint32_t(0);
    constexpr uint32_t kFirst = uint32_t(1) << 31;
    std::vector<uint32_t> entryOfFamily(familyCount, kNone);
    std::vector<uint32_t> entryAt(order.size());
    std::vector<uint32_t> sizes;
    sizes.reserve(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const uint32_t family = (*families)[order[k]];
        uint32_t entry = family == KXFamilyNumbers::kNoFamily ? kNone : entryOfFamily[family];
        if (entry == kNone) {
            entry = uint32_t(sizes.size());
            if (family != KXFamilyNumbers::kNoFamily) entryOfFamily[family] = entry;
            sizes.push_back(1);
            entryAt[k] = entry | kFirst;
        } else {
            ++sizes[entry];
            entryAt[k] = entry;
        }
    }
    entries.resize(sizes.size());
    std::vector<int> firstIds(sizes.size());
    // Shares of the entries in blocks, each folded by a thread of its own.
    constexpr uint32_t kBlockShift = 8;
    const int shares = sharesFor(order.size());
    runShares(shares, [&](int share) {
        FamilyFolder folder(entries, marks, firstIds);
        for (size_t k = 0; k < order.size(); ++k) {
            const uint32_t entry = entryAt[k] & ~kFirst;
            if (int((entry >> kBlockShift) % uint32_t(shares)) != share) continue;
            folder.add(std::move(fonts[order[k]]), entry, (entryAt[k] & kFirst) != 0, sizes[entry]);
        }
        folder.finish();
    });
    return entries;
}

// The places of the keys in ascending order, equal keys in the order of their
// places (as a stable sort gives). Long lists are sorted in shares on the
// calling thread and pool threads, then merged in pairs of runs.
std::vector<uint32_t> sortedPlaces(const std::vector<std::pair<qint64, qint64>>& keys) {
    struct Item {
        qint64 primary;
        qint64 secondary;
        uint32_t place;
        bool operator<(const Item& other) const {
            return std::tie(primary, secondary, place) <
                   std::tie(other.primary, other.secondary, other.place);
        }
    };
    // The items, the merged runs and the order of a long list, on memory grown
    // ahead for them (a short list's fit in what the heap holds).
    const size_t arrays = keys.size() * (2 * sizeof(Item) + sizeof(uint32_t));
    if (arrays >= KXCatalogueHeapReserve::kHugePage) KXCatalogueHeapReserve::reserve(arrays);
    std::vector<Item> items(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) items[i] = {keys[i].first, keys[i].second, uint32_t(i)};
    const int shares = sharesFor(items.size());
    std::vector<size_t> bounds(size_t(shares) + 1);
    for (int share = 0; share <= shares; ++share)
        bounds[size_t(share)] = items.size() * size_t(share) / size_t(shares);
    runShares(shares, [&](int share) {
        std::sort(items.begin() + std::ptrdiff_t(bounds[size_t(share)]),
                  items.begin() + std::ptrdiff_t(bounds[size_t(share) + 1]));
    });
    if (shares > 1) {
        std::vector<Item> merged(items.size());
        for (int width = 1; width < shares; width *= 2) {
            const int merges = (shares + 2 * width - 1) / (2 * width);
            runShares(merges, [&](int merge) {
                const auto at = [&](int run) {
                    return std::ptrdiff_t(bounds[size_t(std::min(run, shares))]);
                };
                const int left = 2 * width * merge;
                std::merge(items.begin() + at(left), items.begin() + at(left + width),
                           items.begin() + at(left + width), items.begin() + at(left + 2 * width),
                           merged.begin() + at(left));
            });
            items.swap(merged);
        }
    }
    std::vector<uint32_t> order(items.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].place;
    return order;
}

// Rank of each id of a comma list: the place of its first occurrence. Only
// items that are exactly an id's decimal text count, as with a text match of
// ",id," inside ",list,".
QHash<int, int> ranksOf(const QString& list) {
    QHash<int, int> ranks;
    int place = 0;
    for (const QStringView item : QStringView(list).split(u',')) {
        bool ok = false;
        const int id = item.toInt(&ok);
        if (ok && QString::number(id) == item && !ranks.contains(id)) ranks.insert(id, place);
        ++place;
    }
    return ranks;
}

// What a read collects from the rows of its statement, in the order read.
struct ReadRows {
    std::vector<ReadFont> fonts;
    // (primary, secondary) per font, when sorted after reading
    std::vector<std::pair<qint64, qint64>> keys;
    // A read of every font: its rows kept for the whole reads after it; none
    // when a value does not fit the kept form.
    std::shared_ptr<KXCatalogueRowStore::KeptCatalogue> whole;
    SqliteStatement::Step step = SqliteStatement::Step::Done;

    // The rows of the parts of a table, one after the other; each part is
    // moved into its place on a thread of its own.
    static ReadRows joined(std::vector<ReadRows>& parts) {
        ReadRows all;
        const size_t count = parts.size();
        std::vector<size_t> fontsAt(count + 1), keysAt(count + 1), rowsAt(count + 1), tagsAt(count + 1);
        bool whole = true;
        for (size_t p = 0; p < count; ++p) {
            const ReadRows& part = parts[p];
            fontsAt[p + 1] = fontsAt[p] + part.fonts.size();
            keysAt[p + 1] = keysAt[p] + part.keys.size();
            if (part.step == SqliteStatement::Step::Error) all.step = part.step;
            whole = whole && part.whole;
            rowsAt[p + 1] = rowsAt[p] + (whole ? part.whole->rows.size() : 0);
            tagsAt[p + 1] = tagsAt[p] + (whole ? size_t(part.whole->tags.size()) : 0);
        }
        all.fonts.resize(fontsAt[count]);
        all.keys.resize(keysAt[count]);
        char* tags = nullptr;
        if (whole && tagsAt[count] <= std::numeric_limits<uint32_t>::max()) {
            all.whole = std::make_shared<KXCatalogueRowStore::KeptCatalogue>();
            KXCatalogueRowStore::KeptCatalogue& to = *all.whole;
            to.condition = parts.front().whole->condition;
            to.rows.resize(rowsAt[count]);
            to.defaultSort.resize(rowsAt[count]);
            to.tagsEnd.resize(rowsAt[count]);
            to.tags.resize(qsizetype(tagsAt[count]));
            tags = to.tags.data();  // detached here, before the parts write to it
            to.shown.reserve(rowsAt[count]);
            for (const ReadRows& part : parts)
                to.shown.insert(to.shown.end(), part.whole->shown.begin(), part.whole->shown.end());
        }
        runShares(int(count), [&](int share) {
            const size_t p = size_t(share);
            ReadRows& part = parts[p];
            std::move(part.fonts.begin(), part.fonts.end(), all.fonts.begin() + std::ptrdiff_t(fontsAt[p]));
            std::copy(part.keys.begin(), part.keys.end(), all.keys.begin() + std::ptrdiff_t(keysAt[p]));
            if (!all.whole) return;
            KXCatalogueRowStore::KeptCatalogue& to = *all.whole;
            KXCatalogueRowStore::KeptCatalogue& from = *part.whole;
            const auto at = std::ptrdiff_t(rowsAt[p]);
            std::move(from.rows.begin(), from.rows.end(), to.rows.begin() + at);
            std::copy(from.defaultSort.begin(), from.defaultSort.end(), to.defaultSort.begin() + at);
            if (!from.tags.isEmpty())
                std::memcpy(tags + tagsAt[p], from.tags.constData(), size_t(from.tags.size()));
            for (size_t i = 0; i < from.tagsEnd.size(); ++i)
                to.tagsEnd[rowsAt[p] + i] = uint32_t(tagsAt[p]) + from.tagsEnd[i];
        });
        return all;
    }
};

// What the parts of a read leave behind: the rows their sessions took, handed
// to the store once the answer is on its way (the store lives as long as they do).
struct PartsLeft {
    std::shared_ptr<KXCatalogueRowStore> store;  // destroyed after the sessions
    std::vector<std::unique_ptr<KXCatalogueRowStore::Session>> sessions;
    std::vector<ReadRows> rows;
};

// Where a whole read of a long table is cut into parts read beside each
// other, each on a connection of its own: the first and last rowid of each
// part. None when the table is read in one: a short table, or a statement
// that is not the plain whole read.
std::vector<std::pair<qint64, qint64>> partsOfWholeRead(SqliteDatabase& db, const KXSqlQuery& query,
                                                        const QString& wholeSql) {
    if (query.whole.condition.isEmpty() || !query.whole.tagGroups.empty() || !query.values.isEmpty() ||
        query.sql != wholeSql)
        return {};
    SqliteStatement span = db.prepare(
        QStringLiteral("SELECT (SELECT min(rowid) FROM fp_fonts), (SELECT max(rowid) FROM fp_fonts)"));
    if (!span.isValid() || span.step() != SqliteStatement::Step::Row || span.isNull(0) || span.isNull(1))
        return {};
    const __int128 low = span.int64Value(0);
    const __int128 length = __int128(span.int64Value(1)) - low + 1;
    // The rowids span at least as many rows as the table holds.
    const int parts = sharesFor(size_t(std::min<__int128>(length, std::numeric_limits<uint32_t>::max())));
    if (parts < 2) return {};
    std::vector<std::pair<qint64, qint64>> ranges;
    for (int part = 0; part < parts; ++part)
        ranges.emplace_back(qint64(low + length * part / parts),
                            qint64(low + length * (part + 1) / parts - 1));
    return ranges;
}

// Steps a statement of catalogue rows: confirms the session at the first row,
// grows the heap ahead of each stretch of records, and hands each row to take,
// which returns false to stop. Returns the last step's result.
template <typename Take>
SqliteStatement::Step stepRows(SqliteStatement& stmt, RowMapper& mapper, KXCatalogueRowStore::Session& store,
                               Take&& take) {
    SqliteStatement::Step step;
    bool first = true;
    int sinceReserve = KXCatalogueHeapReserve::kRecordsPerBlock;
    while ((step = stmt.step()) == SqliteStatement::Step::Row) {
        if (first) {
            store.confirm();
            first = false;
        }
        if (sinceReserve-- == 0) {
            KXCatalogueHeapReserve::reserveBlock();
            sinceReserve = KXCatalogueHeapReserve::kRecordsPerBlock;
        }
        if (!take(mapper.row(stmt, store))) break;
    }
    return step;
}

// False when the statement cannot run; logged unless a newer read on the same
// channel interrupted it, which is no failure.
bool prepared(SqliteStatement& stmt, SqliteDatabase& db, const KXSqlQuery& query) {
    if (stmt.isValid() && stmt.bindAll(query.values)) return true;
    if (sqlite3_errcode(db.handle()) != SQLITE_INTERRUPT)
        KXLogError(QStringLiteral("catalogue statement failed: %1").arg(db.lastError()));
    return false;
}

// Columns of each table of a database, names in lower case (SQLite ignores their case).
using TableColumns = QHash<QString, QSet<QString>>;
TableColumns tableColumns(SqliteDatabase& db) {
    TableColumns tables;
    SqliteStatement stmt = db.prepare(
        QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                       "WHERE m.type = 'table'"));
    while (stmt.isValid() && stmt.step() == SqliteStatement::Step::Row)
        tables[stmt.textValue(0).toLower()].insert(stmt.textValue(1).toLower());
    return tables;
}

// The tables and columns the program reads and writes: those of its own schema.
const TableColumns& catalogueColumns() {
    static const TableColumns columns = [] {
        SqliteDatabase db;
        db.open(QStringLiteral(":memory:"), SqliteDatabase::Mode::ReadWriteCreate);
        for (const QString& sql : KXCatalogueSchema::createStatements()) db.exec(sql);
        return tableColumns(db);
    }();
    Q_ASSERT(columns.contains(QStringLiteral("fp_fonts")));
    return columns;
}

// The font id of an update record: a positive integer the id columns can hold,
// as a JSON number or its decimal text; 0 for anything else (booleans too).
int recordFontId(const QVariant& value) {
    qint64 id = 0;
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            id = value.toLongLong();
            break;
        case QMetaType::Double: {
            const double d = value.toDouble();
            if (d == std::floor(d) && std::fabs(d) <= std::numeric_limits<int>::max()) id = qint64(d);
            break;
        }
        case QMetaType::QString: {
            bool ok = false;
            const qint64 n = value.toString().toLongLong(&ok);
            if (ok && QString::number(n) == value.toString()) id = n;
            break;
        }
        default:
            break;
    }
    return id > 0 && id <= std::numeric_limits<int>::max() ? int(id) : 0;
}

// Managers by file, one per database for the process.
QMutex g_managersMutex;
QHash<QString, KXBaseDBManager*>& managers() {
    static QHash<QString, KXBaseDBManager*> byPath;  // live as long as the process
    return byPath;
}

}  // namespace

// A read's own connection, registered so that a newer read on the same channel
// can interrupt it.
class KXBaseDBManager::Reader {
  public:
    Reader(KXBaseDBManager& manager, const QString& channel, quint64 ticket = 0)
        : m_manager(manager),
          m_lock(manager.m_fileLock),
          m_channel(channel),
          m_ticket(channel.isEmpty() ? 0 : ticket) {
        if (m_ticket) {
            // A newer read was asked for before this one started: it must not interrupt that one.
            QMutexLocker lock(&manager.m_runningMutex);
            m_stale = manager.m_tickets.value(channel) != m_ticket;
            if (m_stale) return;
        }
        if (!manager.openConnection(m_db)) return;
        QMutexLocker lock(&manager.m_runningMutex);
        if (!channel.isEmpty()) {
            if (sqlite3* older = manager.m_runningByChannel.value(channel)) sqlite3_interrupt(older);
            m_generation = ++manager.m_generation[channel];
            manager.m_runningByChannel.insert(channel, m_db.handle());
        }
    }
    ~Reader() {
        if (!m_db.isOpen()) return;
        QMutexLocker lock(&m_manager.m_runningMutex);
        if (!m_channel.isEmpty() && m_manager.m_runningByChannel.value(m_channel) == m_db.handle())
            m_manager.m_runningByChannel.remove(m_channel);
        // Closed under the lock: nobody interrupts a connection that is gone.
        m_db.close();
    }
    SqliteDatabase& db() { return m_db; }
    bool isOpen() const { return m_db.isOpen(); }
    // A newer read on the channel was asked for before this one started.
    bool stale() const { return m_stale; }
    // A newer read on the channel has started or been asked for (checked between steps).
    bool superseded() {
        return m_stale || m_manager.channelMovedOn(m_channel, m_ticket, m_generation);
    }

  private:
    KXBaseDBManager& m_manager;
    std::shared_lock<std::shared_mutex> m_lock;
    SqliteDatabase m_db;
    QString m_channel;
    quint64 m_ticket = 0;
    bool m_stale = false;
    quint64 m_generation = 0;
};

KXBaseDBManager& KXBaseDBManager::shareDBManager() {
    static KXBaseDBManager& shared = managerForPath((installCatalogueIfMissing(), KXPaths::catalogueFile()));
    return shared;
}

KXBaseDBManager& KXBaseDBManager::managerForPath(const QString& path) {
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&g_managersMutex);
    KXBaseDBManager*& manager = managers()[key];
    if (!manager) manager = new KXBaseDBManager(key);
    return *manager;
}

KXBaseDBManager::KXBaseDBManager()
    : KXBaseDBManager((installCatalogueIfMissing(), KXPaths::catalogueFile())) {}

KXBaseDBManager::KXBaseDBManager(const QString& path)
    : m_path(path), m_rows(std::make_shared<KXCatalogueRowStore>()) {
    // WAL lets readers on their own connections run beside a writer. The mode
    // is kept in the file; a file that cannot take it is still read.
    SqliteDatabase db;
    if (!db.open(m_path)) {
        KXLogError(QStringLiteral("catalogue: %1").arg(db.lastError()));
        return;
    }
    m_openable = true;
    if (!db.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        KXLogError(QStringLiteral("catalogue: no WAL: %1").arg(db.lastError()));
    addReadIndexes();
}

void KXBaseDBManager::addReadIndexes() {
    // Once per file, on the write queue: reads go on meanwhile (WAL), and
    // their statements use the indexes once they are there.
    myQueue()->async([this] {
        std::shared_lock fileLock(m_fileLock);
        SqliteDatabase db;
        if (!openConnection(db)) return;
        for (const QString& sql : KXCatalogueSchema::readIndexStatements())
            if (!db.exec(sql)) KXLogWarn(QStringLiteral("catalogue index: %1").arg(db.lastError()));
    });
}

KXBaseDBManager::~KXBaseDBManager() {
    // Work still queued uses the manager.
    std::shared_ptr<Dispatch::SerialQueue> queue;
    {
        std::lock_guard lock(m_queueMutex);
        queue = m_queue;
    }
    if (queue) queue->sync([] {});
}

std::shared_ptr<Dispatch::SerialQueue> KXBaseDBManager::myQueue() const {
    std::lock_guard lock(m_queueMutex);
    if (!m_queue) m_queue = std::make_shared<Dispatch::SerialQueue>(QStringLiteral("KXBaseDBManager"));
    return m_queue;
}

void KXBaseDBManager::setMyQueue(std::shared_ptr<Dispatch::SerialQueue> queue) {
    if (!queue) return;
    std::shared_ptr<Dispatch::SerialQueue> previous;
    {
        std::lock_guard lock(m_queueMutex);
        previous = std::exchange(m_queue, std::move(queue));
    }
    // A write queued on the old queue must not run beside one on the new.
    if (previous && !previous->isCurrent()) previous->sync([] {});
}

bool KXBaseDBManager::openConnection(SqliteDatabase& db) const {
    if (!m_openable) return false;
    if (db.open(m_path)) return true;
    KXLogError(QStringLiteral("catalogue: %1").arg(db.lastError()));
    return false;
}

bool KXBaseDBManager::isOpen() const {
    SqliteDatabase db;
    std::shared_lock lock(m_fileLock);
    return openConnection(db);
}

QString KXBaseDBManager::codeidCondition() {
    // A NULL codeid reads 0, as the row mapping reads it; a bare comparison
    // would drop such rows under every setting.
    const UserDefaults& defaults = UserDefaults::standard();
    const bool big = defaults.integer(KXDefaultsKey::bigFontsSet) != 0;
    const bool gb12345 = defaults.integer(KXDefaultsKey::GB12345Fonts) != 0;
    if (big && gb12345) return QStringLiteral("ifnull(codeid, 0) != 0");
    if (big) return QStringLiteral("ifnull(codeid, 0) != 2");
    if (gb12345) return QStringLiteral("ifnull(codeid, 0) != 3");
    return QStringLiteral("ifnull(codeid, 0) NOT IN (2, 3)");
}

quint64 KXBaseDBManager::takeChannelTicket(const QString& channel) {
    QMutexLocker lock(&m_runningMutex);
    ++m_generation[channel];
    if (sqlite3* running = m_runningByChannel.value(channel)) sqlite3_interrupt(running);
    return ++m_tickets[channel];
}

void KXBaseDBManager::interruptReads(const QString& channel) {
    QMutexLocker lock(&m_runningMutex);
    ++m_generation[channel];
    if (sqlite3* running = m_runningByChannel.value(channel)) sqlite3_interrupt(running);
}

KXSqlQuery KXBaseDBManager::wholeCatalogueQuery(bool shownOnly) {
    KXSqlQuery query;
    query.whole = {codeidCondition(), shownOnly};
    query.sql = wholeCatalogueSql(query.whole);
    return query;
}

QString KXBaseDBManager::wholeCatalogueSql(const KXSqlQuery::Whole& whole, bool inRowRange) {
    // A read of every font also takes what the shown-only read and the tag
    // choices filter on, so that its rows can answer those too.
    QString sql =
        whole.shownOnly
            ? QStringLiteral("SELECT %1 FROM fp_fonts WHERE %2 AND is_show = 1")
            : QStringLiteral("SELECT %1, is_show = 1 AS kx_shown, tags AS kx_tags FROM fp_fonts WHERE %2");
    sql = sql.arg(KXCatalogueSql::recordColumns(), whole.condition);
    if (inRowRange) sql += QStringLiteral(" AND rowid BETWEEN ? AND ?");
    return sql;
}

bool KXBaseDBManager::channelMovedOn(const QString& channel, quint64 ticket, quint64 generation) {
    if (channel.isEmpty()) return false;
    QMutexLocker lock(&m_runningMutex);
    return m_generation.value(channel) != generation || (ticket && m_tickets.value(channel) != ticket);
}

KXFontEntryList KXBaseDBManager::readEntries(const KXSqlQuery& query, bool foldFamilies, bool* interrupted,
                                             StampedEntries* stamped, const QString& since) {
    if (interrupted) *interrupted = false;
    // Taken before the marks and the read: a change from here on moves the version.
    const std::optional<quint64> version = stamped ? m_rows->version() : std::nullopt;
    const MarkSets marks = MarkSets::take();
    const QString keptKey =
        query.keep || stamped ? keptAnswerKey(query, foldFamilies, marks) : QString();
    if (stamped) {
        stamped->version = version;
        stamped->stamp = version ? QString::number(*version) + u'\x1d' + keptKey : QString();
        stamped->unchanged = !since.isEmpty() && since == stamped->stamp;
        if (stamped->unchanged) return {};
    }
    if (query.keep)
        if (const auto kept = m_rows->answer(); kept && kept->key == keptKey)
            return withOwnRecords(kept->entries);
    ReadRows read;
    std::vector<ReadFont>& fonts = read.fonts;
    std::vector<std::pair<qint64, qint64>>& keys = read.keys;
    std::vector<uint32_t> families;  // by font, when folded: its family number
    uint32_t familyCount = 0;
    const bool sortAfter = query.order != KXSqlQuery::Order::Sql;
    const bool tableOrder = query.order == KXSqlQuery::Order::TableOrder;
    const QHash<int, int> ranks =
        query.order == KXSqlQuery::Order::ListedFirst ? ranksOf(query.orderList) : QHash<int, int>();
    // Each font of the answer in the order read, with the keys it is sorted on.
    auto add = [&](ReadRows& into, KXCatalogueRowRef row, qint64 defaultSort, qint64 tablePlace) {
        ReadFont font = ReadFont::of(std::move(row), marks);
        if (sortAfter) {
            const qint64 primary =
                tableOrder ? tablePlace
                : query.order == KXSqlQuery::Order::ListedFirst
                    ? ranks.value(font.values().fontid, std::numeric_limits<int>::max())
                    : font.values().heat;
            into.keys.emplace_back(primary, -defaultSort);
        }
        into.fonts.push_back(std::move(font));
    };
    // Before the connection opens, so that its page cache is there too; once
    // a thread's heap holds the block, this costs a call and no new pages.
    KXCatalogueHeapReserve::reserveBlock();
    KXCatalogueRowStore::Session store(*m_rows);
    bool keepable = query.keep;
    // For an answer kept after it is returned: its own session, begun with
    // this one; the store lives as long as it does.
    std::shared_ptr<KXCatalogueRowStore::Session> answerSession;
    if (keepable) {
        answerSession.reset(new KXCatalogueRowStore::Session(*m_rows),
                            [rows = m_rows](KXCatalogueRowStore::Session* session) { delete session; });
        answerSession->lookupsDone();
    }
    std::optional<std::vector<uint32_t>> keptPlaces;  // by font: its place in the kept rows
    // A whole read sorted after reading, under the condition of the whole rows
    // kept (taken after the session began: rows of a later version keep nothing).
    const auto kept = !query.whole.condition.isEmpty() && sortAfter && !tableOrder ? m_rows->catalogue()
                                                                                     : nullptr;
    if (kept && kept->condition == query.whole.condition) {
        // On its channel, as a read of the file: a newer read asked for ends
        // it, and it ends the one running.
        quint64 generation = 0;
        if (!query.channel.isEmpty()) {
            QMutexLocker lock(&m_runningMutex);
            if (query.ticket && m_tickets.value(query.channel) != query.ticket) {
                if (interrupted) *interrupted = true;
                return {};
            }
            if (sqlite3* older = m_runningByChannel.value(query.channel)) sqlite3_interrupt(older);
            generation = ++m_generation[query.channel];
        }
        fonts.reserve(kept->rows.size());
        if (sortAfter) keys.reserve(kept->rows.size());
        if (foldFamilies) families.reserve(kept->rows.size());
        familyCount = kept->familyCount;
        const bool byTags = !query.whole.tagGroups.empty();
        if (keepable) keptPlaces.emplace().reserve(kept->rows.size());
        for (size_t i = 0; i < kept->rows.size(); ++i) {
            if (query.whole.shownOnly && !kept->shown[i]) continue;
            if (byTags && !kept->holdsTags(i, query.whole.tagGroups)) continue;
            add(read, kept->rows[i], kept->defaultSort[i], 0);
            if (foldFamilies) families.push_back(kept->families[i]);
            if (keptPlaces) keptPlaces->push_back(uint32_t(i));
        }
        if (channelMovedOn(query.channel, query.ticket, generation)) {
            if (interrupted) *interrupted = true;
            return {};
        }
    } else {
        Reader reader(*this, query.channel, query.ticket);
        if (reader.stale()) {
            if (interrupted) *interrupted = true;
            return {};
        }
        if (!reader.isOpen()) return {};
        SqliteDatabase& db = reader.db();
        // A newer read on the channel ends this one at any point, the
        // preparation of its statement included.
        auto endedByNewerRead = [&] {
            return reader.superseded() || sqlite3_errcode(db.handle()) == SQLITE_INTERRUPT;
        };
        // The rows of a statement, into the given rows; false when it cannot run.
        auto readStatement = [&](SqliteDatabase& connection, const KXSqlQuery& statement,
                                 KXCatalogueRowStore::Session& session, ReadRows& into) {
            SqliteStatement stmt = connection.prepare(statement.sql);
            if (!prepared(stmt, connection, statement)) return false;
            RowMapper mapper(stmt);
            const int defaultSort = tableOrder ? -1 : stmt.columnIndex(QStringLiteral("default_sort"));
            const int tablePlace = tableOrder ? stmt.columnIndex(QStringLiteral("kx_row")) : -1;
            Q_ASSERT(!tableOrder || tablePlace >= 0);
            // A whole read of every font keeps its rows for the whole reads after it.
            const int shown = query.whole.condition.isEmpty() || query.whole.shownOnly
                                  ? -1
                                  : stmt.columnIndex(QStringLiteral("kx_shown"));
            const int tags = shown >= 0 ? stmt.columnIndex(QStringLiteral("kx_tags")) : -1;
            std::shared_ptr<KXCatalogueRowStore::KeptCatalogue>& whole = into.whole;
            if (shown >= 0 && tags >= 0 && defaultSort >= 0) {
                whole = std::make_shared<KXCatalogueRowStore::KeptCatalogue>();
                whole->condition = query.whole.condition;
            }
            int sinceCheck = 0;
            into.step = stepRows(stmt, mapper, session, [&](KXCatalogueRowRef row) {
                const qint64 byDefault = defaultSort >= 0 ? stmt.int64Value(defaultSort) : 0;
                if (whole) {
                    // Kept only when every value fits the kept form, so that it answers exactly.
                    int size = 0;
                    const char* text = stmt.rawText(tags, &size);
                    if (byDefault == qint32(byDefault) &&
                        qint64(whole->tags.size()) + size <= std::numeric_limits<uint32_t>::max()) {
                        whole->rows.push_back(row);
                        whole->defaultSort.push_back(qint32(byDefault));
                        whole->shown.push_back(stmt.int64Value(shown) != 0);
                        whole->tags.append(text, size);
                        whole->tagsEnd.push_back(uint32_t(whole->tags.size()));
                    } else {
                        whole.reset();
                    }
                }
                add(into, std::move(row), byDefault, tablePlace >= 0 ? stmt.int64Value(tablePlace) : 0);
                if (++sinceCheck < 512) return true;
                sinceCheck = 0;
                return !reader.superseded();
            });
            if (into.step == SqliteStatement::Step::Error &&
                sqlite3_errcode(connection.handle()) != SQLITE_INTERRUPT && !reader.superseded())
                KXLogError(QStringLiteral("catalogue read failed: %1").arg(connection.lastError()));
            return true;
        };
        // A long table's whole read in parts, each on a connection and a thread
        // of its own, put together in the table's order. They read the same
        // view of the file only if no change began meanwhile: else (or when a
        // part cannot run) the table is read again in one statement.
        bool ran = false;
        const std::vector<std::pair<qint64, qint64>> parts =
            partsOfWholeRead(db, query, wholeCatalogueSql(query.whole));
        const std::optional<quint64> before = m_rows->version();
        if (!parts.empty() && before) {
            auto left = std::make_shared<PartsLeft>();
            left->store = m_rows;
            left->rows.resize(parts.size());
            for (size_t part = 0; part < parts.size(); ++part)
                left->sessions.push_back(std::make_unique<KXCatalogueRowStore::Session>(*m_rows));
            std::vector<char> partRan(parts.size(), 0);
            runShares(int(parts.size()), [&](int part) {
                const size_t at = size_t(part);
                SqliteDatabase own;
                if (part > 0 && !openConnection(own)) return;
                KXSqlQuery statement = query;
                statement.sql = wholeCatalogueSql(query.whole, true);
                statement.values = {parts[at].first, parts[at].second};
                partRan[at] =
                    readStatement(part == 0 ? db : own, statement, *left->sessions[at], left->rows[at]);
                left->sessions[at]->lookupsDone();
            });
            ran = m_rows->version() == before &&
                  std::all_of(partRan.begin(), partRan.end(), [](char r) { return r != 0; });
            if (ran) read = ReadRows::joined(left->rows);
            Dispatch::async(Dispatch::Priority::Low, [left] {
                left->sessions.clear();
                left->rows.clear();
            });
        }
        if (!ran && !reader.superseded()) ran = readStatement(db, query, store, read);
        if (!ran) {
            if (interrupted) *interrupted = endedByNewerRead();
            return {};
        }
        std::shared_ptr<KXCatalogueRowStore::KeptCatalogue>& whole = read.whole;
        if (endedByNewerRead()) {
            if (interrupted) *interrupted = true;
            return {};
        }
        if (read.step == SqliteStatement::Step::Error) {
            keepable = false;  // a part of the answer
            whole.reset();
            if (stamped) stamped->stamp.clear();
        }
        store.lookupsDone();
        if (foldFamilies || whole) {
            KXFamilyNumbers numbers(fonts.size());
            families.reserve(fonts.size());
            for (const ReadFont& font : fonts) families.push_back(numbers.of(*font.row.get()));
            familyCount = numbers.count();
        }
        if (whole) {
            // Its fonts are its rows, in the same order.
            whole->rows.shrink_to_fit();
            whole->defaultSort.shrink_to_fit();
            whole->shown.shrink_to_fit();
            whole->tags.squeeze();
            whole->tagsEnd.shrink_to_fit();
            whole->families = families;
            whole->familyCount = familyCount;
            store.keepCatalogue(std::move(whole));
        }
    }

    // Integer keys only: the rows themselves never move while sorting.
    std::vector<uint32_t> order;
    if (sortAfter) {
        order = sortedPlaces(keys);
    } else {
        order.resize(fonts.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    }
    KXFontEntryList entries = entriesOf(fonts, order, foldFamilies ? &families : nullptr, familyCount, marks);
    if (keepable && keptPlaces) {
        // The answer goes to its caller first; the copy kept for later reads is
        // made afterwards on the pool, folded again from the same kept rows in
        // the same order (records of its own: nothing made yet is shared). Its
        // session began with this read's, so a change since keeps nothing.
        Dispatch::async(
            Dispatch::Priority::Low, [session = std::move(answerSession), kept,
                                      places = std::move(*keptPlaces), order = std::move(order),
                                      families = foldFamilies ? std::move(families) : std::vector<uint32_t>(),
                                      familyCount, foldFamilies, marks, keptKey]() mutable {
                std::vector<ReadFont> again;
                again.reserve(places.size());
                for (uint32_t place : places) again.push_back(ReadFont::of(kept->rows[place], marks));
                KXFontEntryList own =
                    entriesOf(again, order, foldFamilies ? &families : nullptr, familyCount, marks);
                session->keepAnswer(std::make_shared<const KXCatalogueRowStore::KeptAnswer>(
                    KXCatalogueRowStore::KeptAnswer{keptKey, std::move(own)}));
                session.reset();  // hands the answer to the store while it is alive
            });
    } else if (keepable) {
        // Records of its own, copied in pieces at once as the list was folded.
        KXFontEntryList own(entries.size());
        const int shares = sharesFor(entries.size());
        runShares(shares, [&](int share) {
            const size_t end = entries.size() * size_t(share + 1) / size_t(shares);
            for (size_t i = entries.size() * size_t(share) / size_t(shares); i < end; ++i)
                own[i].fonts = entries[i].fonts.withOwnRecords();
        });
        store.keepAnswer(std::make_shared<const KXCatalogueRowStore::KeptAnswer>(
            KXCatalogueRowStore::KeptAnswer{keptKey, std::move(own)}));
    }
    return entries;
}

namespace {

// The entries of the fonts found in the names index, in its order.
KXFontEntryList entriesOfNames(const KXCatalogueNameIndex& index, const std::vector<uint32_t>& found,
                               const MarkSets& marks, bool foldFamilies) {
    std::vector<ReadFont> fonts(found.size());
    std::vector<uint32_t> families(found.size());
    const int shares = sharesFor(found.size());
    runShares(shares, [&](int share) {
        constexpr size_t kRowsAhead = 16;
        const size_t end = found.size() * size_t(share + 1) / size_t(shares);
        for (size_t k = found.size() * size_t(share) / size_t(shares); k < end; ++k) {
            // The reference a font takes writes to its row: the rows ahead
            // are fetched meanwhile.
            if (k + kRowsAhead < end) __builtin_prefetch(index.row(found[k + kRowsAhead]).get(), 1);
            const uint32_t i = found[k];
            fonts[k] = ReadFont::of(index.row(i), index.fontid(i), index.sortDefault(i), marks);
            families[k] = index.family(i);
        }
    });
    std::vector<uint32_t> order(fonts.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!foldFamilies) return entriesOf(fonts, order, nullptr, 0, marks);
    return entriesOf(fonts, order, &families, index.familyCount(), marks);
}

// The index's fonts whose name holds the text, the names looked through in
// shares on the calling thread and pool threads.
std::vector<uint32_t> containingInShares(const KXCatalogueNameIndex& index, QStringView text) {
    const int shares = sharesFor(index.size());
    if (shares == 1) return index.containing(text);
    std::vector<std::vector<uint32_t>> found(static_cast<size_t>(shares));
    runShares(shares, [&](int share) {
        found[size_t(share)] = index.containing(text, uint32_t(index.size() * size_t(share) / size_t(shares)),
                                                uint32_t(index.size() * size_t(share + 1) / size_t(shares)));
    });
    size_t total = 0;
    for (const auto& part : found) total += part.size();
    std::vector<uint32_t> all;
    all.reserve(total);
    for (const auto& part : found) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What the answer of every name depends on besides the file.
QString everyNameKey(bool foldFamilies, const MarkSets& marks) {
    return QString::number(int(foldFamilies)) + u'|' + marks.lists;
}

// Makes the answer of every name in the names index kept in the store, and
// keeps it there for the next read that asks for it (unless the file changed
// meanwhile).
void keepEveryNameAnswer(KXCatalogueRowStore& rows) {
    // Begun before the index is taken: an index of a later file keeps nothing.
    KXCatalogueRowStore::Session session(rows);
    session.lookupsDone();
    const std::shared_ptr<const KXCatalogueNameIndex> index = rows.names();
    if (!index) return;
    const MarkSets marks = MarkSets::take();
    const bool fold = KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState();
    std::vector<uint32_t> every(index->size());
    std::iota(every.begin(), every.end(), 0u);
    session.keepReady(std::make_shared<KXCatalogueRowStore::KeptAnswer>(
        KXCatalogueRowStore::KeptAnswer{everyNameKey(fold, marks), entriesOfNames(*index, every, marks, fold)}));
}

}  // namespace

std::optional<KXFontEntryList> KXBaseDBManager::fontsWithNameContaining(const QString& text,
                                                                        const QString& channel,
                                                                        bool* interrupted) {
    if (interrupted) *interrupted = false;
    if (!KXCatalogueNameIndex::answers(text)) return std::nullopt;
    // Reads registered on the channel since this one began supersede it.
    quint64 began = 0;
    if (!channel.isEmpty()) {
        QMutexLocker lock(&m_runningMutex);
        began = ++m_generation[channel];
    }
    auto superseded = [&] {
        if (channel.isEmpty()) return false;
        QMutexLocker lock(&m_runningMutex);
        return m_generation.value(channel) != began;
    };
    const std::shared_ptr<const KXCatalogueNameIndex> index = nameIndex();
    if (!index) return std::nullopt;
    const MarkSets marks = MarkSets::take();
    const bool fold = KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState();
    const std::vector<uint32_t> found = containingInShares(*index, text);
    if (superseded()) {
        if (interrupted) *interrupted = true;
        return KXFontEntryList();
    }
    if (found.size() != index->size()) return entriesOfNames(*index, found, marks, fold);
    // Every name holds the text: the answer made ahead, if it is there, and
    // another made on the pool for the next such text, once this one has
    // been shown (made beside it, the two would wait for each other's fresh
    // memory).
    std::shared_ptr<KXCatalogueRowStore::KeptAnswer> ready = m_rows->takeReady(everyNameKey(fold, marks));
    if (!m_makingEveryName->exchange(true)) {
        constexpr int kAfterShownMs = 500;
        Dispatch::afterOnGlobal(kAfterShownMs, Dispatch::Priority::Low,
                                [rows = m_rows, making = m_makingEveryName] {
                                    keepEveryNameAnswer(*rows);
                                    *making = false;
                                });
    }
    if (ready) return std::move(ready->entries);
    return entriesOfNames(*index, found, marks, fold);
}

bool KXBaseDBManager::prepareNameIndex() {
    const std::shared_ptr<const KXCatalogueNameIndex> index = nameIndex();
    if (!index) return false;
    // Made while the program idles after start, not at the first key typed.
    keepEveryNameAnswer(*m_rows);
    // And one more, dropped at once: the heaps of the threads that make
    // answers grow now and keep what it freed for the first answer of a key.
    std::vector<uint32_t> every(index->size());
    std::iota(every.begin(), every.end(), 0u);
    entriesOfNames(*index, every, MarkSets::take(), KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState());
    return true;
}

std::shared_ptr<const KXCatalogueNameIndex> KXBaseDBManager::nameIndex() {
    if (auto names = m_rows->names()) return names;
    std::lock_guard building(m_nameIndexBuild);
    if (auto names = m_rows->names()) return names;  // made while this one waited
    auto index = std::make_shared<KXCatalogueNameIndex>();
    KXCatalogueHeapReserve::reserveBlock();
    Reader reader(*this, {});
    if (!reader.isOpen()) return nullptr;
    // Whole rows, so that the index shares the rows every list already holds.
    KXCatalogueRowStore::Session store(*m_rows);
    SqliteDatabase& db = reader.db();
    SqliteStatement stmt = db.prepare(
        QStringLiteral("SELECT %1 FROM fp_fonts ORDER BY rowid").arg(KXCatalogueSql::recordColumns()));
    if (!prepared(stmt, db, {})) return nullptr;
    RowMapper mapper(stmt);
    const SqliteStatement::Step step = stepRows(stmt, mapper, store, [&](KXCatalogueRowRef row) {
        index->add(std::move(row));
        return true;
    });
    if (step == SqliteStatement::Step::Error) {
        KXLogError(QStringLiteral("catalogue names: %1").arg(db.lastError()));
        return nullptr;
    }
    index->finish();
    // The search keywords beside the names (a few hundred): a text no keyword
    // holds goes to the names without asking the file.
    SqliteStatement keywords = db.prepare(QStringLiteral("SELECT keyword FROM fp_keyword"));
    if (keywords.isValid()) {
        SqliteStatement::Step read;
        while ((read = keywords.step()) == SqliteStatement::Step::Row) {
            int size = 0;
            const char* text = keywords.rawText(0, &size);
            if (text) index->addKeyword(QByteArrayView(text, size));
        }
        if (read == SqliteStatement::Step::Done) index->keywordsDone();
    }
    store.keepNames(index);
    return index;
}

bool KXBaseDBManager::keywordsMayHold(const QString& text) {
    if (!KXCatalogueNameIndex::answers(text)) return true;
    const std::shared_ptr<const KXCatalogueNameIndex> index = m_rows->names();
    return !index || index->keywordsHold(text);
}

void KXBaseDBManager::read(const std::function<void(SqliteDatabase*)>& fn) {
    Reader reader(*this, {});
    if (reader.isOpen()) fn(&reader.db());
}

KXFontEntryList KXBaseDBManager::homeBaseDataArrayBySqlStr(const KXSqlQuery& query, bool* interrupted) {
    return readEntries(query, true, interrupted);
}

KXBaseDBManager::StampedEntries KXBaseDBManager::homeEntriesSince(const KXSqlQuery& query,
                                                                  const QString& since) {
    StampedEntries answer;
    answer.entries = readEntries(query, true, &answer.interrupted, &answer, since);
    return answer;
}

bool KXBaseDBManager::readsCurrentFile(const StampedEntries& answer) const {
    const std::optional<quint64> now = m_rows->version();
    return !now || answer.version == now;
}

KXFontEntryList KXBaseDBManager::dataArrayBySqlStr(const KXSqlQuery& query, bool* interrupted) {
    return readEntries(query, KXGlobalDataBase::sharedKXGlobalDataBase().familyFontState(), interrupted);
}

KXFontEntryList KXBaseDBManager::soringDataBySqlString(const KXSqlQuery& query, bool* interrupted) {
    return dataArrayBySqlStr(query, interrupted);
}

qint64 KXBaseDBManager::countBySqlStr(const KXSqlQuery& query) {
    qint64 count = -1;
    Reader reader(*this, query.channel);
    if (!reader.isOpen()) return count;
    SqliteStatement stmt = reader.db().prepare(QStringLiteral("SELECT count(*) FROM (%1)").arg(query.sql));
    if (prepared(stmt, reader.db(), query) && stmt.step() == SqliteStatement::Step::Row)
        count = stmt.int64Value(0);
    return count;
}

QVariant KXBaseDBManager::fontInfoByFontid(int fontid) {
    QString info = QStringLiteral("");
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT font_info FROM fp_fonts WHERE fontid = ?"));
        if (!prepared(stmt, *m_db, {{}, {fontid}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) info = stmt.textValue(0);
    });
    if (info.isEmpty()) return {};
    QString error;
    const QVariant parsed = Json::parse(info.toUtf8(), &error);
    if (!parsed.isValid()) {
        KXLogError(QStringLiteral("json解析失败：%1").arg(error));
        return {};
    }
    return parsed;
}

QString KXBaseDBManager::marketingInfoByFontid(int fontid) {
    QString marketing = QStringLiteral("");
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT marketing FROM fp_fonts WHERE fontid = ?"));
        if (!prepared(stmt, *m_db, {{}, {fontid}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) marketing = stmt.textValue(0);
    });
    return marketing;
}

QVariantMap KXBaseDBManager::vipInfoByViptype(const QString& vipType) {
    QVariantMap info;
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt =
            m_db->prepare(QStringLiteral("SELECT rule, content FROM fp_vip_rule WHERE vip_type = ?"));
        if (!prepared(stmt, *m_db, {{}, {vipType}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) {
            info.insert(QStringLiteral("rule"), stmt.textValue(0));
            info.insert(QStringLiteral("content"), stmt.textValue(1));
        }
    });
    return info;
}

std::vector<KXWebActiveFontModelPtr> KXBaseDBManager::getSortnameAndHeatInfo() {
    QString sql = QStringLiteral("SELECT fontid, sort_name, heat, codeid, font_weight FROM fp_fonts WHERE ") +
                  codeidCondition();
    // A row without tags is no member font: NULL must not drop it.
    if (!KXCatalogueContext::current().isMembership())
        sql += QStringLiteral(" AND ifnull(tags, '') NOT LIKE '%,vip,%'");
    sql += QStringLiteral(" ORDER BY default_sort DESC, is_sort_default DESC");
    std::vector<KXWebActiveFontModelPtr> models;
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt = m_db->prepare(sql);
        if (!prepared(stmt, *m_db, {})) return;
        while (stmt.step() == SqliteStatement::Step::Row) {
            auto m = std::make_shared<KXWebActiveFontModel>();
            m->fontid = stmt.intValue(0);
            m->sort_name = stmt.textValue(1);
            m->heat = stmt.intValue(2);
            m->codeid = stmt.intValue(3);
            m->font_weight = stmt.intValue(4);
            models.push_back(std::move(m));
        }
    });
    return models;
}

QVariantList KXBaseDBManager::jsDesignFontInfoByFontids(const QString& fontids) {
    KXCatalogueContext& context = KXCatalogueContext::current();
    if (!context.isMembership()) return {};
    const QStringList activeList = context.webActiveFontList();
    const QSet<QString> active(activeList.cbegin(), activeList.cend());
    QList<QPair<int, QString>> rows;
    read([&](SqliteDatabase* m_db) {
        SqliteStatement stmt = m_db->prepare(QStringLiteral(
            "SELECT fontid, fontname FROM fp_fonts WHERE instr(',' || ?1 || ',', ',' || fontid || ',') > 0 "
            "ORDER BY instr(',' || ?1 || ',', ',' || fontid || ',')"));
        if (!prepared(stmt, *m_db, {{}, {fontids}})) return;
        while (stmt.step() == SqliteStatement::Step::Row) rows.append({stmt.intValue(0), stmt.textValue(1)});
    });
    const QString home = KXPaths::home();
    QVariantList entries;
    for (const auto& [fontid, name] : rows) {
        const QString id = QString::number(fontid);
        if (!active.contains(id)) continue;
        QString path = context.memberFontPath(fontid);
        if (path.startsWith(home + "/")) path = "~" + path.mid(home.size());
        entries.append(QVariantMap{{"id", id}, {"font_name", name}, {"path", path}});
    }
    return entries;
}

void KXBaseDBManager::updateDataWithdDatas(const QVariantList& records, const BoolBlock& callBack) {
    bool ok = false;
    myQueue()->sync([&] {
        std::shared_lock fileLock(m_fileLock);
        SqliteDatabase db;
        if (!openConnection(db)) {
            KXLogError(QStringLiteral("catalogue update: the database is not open"));
            return;
        }
        SqliteDatabase* m_db = &db;
        const QStringList& columns = updateColumns();
        QStringList assignments;
        for (qsizetype i = 0; i + 1 < columns.size(); ++i) assignments << columns.at(i) + " = ?";
        SqliteStatement exists =
            m_db->prepare(QStringLiteral("SELECT count(*) FROM fp_fonts WHERE fontid = ?"));
        SqliteStatement update = m_db->prepare(
            QStringLiteral("UPDATE fp_fonts SET %1 WHERE fontid = ?").arg(assignments.join(", ")));
        SqliteStatement insert =
            m_db->prepare(QStringLiteral("INSERT INTO fp_fonts (%1) VALUES (%2)")
                              .arg(columns.join(", "), QStringList(columns.size(), "?").join(", ")));
        if (!exists.isValid() || !update.isValid() || !insert.isValid()) {
            KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
            return;
        }
        SqliteTransaction transaction(*m_db);
        if (!transaction.isActive()) {
            KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
            return;
        }
        // Stored rows are forgotten before the change and again once it has
        // ended; reads meanwhile neither take nor keep rows.
        m_rows->beginChange();
        struct AfterUpdate {
            KXCatalogueRowStore& rows;
            ~AfterUpdate() { rows.endChange(); }
        } afterUpdate{*m_rows};
        for (qsizetype n = 0; n < records.size(); ++n) {
            const QVariant& item = records.at(n);
            const QVariantMap record = item.toMap();
            const int fontid = recordFontId(record.value(QStringLiteral("fontid")));
            if (item.typeId() != QMetaType::QVariantMap || fontid == 0) {
                KXLogError(QStringLiteral("catalogue update: record %1 has no valid font id").arg(n));
                return;  // rolls back
            }
            exists.reset();
            exists.bindInt(1, fontid);
            if (exists.step() != SqliteStatement::Step::Row) {
                KXLogError(QStringLiteral("catalogue update: %1").arg(m_db->lastError()));
                return;
            }
            SqliteStatement& write = exists.int64Value(0) > 0 ? update : insert;
            write.reset();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QVariant value = record.value(columns.at(c));
                const bool container =
                    value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList;
                if (Json::isNull(value)) {
                    write.bindNull(int(c) + 1);
                } else {
                    write.bindText(int(c) + 1,
                                   container ? QString::fromUtf8(Json::write(value)) : Json::toText(value));
                }
            }
            if (!write.runToEnd()) {
                KXLogError(
                    QStringLiteral("catalogue update: font %1: %2").arg(fontid).arg(m_db->lastError()));
                return;
            }
        }
        ok = transaction.commit();
        if (!ok) KXLogError(QStringLiteral("catalogue update: commit failed: %1").arg(m_db->lastError()));
    });
    if (callBack) callBack(ok);
}

bool KXBaseDBManager::isUsableCatalogueFile(const QString& path, QString* why) {
    auto fail = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadOnly)) return fail(db.lastError());
    SqliteStatement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    if (!check.isValid() || check.step() != SqliteStatement::Step::Row) return fail(db.lastError());
    if (check.textValue(0) != QLatin1String("ok")) return fail(check.textValue(0));
    // Every query and update would fail on a missing column, and nothing repairs
    // a catalogue once it is in place.
    const TableColumns found = tableColumns(db);
    const TableColumns& needed = catalogueColumns();
    for (auto table = needed.cbegin(); table != needed.cend(); ++table) {
        const auto present = found.constFind(table.key());
        if (present == found.cend()) return fail(QStringLiteral("no table %1").arg(table.key()));
        for (const QString& column : table.value())
            if (!present->contains(column))
                return fail(QStringLiteral("table %1 has no column %2").arg(table.key(), column));
    }
    SqliteStatement fonts = db.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM fp_fonts)"));
    if (!fonts.isValid() || fonts.step() != SqliteStatement::Step::Row) return fail(db.lastError());
    if (fonts.int64Value(0) == 0) return fail(QStringLiteral("no fonts"));
    return true;
}

void KXBaseDBManager::replaceDatabaseFile(const QString& verifiedFile, const BoolBlock& done) {
    QString why;
    bool ok = isUsableCatalogueFile(verifiedFile, &why);
    if (!ok)
        KXLogError(QStringLiteral("catalogue swap: %1 refused: %2").arg(verifiedFile, why));
    else
        ok = replaceDatabaseFile(verifiedFile) && isOpen();
    if (done) done(ok);
}

bool KXBaseDBManager::installCatalogueIfMissing() {
    const QString target = KXPaths::catalogueFile();
    if (QFileInfo::exists(target)) return true;
    const QString shipped = KXPaths::resourcesDir() + "/fonts.sqlite";
    KXPaths::ensureDir(QFileInfo(target).absolutePath());
    // Copy beside the target first so a half-written copy is never taken for the catalogue.
    const QString partial = target + ".part";
    QFile::remove(partial);
    if (!QFile::copy(shipped, partial)) {
        KXLogError(QStringLiteral("catalogue: cannot copy %1").arg(shipped));
        return false;
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QFileInfo::exists(target);
    }
    return true;
}

bool KXBaseDBManager::replaceDatabaseFile(const QString& newFile) {
    bool ok = false;
    myQueue()->sync([&] {
        // Reads under way end on the old file with their whole answer (cut
        // short, they would answer nothing and no newer read would follow);
        // reads asked for from here on wait for the swap.
        std::unique_lock fileLock(m_fileLock);
        // No connection is open now. Fold the log into the old file and let
        // the last close remove it, so nothing of it is applied to the new file.
        {
            SqliteDatabase db;
            if (db.open(m_path)) db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"}) QFile::remove(m_path + QLatin1String(suffix));
        // rename(2) replaces the old file in one step.
        ok = ::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(m_path).constData()) == 0;
        m_rows->invalidate();
        if (!ok) KXLogError(QStringLiteral("catalogue: cannot move %1 into place").arg(newFile));
        SqliteDatabase db;
        m_openable = true;
        m_openable = db.open(m_path);
        if (m_openable) db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    });
    if (m_openable) addReadIndexes();
    return ok;
}
