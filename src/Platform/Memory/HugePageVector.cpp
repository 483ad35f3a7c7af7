#include "Platform/Memory/HugePageVector.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace HugePages {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t roundedUp(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Whether the system gives huge pages to memory marked for them ("always" or
// "madvise"); with "never", memory of its own would only cost more faults.
bool systemGivesHugePages() {
    static const bool gives = [] {
        std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string text;
        std::getline(setting, text);
        return text.find("[always]") != std::string::npos || text.find("[madvise]") != std::string::npos;
    }();
    return gives;
}

bool ownMemory(size_t bytes) {
    return bytes >= kLeast && systemGivesHugePages();
}

}  // namespace

void* allocate(size_t bytes) {
    if (!ownMemory(bytes)) return ::operator new(bytes);
    const size_t size = roundedUp(bytes);
    if (size < bytes || size + kHugePage < size) throw std::bad_alloc();
    // Mapped one huge page longer, then cut to a huge page's boundary at both ends.
    void* mapped =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t from = uintptr_t(mapped);
    const uintptr_t aligned = (from + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > from) munmap(mapped, aligned - from);
    const uintptr_t end = from + size + kHugePage;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void release(void* memory, size_t bytes) noexcept {
    if (!memory) return;
    if (!ownMemory(bytes)) {
        ::operator delete(memory);
        return;
    }
    munmap(memory, roundedUp(bytes));
}

}  // namespace HugePages
