#include "App/KXQuitSignals.h"

#include "App/KXProcessEnd.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

// The handler only writes the signal's number to this pipe (self-pipe): a
// thread reading the other end does the rest outside the handler.
int g_pipe[2] = {-1, -1};

void onSignal(int signal) {
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

int nextSignal() {
    char byte = 0;
    while (::read(g_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    return byte;
}

}  // namespace

void KXQuitSignals::install() {
    static std::atomic_bool installed{false};
    if (installed.exchange(true)) return;
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) return;
    // A signal storm never blocks the handler.
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    std::thread([] {
        nextSignal();
        // Before the application object exists there is nothing to wind down.
        if (!QCoreApplication::instance()) std::_Exit(0);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        // The quit has not finished when another comes (a step or the work it
        // waits for hangs, or the event loop is busy): that one ends the process.
        KXProcessEnd::endNow(128 + nextSignal());
    }).detach();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
