/*
 * Keeps one map of error details on disk as CBOR, nested under a single key of the root map.
 * Reading yields nothing unless a readable file of acceptable size holds that nested map. Writing
 * replaces the whole file, and a failure to open or commit it goes unreported.
 */
#include "ServiceCore/NetCore/KXHTTPErrorRecord.h"

#include "Platform/Paths/KXPaths.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QSaveFile>

namespace {

const QString kKey = QStringLiteral("httpServerError");
constexpr qint64 kMaxSize = 10000000;

QString recordPath() {
    return KXPaths::kxDataDir() + "/" + kKey + "/" + kKey;
}

}  // namespace

namespace KXHTTPErrorRecord {

std::optional<QVariantMap> read() {
    QFile file(recordPath());
    if (!file.exists()) return std::nullopt;
    if (file.size() > kMaxSize) {
        file.remove();
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QCborValue root = QCborValue::fromCbor(file.readAll());
    const QCborValue list = root.toMap().value(QStringLiteral("listData"));
    // Damaged CBOR ends here too, since a root that is no map has no such value.
    if (!list.isMap()) return std::nullopt;
    return list.toMap().toVariantMap();
}

void write(const QVariantMap& record) {
    KXPaths::ensureDir(KXPaths::kxDataDir() + "/" + kKey);
    QCborMap root;
    root.insert(QStringLiteral("listData"), QCborMap::fromVariantMap(record));
    // The old record stays in place until commit() replaces it.
    QSaveFile file(recordPath());
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(root.toCborValue().toCbor());
    file.commit();
}

void remove() {
    QFile::remove(recordPath());
}

}  // namespace KXHTTPErrorRecord
