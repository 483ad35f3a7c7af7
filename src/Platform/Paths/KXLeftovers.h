#pragma once
// Clearing what a run that was cut short left in the program's folders. Only
// entries named as the program names them go, and no link is followed. A
// folder that is itself a link is not the program's: callers clean nothing in it.

#include <QDir>
#include <QString>

namespace KXLeftovers {

// Removes path itself: a folder with its content (links inside go as links),
// a file, or a link (never what it points at).
void removeEntry(const QString& path);
// Removes the entries of folder of the given kinds (QDir filters; hidden ones
// included) whose whole names match the regular expression pattern.
void removeMatching(const QString& folder, const QString& pattern, QDir::Filters kinds);

}  // namespace KXLeftovers
