#pragma once
// Fonts that the font lists put into the temporary fonts folder
// (KXPaths::tempFontsDir()) and register for the login session. No state:
// make one per use.

#include <QString>

class KXThirdFontsManager {
  public:
    // Registers the font file for the session; failures are logged.
    void registerFontByPath(const QString& path);
    // Ends the session registration of the file; failures are dropped.
    void unRegisterFontByPath(const QString& path);
    // Unregisters every file of the temporary fonts folder (creating the folder
    // when it is missing); no file is deleted.
    void removeAllThirdPartFont();
    // Does nothing: the font lists register each file as they place it.
    void registerAllThirdPartFont() {}
};
