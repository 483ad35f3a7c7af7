#pragma once
// Which supported design or office application is in front, judged by the
// windows on screen from the front back: first by the owner names of the
// other platform's applications, then by the window classes of the
// applications Linux users set fonts in.

#include "Platform/Workspace/DesktopWindow.h"

#include <QList>
#include <QString>
#include <QStringList>

// The application types, in the order their names are tested.
enum KXAppType : int {
    KXAppTypeNone = -1,
    KXAppTypeWord = 0,
    KXAppTypePowerPoint = 1,
    KXAppTypePhotoshop = 2,
    KXAppTypeIllustrator = 3,
    KXAppTypeInDesign = 4,
    KXAppTypeSketch = 5,
    KXAppTypeWPS = 6,
    KXAppTypeKeynote = 7,
    // Recognised by their window class.
    KXAppTypeLibreOfficeWriter = 8,
    KXAppTypeLibreOfficeImpress = 9,
    KXAppTypeLibreOfficeCalc = 10,
    KXAppTypeLibreOfficeDraw = 11,
    KXAppTypeInkscape = 12,
    KXAppTypeScribus = 13,  // no outside interface to set a font: unsupported
    KXAppTypeGIMP = 14,     // likewise
};

struct KXAppChoice {
    int type = KXAppTypeNone;
    QString ownerName;  // the matching window's owner name, or the application's name; empty for none
    qint64 pid = 0;     // the process owning the matching window; 0 when unknown
};

class KXAppChooser {
  public:
    // The first window (front to back) that passes a test; within one window
    // the lowest type passing wins. WPS Office needs the exact name.
    static KXAppChoice choose(const QList<DesktopWindow>& windowsFrontToBack);
    static KXAppChoice choose(const QStringList& ownerNamesFrontToBack);
    // choose() over the windows on screen now (Workspace); a match becomes the
    // last application name.
    static KXAppChoice chooseFrontmost();
    static QString lastApplicationName();

    static bool isLibreOffice(int type) {
        return type >= KXAppTypeLibreOfficeWriter && type <= KXAppTypeLibreOfficeDraw;
    }
    // The desktop entry (without ".desktop") of a type recognised by its
    // window class; empty for the others.
    static QString desktopEntryId(int type);
};
