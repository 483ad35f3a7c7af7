// A read's working arrays: long ones lie on mappings of their own, on huge-page
// boundaries, and go back to the system when dropped; short ones and every
// array's contents behave as a vector's.

#include "ServiceCore/DataCore/CatalogueRead/KXCatalogueScratch.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <cerrno>
#include <numeric>
#include <utility>

using KXCatalogueRead::Scratch;

namespace {

// Whether the page at p is mapped in this process (mincore fails with ENOMEM
// on an address no mapping holds).
bool mapped(const void* p) {
    const long page = sysconf(_SC_PAGESIZE);
    unsigned char resident = 0;
    void* start = reinterpret_cast<void*>(uintptr_t(p) & ~uintptr_t(page - 1));
    if (mincore(start, size_t(page), &resident) == 0) return true;
    EXPECT_EQ(errno, ENOMEM);
    return false;
}

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

}  // namespace

TEST(KXCatalogueScratch, LongArraysAreMappedOnTheirOwnAndGoBackWhenDropped) {
    const struct {
        const char* label;
        size_t count;  // of 16-byte items
        bool own;      // a mapping of its own
    } cases[] = {
        {"short", 1000, false},
        {"just under the mapped size", (size_t(1) << 20) / 16 - 1, false},
        {"at the mapped size", (size_t(1) << 20) / 16, true},
        {"several huge pages and a part", 300000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const void* at = nullptr;
        {
            Scratch<std::pair<qint64, qint64>> keys(c.count);
            for (size_t i = 0; i < keys.size(); ++i) keys[i] = {qint64(i), -qint64(i)};
            at = keys.data();
            EXPECT_EQ(uintptr_t(at) % kHugePage == 0, c.own);
            EXPECT_EQ(keys.back(), std::make_pair(qint64(c.count - 1), -qint64(c.count - 1)));
            EXPECT_TRUE(mapped(keys.data() + keys.size() - 1));
        }
        if (c.own) EXPECT_FALSE(mapped(at)) << "the array's pages went back to the system";
    }
}

TEST(KXCatalogueScratch, AnArrayGrownPastTheMappedSizeKeepsItsContents) {
    Scratch<uint32_t> order;
    constexpr uint32_t kCount = 1'500'000;  // grows from the heap onto mappings, several times
    const void* before = nullptr;
    for (uint32_t i = 0; i < kCount; ++i) {
        order.push_back(i * 7);
        if (i == 1000) before = order.data();
    }
    EXPECT_EQ(uintptr_t(before) % kHugePage == 0, false);
    EXPECT_EQ(uintptr_t(order.data()) % kHugePage, 0u);
    uint64_t sum = 0;
    for (uint32_t v : order) sum += v;
    EXPECT_EQ(sum, uint64_t(7) * (uint64_t(kCount) * (kCount - 1) / 2));
    Scratch<uint32_t> moved = std::move(order);
    EXPECT_EQ(moved[kCount - 1], (kCount - 1) * 7);
    moved.clear();
    moved.shrink_to_fit();
    EXPECT_TRUE(moved.empty());
}
