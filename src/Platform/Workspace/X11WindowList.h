#pragma once
// The top-level windows of an X11 desktop through the window manager's EWMH
// hints: the active window first, then the others from the top of the
// stacking order down, minimised windows left out. Each window is named by
// its owning process (_NET_WM_PID, then /proc/<pid>/comm) or, without one, by
// the class part of WM_CLASS.

#include "Platform/Workspace/DesktopWindow.h"

#include <QList>
#include <QString>
#include <QStringList>

class X11WindowList {
  public:
    // Empty when DISPLAY is unset, no X server answers, or the window manager
    // keeps no EWMH lists. Opens its own connection, so any thread may call it.
    static QList<DesktopWindow> windowsFrontToBack();
    static QStringList ownerNamesFrontToBack();
    // The command name of a process from /proc; empty when it is gone.
    static QString processName(qint64 pid);
};
