#pragma once
// SIGTERM (a desktop logout), SIGINT and SIGHUP end the event loop, so the
// quit sequence runs as it does from the menu; before the application object
// exists they end the process at once. A second one ends a quit that has not
// finished, once the settings and caches are written (exit code 128 + signal). No signal is blocked for the
// process: every program velvo starts gets the ordinary dispositions and an empty blocked set, so it ends at
// logout like any other.

class KXQuitSignals {
  public:
    // Installs the handlers once; later calls do nothing.
    static void install();
};
