#pragma once
// Work of one read cut into shares run beside each other on the pool, and the
// heap grown ahead of the records a long read makes.

#include "Platform/Dispatch/Dispatch.h"

#include <malloc.h>
#include <sys/mman.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace KXCatalogueRead {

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

    // The heaps' limits below; applied as the process starts (see
    // KXCatalogueSort.cpp) and again before the first block, once.
    //
    // Every thread that allocates gets a heap of its own, up to eight per
    // core, and each pool thread that helped a read kept the block grown
    // ahead for it, huge pages of which stayed resident with little in them:
    // the start left some twenty heaps. A read runs on four threads at most,
    // so four heaps serve it as well, and the blocks grown ahead are shared
    // by the threads that take turns on them.
    static constexpr int kHeaps = 4;
    static void applySettings() {
        static std::once_flag settings;
        std::call_once(settings, [] {
            mallopt(M_ARENA_MAX, kHeaps);
            mallopt(M_MMAP_THRESHOLD, int(size_t(32) << 20));
            mallopt(M_TRIM_THRESHOLD, int(size_t(64) << 20));
        });
    }

    // (A read's working arrays are not here: see KXCatalogueScratch.h.)
    static void reserveBlock() {
        applySettings();
        constexpr size_t bytes = kBlock;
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
inline int sharesFor(size_t fonts) {
    constexpr size_t kFontsPerShare = 32768;
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    return int(std::clamp<size_t>(fonts / kFontsPerShare, 1, size_t(threads)));
}

}  // namespace KXCatalogueRead
