#pragma once
// Long arrays on huge pages. A process touching fresh memory pays a page fault
// per 4 KiB page, and on a virtual machine each one is slow (tens of
// microseconds under load). An array of a megabyte or more built by a read of
// the catalogue (the fonts read, their sort keys, their order) therefore gets
// memory of its own from the system, aligned to and marked for huge pages: one
// fault per 2 MiB. Shorter arrays come from the heap as usual. Where the
// system gives no huge pages, every array comes from the heap.

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace HugePages {

// Arrays from this size on get memory of their own.
constexpr size_t kLeast = size_t(1) << 20;

// Memory for bytes, aligned for any array element; throws std::bad_alloc.
void* allocate(size_t bytes);
// Gives back what allocate(bytes) gave.
void release(void* memory, size_t bytes) noexcept;

}  // namespace HugePages

template <typename T>
class HugePageAllocator {
  public:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;

    HugePageAllocator() noexcept = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(HugePages::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { HugePages::release(p, n * sizeof(T)); }

    template <typename U>
    friend bool operator==(const HugePageAllocator&, const HugePageAllocator<U>&) noexcept {
        return true;
    }
};

template <typename T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;
