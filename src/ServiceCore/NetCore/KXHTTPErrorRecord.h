#pragma once
// Storage of the last HTTP error record ("httpServerError"), a keyed archive
// in the program's data folder.

#include <QVariantMap>
#include <optional>

namespace KXHTTPErrorRecord {

std::optional<QVariantMap> read();
void write(const QVariantMap& record);
void remove();

}  // namespace KXHTTPErrorRecord
