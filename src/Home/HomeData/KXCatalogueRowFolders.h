#pragma once
// The folders of the catalogue's addresses ("https://host/images/"), each kept
// once for the process and known by a number that catalogue rows keep instead
// of the folder's bytes. At most 255 folders: once the table is full, a new
// folder has no number and its rows keep the whole address. Numbers and
// folders are never taken back, so any thread reads them without a lock.

#include <QByteArrayView>
#include <cstdint>

namespace KXCatalogueRowFolders {

// The length of an address's folder (up to and with its last '/'), or 0 when
// that part is too short to be worth keeping apart or has no '/'.
qsizetype folderLength(QByteArrayView address);
// The number of a folder, giving it one the first time; 0 when the table is full.
uint8_t number(QByteArrayView folder);
// The folder with number n, a number number() gave (empty for 0).
QByteArrayView folder(uint8_t n);

}  // namespace KXCatalogueRowFolders
