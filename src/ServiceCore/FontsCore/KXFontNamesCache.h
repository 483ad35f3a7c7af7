#pragma once
// The font-names cache fontName.plist: an array of one-entry dictionaries
// {path or pseudo path: font-names dictionary}, most recently used first,
// never trimmed. The in-memory list (fontNamesA) belongs to one serial queue:
// every read, change and write of it runs there, so a change-font task and
// the file writer never meet. The file is the record (the recent-fonts list
// reads it too): when it was removed or replaced since the cache last read or
// wrote it, the next call reads it again; a change not yet written is kept.

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Paths/FileIdentity.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class KXFontNamesCache {
  public:
    // fontName.plist in the download folder.
    static KXFontNamesCache& shared();
    static QString defaultFilePath();

    explicit KXFontNamesCache(QString filePath, int writeDelayMs = 500);
    ~KXFontNamesCache();  // writes a pending change
    KXFontNamesCache(const KXFontNamesCache&) = delete;
    KXFontNamesCache& operator=(const KXFontNamesCache&) = delete;

    // The cached names of path, moved to the front (the file is written at
    // once); none when path is not cached.
    std::optional<QVariantMap> takeToFront(const QString& path);
    // Puts names of path at the front (replacing an older entry of path); the
    // file is written writeDelayMs later, once for a burst of insertions, or
    // at once when asked.
    enum class Write { Later, Now };
    void insertAtFront(const QString& path, const QVariantMap& names, Write write = Write::Later);
    // The list as it is in memory, most recent first.
    QVariantList fontNamesA();
    // Writes a pending change now.
    void flush();

  private:
    void loadIfNeeded();
    void writeNow();
    int indexOf(const QString& path) const;

    QString m_path;
    int m_writeDelayMs;
    // Touched only on m_queue.
    QVariantList m_entries;
    bool m_loaded = false;
    std::optional<FileIdentity> m_file;  // the file m_entries were last read from or written to
    bool m_writePending = false;
    // Last, so that it stops (with its timers) before the state it touches goes.
    Dispatch::SerialQueue m_queue;
};
