#pragma once
// Readies fontconfig beside the main thread at start. After fonts were added
// (thousands, for some users) the first list of the machine's fonts reads every
// new file, which takes as long as `fc-cache` does. The warm-up does that once,
// on its own thread, as it loads FontServices' configuration: fontconfig reads
// the folders whose cache is missing or out of date and writes their caches
// (later starts and other programs read those). Then the toolkit's
// configuration (ToolkitFontConfig, without the user's folders) and the
// toolkit's font database are made from them.
// Until it is done nothing should ask fontconfig (the toolkit's font database
// included), or it reads the same files again where it asks: the launch page
// waits for it before the main window opens, and FontServices waits for it on
// every call.
//
// Threads: start() on the main thread once the application object exists and
// before anything draws text; the rest from any thread.

#include <QDeadlineTimer>
#include <QObject>
#include <functional>

namespace FontCacheWarmUp {

// Starts the warm-up once; later calls do nothing.
void start();
// True once the configuration is loaded, and when the warm-up never started.
bool isReady();
// Blocks until ready (returns at once when never started).
void wait();
// Blocks until ready or until the deadline; true when ready.
bool waitUntil(const QDeadlineTimer& deadline);
// Runs fn on the main thread once ready, dropped when context is gone first;
// at once when ready already. Call on the main thread.
void whenReady(const QObject* context, std::function<void()> fn);

}  // namespace FontCacheWarmUp
