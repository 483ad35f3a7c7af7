#pragma once
// Applications' desktop entries (the freedesktop ".desktop" files), looked up
// the desktop's way: the user's data folder first, then XDG_DATA_DIRS.

#include <QIcon>
#include <QString>

class DesktopEntries {
  public:
    // The path of "<id>.desktop"; empty when no data folder has it.
    static QString path(const QString& id);
    // Its Icon key: a name in the icon theme or an absolute path.
    static QString iconName(const QString& id);
    // That icon from the icon theme (or its file); null when there is none.
    static QIcon icon(const QString& id);
};
