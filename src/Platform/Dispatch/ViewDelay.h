#pragma once
// The delays of the main window and the views in it (start-up checks, the
// hover check, the list's release of the keyboard): Dispatch::after unless a
// test runs them on a clock of its own. Main thread only.

#include "Platform/Dispatch/Dispatch.h"

#include <functional>

namespace Dispatch {

using ViewDelayRunner = std::function<void(const QObject* context, int ms, Task fn)>;

// Replaces how the delays run; an empty runner restores Dispatch::after.
void setViewDelayRunner(ViewDelayRunner runner);
// Runs fn on the main thread ms milliseconds from now, unless context is gone by then.
void afterViewDelay(const QObject* context, int ms, Task fn);

}  // namespace Dispatch
