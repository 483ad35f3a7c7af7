#pragma once
// The notice that nothing on this machine opens a link or a folder: it says
// so and shows the address as plain text, selectable, for the user to copy.

#include <QString>
#include <functional>

class QWidget;
class KXBaseAlertCheckView;

namespace KXUnopenedNotice {

enum class Kind { Link, Folder };

// Lays the notice over the page's host (its parent, else the page itself).
KXBaseAlertCheckView* show(QWidget* page, Kind kind, const QString& address);
// What the workspace calls when nothing opened the address: shows the notice
// over page while it lives.
std::function<void()> over(QWidget* page, Kind kind, const QString& address);

}  // namespace KXUnopenedNotice
