#pragma once
// A session bus of the test program's own: a dbus-daemon it starts and ends.
// A name one test registers there is never seen by the tests that run beside
// it on the shared session bus.

#include <QString>

namespace testing_support {

// Points the application's session bus (QDBusConnection::sessionBus()) at a
// bus of this process's own, with no services to start, made on the first
// call, and gives its address for the test's own clients. Other clients (the
// keychain, programs the test starts) keep the shared bus. Empty when the bus
// could not be started or the application's session bus was connected to
// another bus before.
QString useOwnSessionBus();

}  // namespace testing_support
