#pragma once
// The desktop entry that makes the program the handler of its URL scheme
// (x-scheme-handler/darodivivur), so a link in a browser opens it. The same
// text is installed with the program (src/App/velvo.desktop, Exec=velvo); the
// program writes it with the path that starts it into the user's applications
// folder when it is missing there or names another program, and makes it the
// scheme's default. Only the program itself (main) does this, never a test.

#include <QString>

class KXDesktopEntry {
  public:
    static inline const QString kFileName = QStringLiteral("velvo.desktop");
    static inline const QString kMimeType = QStringLiteral("x-scheme-handler/darodivivur");

    // The entry's text; executable is quoted as the desktop entry format asks.
    static QString text(const QString& executable);
    // $XDG_DATA_HOME/applications/velvo.desktop
    static QString userEntryPath();
    // Writes the entry when it is missing or its text differs (another
    // program's path) and registers it with xdg-mime (when present). True when
    // the entry was written now.
    static bool registerProgram(const QString& executable);
};
