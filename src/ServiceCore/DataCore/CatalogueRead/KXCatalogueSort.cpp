/*
 * Works out orders for a read: sortedPlaces from the number pairs of its fonts, ranksOf from a
 * comma list of ids. sortedPlaces sorts one run per share side by side, then merges neighbouring
 * runs in rounds until one is left. The number of shares changes only the speed, not the order.
 */
#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueSort.h"

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueShares.h"

#include <QStringView>
#include <algorithm>
#include <tuple>

namespace KXCatalogueRead {

namespace {
// The heaps' limits before the program's threads make heaps of their own.
const bool kHeapSettingsApplied = (KXCatalogueHeapReserve::applySettings(), true);
}  // namespace

Scratch<uint32_t> sortedPlaces(const Scratch<std::pair<qint64, qint64>>& keys) {
    struct Item {
        qint64 primary;
        qint64 secondary;
        uint32_t place;
        // The place breaks ties, so equal keys keep their reading order although std::sort is not
        // stable.
        bool operator<(const Item& other) const {
            return std::tie(primary, secondary, place) <
                   std::tie(other.primary, other.secondary, other.place);
        }
    };
    Scratch<Item> items(keys.size());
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
        Scratch<Item> merged(items.size());
        for (int width = 1; width < shares; width *= 2) {
            // Rounded up, so that a run without a partner is still copied to merged before the
            // swap. With three runs, the first round joins 0 and 1 and copies 2; the second joins
            // that pair with 2.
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
    Scratch<uint32_t> order(items.size());
    // Entry i is the place of the font that comes i-th: keys (5,0), (2,9), (5,0) give 1, 0, 2.
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].place;
    return order;
}

QHash<int, int> ranksOf(const QString& list) {
    QHash<int, int> ranks;
    int place = 0;
    for (const QStringView item : QStringView(list).split(u',')) {
        bool ok = false;
        const int id = item.toInt(&ok);
        // The first mention of an id counts, and skipped items still use up a place: 7,x,9,7 ranks
        // 7 at 0 and 9 at 2.
        if (ok && QString::number(id) == item && !ranks.contains(id)) ranks.insert(id, place);
        ++place;
    }
    return ranks;
}

}  // namespace KXCatalogueRead
