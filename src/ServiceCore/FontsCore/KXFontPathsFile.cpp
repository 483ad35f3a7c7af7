/*
 * Reads and changes property-list dictionaries on disk without keeping a copy in memory. The
 * objects hold just a path, so several may name the same file; their file work meets on one serial
 * queue for the whole process. Each change reads, merges and writes inside a single block there,
 * and the caller waits for the block, which is why it can fill the caller's locals by reference.
 */
#include "ServiceCore/FontsCore/KXFontPathsFile.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

Dispatch::SerialQueue& owner() {
    // Never destroyed: handlers of downloads may still write while the process ends.
    static auto* queue = new Dispatch::SerialQueue(QStringLiteral("velvo.fontpathsfile"));
    return *queue;
}

QVariantMap readFile(const QString& path) {
    const QVariant value = PropertyList::read(path);
    // A root of another type, such as an array, counts as an empty dictionary, and the next
    // setValue replaces it.
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

}  // namespace

KXFontPathsFile KXFontPathsFile::fontsPlist() {
    return KXFontPathsFile(KXPaths::fontsDownloadDir() + "/" + kFontsPlist);
}

KXFontPathsFile KXFontPathsFile::tempFonts() {
    return KXFontPathsFile(KXPaths::fontsDownloadDir() + "/" + kTempFonts);
}

QVariantMap KXFontPathsFile::dictionary() const {
    QVariantMap result;
    owner().sync([&] { result = readFile(m_path); });
    return result;
}

QString KXFontPathsFile::value(const QString& key) const {
    return dictionary().value(key).toString();
}

bool KXFontPathsFile::setValue(const QString& key, const QString& value) {
    bool written = false;
    owner().sync([&] {
        // The read belongs in the same block as the write: two handlers that both read first would
        // each write back a dictionary lacking the other's entry.
        QVariantMap entries = readFile(m_path);
        entries.insert(key, value);
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        written = PropertyList::write(m_path, entries);
    });
    if (!written) KXLogError(QStringLiteral("%1 not written").arg(m_path));
    return written;
}

bool KXFontPathsFile::removeValue(const QString& key) {
    // Starts as true because a missing key returns early without a write, and that counts as
    // success.
    bool written = true;
    owner().sync([&] {
        QVariantMap entries = readFile(m_path);
        if (entries.remove(key) == 0) return;
        written = PropertyList::write(m_path, entries);
    });
    if (!written) KXLogError(QStringLiteral("%1 not written").arg(m_path));
    return written;
}

bool KXFontPathsFile::setValues(const QVariantMap& entries) {
    bool written = false;
    owner().sync([&] {
        QVariantMap merged = readFile(m_path);
        // Given entries win over equal keys and the rest stay: {a: 1, b: 2} with {b: 3} becomes
        // {a: 1, b: 3}.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) merged.insert(it.key(), it.value());
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        written = PropertyList::write(m_path, merged);
    });
    if (!written) KXLogError(QStringLiteral("%1 not written").arg(m_path));
    return written;
}
