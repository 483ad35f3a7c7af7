#pragma once
// Memory for the working arrays of a read (its fonts as read, sort keys,
// orders, family numbers): arrays that live as long as one read.
//
// Kept in the heap, a long read's arrays left tens of megabytes free but
// resident after it, in holes between the rows and lists that stay; giving
// those pages back made the next read fault them in again 4 KiB at a time.
// A long array here is a mapping of its own on huge pages: it is back with
// the system the moment the read drops it, and the next read's arrays cost a
// fault per 2 MiB. Short arrays stay in the heap.

#include <sys/mman.h>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace KXCatalogueRead {

namespace ScratchMemory {

constexpr size_t kHugePage = size_t(2) << 20;
// From here on an array is mapped on its own: half a huge page, so that a
// mapping is never mostly empty.
constexpr size_t kMappedFrom = size_t(1) << 20;

inline size_t mappedSize(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// A mapping of at least bytes on a huge-page boundary, marked for huge pages.
inline void* map(size_t bytes) {
    const size_t size = mappedSize(bytes);
    // Mapped a huge page longer, then cut to the boundary on both sides.
    void* area = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t begin = uintptr_t(area);
    const uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > begin) munmap(area, aligned - begin);
    const uintptr_t end = begin + size + kHugePage;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

inline void unmap(void* p, size_t bytes) { munmap(p, mappedSize(bytes)); }

}  // namespace ScratchMemory

template <class T>
struct ScratchAllocator {
    using value_type = T;

    ScratchAllocator() noexcept = default;
    template <class U>
    ScratchAllocator(const ScratchAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < ScratchMemory::kMappedFrom)
            return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
        return static_cast<T*>(ScratchMemory::map(bytes));
    }
    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes < ScratchMemory::kMappedFrom)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            ScratchMemory::unmap(p, bytes);
    }

    friend bool operator==(const ScratchAllocator&, const ScratchAllocator&) { return true; }
};

// A read's working array.
template <class T>
using Scratch = std::vector<T, ScratchAllocator<T>>;

}  // namespace KXCatalogueRead
