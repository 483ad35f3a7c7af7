#pragma once
// The user's own folders that the desktop names in user-dirs.dirs
// ($XDG_CONFIG_HOME/user-dirs.dirs), read at each call like KXPaths.

#include <QString>

class KXUserDirs {
  public:
    // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents.
    static QString documentsDir();
};
