#pragma once
// The fonts of the machine, over fontconfig: making font files usable by
// every application (for this login session, or for the user until they are
// unregistered), finding a usable font by its PostScript name, and listing
// the PostScript names of every font offered. Reading one file without
// registering it is FontFile's job.
//
// FontServices reads a fontconfig configuration of its own, with every font
// of the machine; the toolkit's (the process's current one) leaves the user's
// own folders out, so that thousands of own fonts never slow down its text.
//
// Session fonts are links in KXPaths::sessionFontsDir(), a folder that a
// fontconfig file in the user's conf.d adds to every application's font
// list; user fonts are links in KXPaths::userFontsDir(). Links, not copies:
// a registration refers to the file, and unregistering never deletes it.
//
// Threads: every operation may be called from any thread. Registering blocks
// the caller while it checks the file and adds it to this process's font list
// (one file scan each, plus loading fontconfig's configuration the first time);
// the rescan that follows a change runs on a pool thread, once per call
// however many files it carries, and then kCTFontManagerRegisteredFontsChangedNotification
// is posted on the main thread. Lookups and the list block while they run
// (memory only, after the first load). Every call first waits for the start's
// FontCacheWarmUp, which reads the folders whose caches are out of date.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <optional>

struct _FcConfig;
typedef struct _FcConfig FcConfig;

// Posted with no object on the default notification centre after the usable
// fonts changed through FontServices; observers may reread the font list.
inline constexpr const char* kCTFontManagerRegisteredFontsChangedNotification =
    "kCTFontManagerRegisteredFontsChangedNotification";

class FontServices {
  public:
    enum class Scope { User = 2, Session = 3 };

    enum ErrorCode {
        FileNotFound = 101,
        InsufficientPermissions = 102,
        UnrecognizedFormat = 103,
        AlreadyRegistered = 105,
        NotRegistered = 201,
    };

    struct Error {
        int code = 0;
        QString path;
        QString message;
    };

    struct FontFace {
        QString path;  // as fontconfig lists it (a registration's link for registered fonts)
        int index = 0;
    };

    static FontServices& shared();

    // Makes every font of the file usable in the given scope; false with error
    // when the file is missing, not a font, or registered already (AlreadyRegistered).
    bool registerFontsForURL(const QString& path, Scope scope, Error* error = nullptr);
    // The batch form: registers what it can, one rescan for all. False when any
    // file failed; errors then holds one entry per failed file.
    bool registerFontsForURLs(const QStringList& paths, Scope scope, QList<Error>* errors = nullptr);
    // Ends a registration made in the same scope; false with NotRegistered when there is none.
    // Other applications and this process stop offering the fonts after the rescan.
    bool unregisterFontsForURL(const QString& path, Scope scope, Error* error = nullptr);
    bool unregisterFontsForURLs(const QStringList& paths, Scope scope, QList<Error>* errors = nullptr);
    // Whether the file is registered in the scope now.
    bool isRegistered(const QString& path, Scope scope) const;
    // Font files the program placed in the user's font folder itself: usable in
    // this process at once; one rescan brings the folder's fontconfig cache up
    // to date for applications started afterwards.
    void userFontFilesAdded(const QStringList& paths);

    // The usable font whose PostScript name is exactly psName; an unregistered
    // font is no longer found, even before the rescan.
    std::optional<FontFace> fontWithPostScriptName(const QString& psName) const;
    bool isFontAvailable(const QString& psName) const { return fontWithPostScriptName(psName).has_value(); }
    // The PostScript names of every usable font, once each, in fontconfig's order.
    QStringList availablePostScriptNames() const;
    // The same names with the face fontconfig lists first under each: one pass
    // for callers that need the files of many names.
    struct NamedFontFace {
        QString postScriptName;
        FontFace face;
    };
    QList<NamedFontFace> availableFontFaces() const;

    // The fontconfig file that adds the session folder to every application's fonts.
    static QString sessionConfigFile();

    // Loads fontconfig's configuration and fonts anew (the files of changed
    // folders read, their caches written), as every rescan does; blocks.
    void reloadConfiguration();

  private:
    FontServices() = default;
    bool registerOne(const QString& path, Scope scope, Error* error);
    bool unregisterOne(const QString& path, Scope scope, Error* error);
    using PathOperation = bool (FontServices::*)(const QString&, Scope, Error*);
    bool applyToEach(PathOperation op, const QStringList& paths, Scope scope, QList<Error>* errors);
    bool ensureSessionConfig(Error* error);
    void scheduleRescan();
    void rescan();
    static FcConfig* loadConfiguration();
    // The configuration every lookup reads; with m_mutex held.
    FcConfig* configuration() const;

    // Guards our links and every call that reads or changes m_config.
    mutable QMutex m_mutex;
    // Fontconfig's configuration of every font, the user's own included. Not
    // the process's current one: that is the toolkit's (ToolkitFontConfig).
    mutable FcConfig* m_config = nullptr;
    QStringList m_addedSinceRescanStart;  // files added to the current configuration meanwhile
    QByteArray m_sessionConfigChecked;    // the session file's path and text once they are on disk
    std::atomic<bool> m_rescanQueued{false};
    std::mutex m_rescanMutex;  // one rescan at a time
};
