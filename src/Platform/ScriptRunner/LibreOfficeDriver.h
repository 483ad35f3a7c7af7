#pragma once
// Sets a font on the current selection of a running LibreOffice through UNO.
//
// The office that owns the front window is asked, through its own launcher
// and with its own profile, to open an acceptor on a pipe named afresh for
// this task (a local socket only this user can write; never a TCP port). A
// Python-UNO script then connects to it, takes the current document's
// selection (text ranges in Writer, cells in Calc, shapes and text in Impress
// and Draw) and sets the family (Western, Asian and Complex), weight and
// posture. The request reaches the script as JSON on its standard input, never
// inside its text. The acceptor is closed afterwards; another acceptor the
// office has open is neither used nor closed. Every step has a time bound, so
// an office that is stopped, busy or shows a dialog ends the task with a
// report instead of holding it.
//
// A running office reads its font list only when it starts: a font that came
// later is set by name and shown after the office restarts
// (ScriptResult::shownAfterRestart).

#include "Platform/ScriptRunner/ScriptRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class LibreOfficeDriver {
  public:
    struct Bounds {
        int acceptMs = 5000;    // the launcher's hand-over to the running office
        int scriptMs = 8000;    // connecting and setting the font
        int unacceptMs = 3000;  // closing the acceptor
    };
    static Bounds bounds();
    static void setBounds(const Bounds& bounds);

    ScriptResult setFont(const AppFontRequest& request);

    // The text of the Python-UNO script (it reads its request from standard input).
    static QByteArray scriptText();
    // The request as the script reads it.
    static QByteArray requestJson(const AppFontRequest& request, const QString& pipeName);
    // The UNO weight (com.sun.star.awt.FontWeight) of a CSS weight.
    static double unoWeight(int cssWeight);
};
