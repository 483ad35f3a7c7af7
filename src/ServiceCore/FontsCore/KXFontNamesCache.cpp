/*
 * Keeps an ordered list of font names in memory and mirrors it to a property list. Public calls
 * run their work synchronously on the serial queue and first bring the list up to date with the
 * file, except flush(), which just writes what is pending. Moving an entry to the front writes at
 * once, while insertions can share one delayed write. m_writePending decides which side wins:
 * while it is set, memory is not reloaded.
 */
#include "ServiceCore/FontsCore/KXFontNamesCache.h"

#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QFileInfo>

KXFontNamesCache& KXFontNamesCache::shared() {
    static KXFontNamesCache cache(defaultFilePath());
    return cache;
}

QString KXFontNamesCache::defaultFilePath() {
    return KXPaths::fontsDownloadDir() + QStringLiteral("/fontName.plist");
}

KXFontNamesCache::KXFontNamesCache(QString filePath, int writeDelayMs)
    : m_path(std::move(filePath)),
      m_writeDelayMs(writeDelayMs),
      m_queue(QStringLiteral("KXFontNamesCache")) {}

KXFontNamesCache::~KXFontNamesCache() {
    flush();
}

void KXFontNamesCache::loadIfNeeded() {
    if (m_writePending) return;  // memory is newer than the file
    const std::optional<FileIdentity> file = FileIdentity::of(m_path);
    // m_file is also empty before the first read, so m_loaded is needed to tell that case from an
    // unchanged identity.
    if (m_loaded && file == m_file) return;
    m_loaded = true;
    // The identity was taken before reading: a file replaced in between differs from it, and the
    // next call reads again.
    m_file = file;
    m_entries = PropertyList::read(m_path).toList();
}

int KXFontNamesCache::indexOf(const QString& path) const {
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).toMap().contains(path)) return i;
    return -1;
}

void KXFontNamesCache::writeNow() {
    m_writePending = false;
    KXPaths::ensureDir(QFileInfo(m_path).absolutePath());
    if (!PropertyList::write(m_path, m_entries)) {
        KXLogError(QStringLiteral("cannot write %1").arg(m_path));
        return;
    }
    // Recording the identity of our own write keeps the next loadIfNeeded from taking it for a
    // foreign change.
    m_file = FileIdentity::of(m_path);
}

std::optional<QVariantMap> KXFontNamesCache::takeToFront(const QString& path) {
    std::optional<QVariantMap> names;
    m_queue.sync([&] {
        loadIfNeeded();
        const int i = indexOf(path);
        if (i < 0) return;
        const QVariant entry = m_entries.takeAt(i);
        m_entries.prepend(entry);
        writeNow();
        names = entry.toMap().value(path).toMap();
    });
    return names;
}

void KXFontNamesCache::insertAtFront(const QString& path, const QVariantMap& names, Write write) {
    m_queue.sync([&] {
        loadIfNeeded();
        if (const int i = indexOf(path); i >= 0) m_entries.removeAt(i);
        m_entries.prepend(QVariantMap{{path, names}});
        if (write == Write::Now) {
            writeNow();
            return;
        }
        // Only the first insertion of a burst starts the timer: with 500 ms, insertions at 0, 200
        // and 400 ms share the write at about 500.
        if (m_writePending) return;
        m_writePending = true;
        m_queue.after(m_writeDelayMs, [this] {
            // A write made since the timer started has cleared the flag, and then nothing is left
            // to do.
            if (m_writePending) writeNow();
        });
    });
}

QVariantList KXFontNamesCache::fontNamesA() {
    QVariantList copy;
    m_queue.sync([&] {
        loadIfNeeded();
        copy = m_entries;
    });
    return copy;
}

void KXFontNamesCache::flush() {
    m_queue.sync([this] {
        if (m_writePending) writeNow();
    });
}
