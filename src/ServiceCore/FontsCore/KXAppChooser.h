#pragma once
// Which supported design or office application is in front, judged by the
// owner names of the windows on screen.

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
};

struct KXAppChoice {
    int type = KXAppTypeNone;
    QString ownerName;  // the owner name of the matching window; empty for none
};

class KXAppChooser {
  public:
    // The first window (front to back) whose owner passes a test; within one
    // window the lowest type passing wins. WPS Office needs the exact name.
    static KXAppChoice choose(const QStringList& ownerNamesFrontToBack);
    // choose() over the windows on screen now (Workspace); a match becomes the
    // last application name.
    static KXAppChoice chooseFrontmost();
    static QString lastApplicationName();
};
