#pragma once
// Every folder and file the program keeps, derived from HOME and the XDG
// variables at each call so that a test can move the whole tree.

#include <QString>

class KXPaths {
  public:
    static QString home();
    static QString configHome();  // $XDG_CONFIG_HOME or ~/.config
    static QString dataHome();    // $XDG_DATA_HOME or ~/.local/share
    static QString cacheHome();   // $XDG_CACHE_HOME or ~/.cache
    static QString stateHome();   // $XDG_STATE_HOME or ~/.local/state
    static QString runtimeDir();  // $XDG_RUNTIME_DIR or a private folder under /tmp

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
