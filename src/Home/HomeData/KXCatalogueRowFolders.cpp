#include "Home/HomeData/KXCatalogueRowFolders.h"

#include <QHashFunctions>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace KXCatalogueRowFolders {

namespace {

constexpr int kFolders = 255;
constexpr size_t kSlots = 512;  // twice the folders: a look-up finds a free slot soon
constexpr qsizetype kShortest = 8;
constexpr qsizetype kLongest = 1024;

// Slots of an open-addressed hash holding folder numbers; a folder's bytes are
// written before its number is published in a slot, and never change after.
struct Table {
    std::array<std::atomic<uint8_t>, kSlots> slots{};
    std::array<std::unique_ptr<char[]>, kFolders + 1> bytes;
    std::array<qsizetype, kFolders + 1> sizes{};
    std::mutex adding;
    int count = 0;  // under adding

    QByteArrayView at(uint8_t n) const { return {bytes[n].get(), sizes[n]}; }

    // The slot holding folder, or the free slot where it would go; sets found.
    size_t probe(QByteArrayView folder, uint8_t* found) const {
        size_t slot = qHash(folder) & (kSlots - 1);
        for (;; slot = (slot + 1) & (kSlots - 1)) {
            const uint8_t n = slots[slot].load(std::memory_order_acquire);
            if (n == 0 || at(n) == folder) {
                *found = n;
                return slot;
            }
        }
    }
};

// Made once and never destroyed: pool threads may still make rows as the process ends.
Table& table() {
    static Table* const shared = new Table;
    return *shared;
}

}  // namespace

qsizetype folderLength(QByteArrayView address) {
    const qsizetype length = address.lastIndexOf('/') + 1;
    return length >= kShortest && length <= kLongest ? length : 0;
}

uint8_t number(QByteArrayView folder) {
    Table& t = table();
    uint8_t n = 0;
    t.probe(folder, &n);
    if (n != 0) return n;
    std::lock_guard lock(t.adding);
    const size_t slot = t.probe(folder, &n);  // another thread may have added it meanwhile
    if (n != 0 || t.count == kFolders) return n;
    n = uint8_t(++t.count);
    t.bytes[n] = std::make_unique<char[]>(size_t(folder.size()));
    std::copy(folder.begin(), folder.end(), t.bytes[n].get());
    t.sizes[n] = folder.size();
    t.slots[slot].store(n, std::memory_order_release);
    return n;
}

QByteArrayView folder(uint8_t n) {
    return n == 0 ? QByteArrayView() : table().at(n);
}

}  // namespace KXCatalogueRowFolders
