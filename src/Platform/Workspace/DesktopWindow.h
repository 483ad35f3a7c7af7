#pragma once
// One top-level window of the desktop, as far as the window system tells who
// owns it.

#include <QString>

struct DesktopWindow {
    QString ownerName;    // the owning process's name, or without one the class part of WM_CLASS
    QString windowClass;  // the class part of WM_CLASS ("libreoffice-writer", "Inkscape")
    qint64 pid = 0;       // the owning process (_NET_WM_PID); 0 when the window names none
};
