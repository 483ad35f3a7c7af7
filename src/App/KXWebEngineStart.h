#pragma once
// What the program's web pages need of the web engine: a start that cannot end
// the program, and a message in the window when the engine does not run.
// Main thread only.

#include <QMargins>

class QWebEngineView;
class QWidget;

namespace KXWebEngineStart {

// Call before making a web page. As root the engine's sandbox cannot start and
// the engine would end the program: it then starts without it (said once in
// the log). False when the engine cannot start at all (its helper program is
// missing); the caller then shows the failure instead of a page.
bool ready();
// Shows the message in parent, over the place of its page (parent's edges inset by insets).
void showFailure(QWidget* parent, const QMargins& insets = {});
// Shows the message over view when its page's engine process ends abnormally.
void watch(QWebEngineView* view);

}  // namespace KXWebEngineStart
