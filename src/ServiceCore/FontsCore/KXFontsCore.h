#pragma once
// The font core: downloads, unpacks, activates and deactivates fonts, and sets
// fonts in other applications. One per process.

#include "Platform/Blocks.h"

#include <QString>
#include <QVariantMap>

// Ends the busy state of a font row; userInfo {"ttfPath": the path given to
// activeFontsBypath}. Posted on the task's background thread.
inline const QString KXEndCellLoadingNotification = QStringLiteral("endcellloading");

class KXFontsCore {
  public:
    static KXFontsCore& sharedKXFontsCore();
    KXFontsCore(const KXFontsCore&) = delete;
    KXFontsCore& operator=(const KXFontsCore&) = delete;

    // --- Using a font in other applications ---
    // Sets the font of path (a file, "KXPSName:<PostScript name>" or
    // "KXMemberFont:<font id>") in the frontmost supported application and
    // returns at once. The task ends with one "endcellloading" for path;
    // success and faile are never called.
    void activeFontsBypath(const QString& path, VoidBlock success, VoidBlock faile);
    // The type of the frontmost supported application (KXAppType), or -1.
    int getChooseApp();
    // The font-names dictionary of path, from fontName.plist or read from the font.
    QVariantMap activeWithPath(const QString& path, int appType);
    // The names of a font file for the data migration, through the same cache:
    // no "FamilyName", and no stand-in for a missing PostScript name.
    QVariantMap getfontnamesBypath(const QString& path, int appType);
    // Runs a script for the task of ttfPath; returns "" at once.
    QString runScptTaskWithScptStr(const QString& scptStr, const QString& ttfPath);
    // Installs the Sketch plug-in for fontName and clicks it, for the task of ttfPath.
    void sketchSetFontName(const QString& fontName, const QString& ttfPath);

  private:
    KXFontsCore() = default;
};
