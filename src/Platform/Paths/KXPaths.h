#pragma once
// Every folder and file the program keeps, derived from HOME and the XDG
// variables at each call so that a test can move the whole tree.

#include <QString>
#include <QStringList>

class KXPaths {
  public:
    static QString home();
    static QString configHome();  // $XDG_CONFIG_HOME or ~/.config
    static QString dataHome();    // $XDG_DATA_HOME or ~/.local/share
    static QString cacheHome();   // $XDG_CACHE_HOME or ~/.cache
    static QString stateHome();   // $XDG_STATE_HOME or ~/.local/state
    // The machine's data folders, most preferred first: the absolute entries of
    // $XDG_DATA_DIRS, or /usr/local/share (the local administrator's) and
    // /usr/share (the distribution's).
    static QStringList dataDirs();
    // The "fonts" folder of each of them, in the same order.
    static QStringList machineFontsDirs();
    // The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in the
    // config home, else ~/Documents.
    static QString documentsDir();
    // $XDG_RUNTIME_DIR, else /tmp/velvo-runtime-<uid> when it is this user's
    // private folder, else a private folder in the cache home.
    static QString runtimeDir();
    // Makes path 0700 when missing; true when it is a folder (not a link) of
    // this user that nobody else may enter.
    static bool isPrivateFolder(const QString& path);

    static QString cacheDir();          // velvo's cache folder
    static QString fontsDownloadDir();  // KXFonts: the font lists and update packages
    static QString downloadsDir();      // downloads in progress and unpacking, emptied at start
    static QString kxDataDir();         // kxData: keyed archives, design-tool file
    static QString tempFontsDir();      // fonts registered for the session from lists
    static QString userFontsDir();      // the user's font folder
    static QString memberFontsDir();    // private member-font store, never scanned by fontconfig
    static QString dataDir();           // velvo's data folder (catalogue copy)
    static QString catalogueFile();     // the working copy of fonts.sqlite
    static QString logsDir(const QString& processName);
    static QString defaultsFile();
    static QString sessionFontsDir();  // links to fonts registered for this login session
    static QString resourcesDir();     // images, config.plist, default catalogue

    // Creates the folder (and parents) when missing; returns the path.
    static QString ensureDir(const QString& path);
};
