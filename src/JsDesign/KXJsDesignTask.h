#pragma once
// The fonts in use for the service's browser-based design tool: a list kept in
// memory and written to "activation.json" whenever it changes. Only fonts of
// the user's web-activated list are written; installed fonts with their place
// in the user's font folder, store fonts with their place in the member-font
// store. The file goes when the user signs out and when the program quits.
//
// One owner for the list and the file: every operation may be called from any
// thread; changes and writes are serialised, so a write always reflects the
// latest list and no addition is lost.

#include "ServiceCore/FontsCore/KXMemberFontsCore.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class KXJsDesignTask {
  public:
    static KXJsDesignTask& sharedKXJsDesignTask();
    KXJsDesignTask(const KXJsDesignTask&) = delete;
    KXJsDesignTask& operator=(const KXJsDesignTask&) = delete;

    // Design-tool entries: {"id": decimal text, "font_name", "path"}.
    QVariantList allUsedFonts() const;
    KXMemberFontsCore& memberCore() { return m_memberCore; }

    // Two seconds later on the main thread: adds the entry (an empty map: none)
    // and the store fonts of the id text (empty: none), then writes the file.
    // Nothing happens when the font is listed already.
    void addFontInfo(const QVariantMap& fontInfo, const QString& fontid);
    static constexpr int kAddDelayMs = 2000;
    // Removes the first entry of the id and writes the file; nothing when none matches.
    void removeFontInfoByfontid(const QString& fontid);
    // Refresh the entries of the installed fonts, the other store fonts and the
    // member fonts from their sources; they do not write.
    void loadAllNormalFontInfo();
    void loadAllMemoryFontInfo();
    void loadAllMemberFontInfo();
    void unloadAllMemberFontInfo();
    void unloadAllMemoryFontInfo();
    // Writes the file from the list, or deletes it when the list is empty.
    void writeJsDesignJsonfile();
    // Drops the list and deletes the file.
    void removeJsDesignJsonfile();

    static QString jsonFilePath();
    // Where the design tool finds an installed font file: the user's font
    // folder, with the home folder written as "~".
    static QString designToolFontPath(const QString& fileName);

  private:
    KXJsDesignTask() = default;
    void addNow(const QVariantMap& fontInfo, const QString& fontid);
    void replaceStoreEntries(const QStringList& ids);
    void removeEntriesOf(const QStringList& ids);
    void writeLocked();

    mutable QMutex m_mutex;
    QVariantList m_allUsedFonts;
    KXMemberFontsCore m_memberCore;
};
