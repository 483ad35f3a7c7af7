#include "support/OwnSessionBus.h"

#include "support/TestSupport.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QString>
#include <cstdlib>

namespace testing_support {

namespace {

// Only what the tests need: names owned by anybody, no services to start.
constexpr const char* kConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

class Daemon {
  public:
    Daemon() {
        const QString config = testHome() + QStringLiteral("/own-session-bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QString::fromLatin1(kConfig).arg(testHome()).toUtf8()) < 0)
            return;
        file.close();
        int out[2];
        if (::pipe(out) != 0) return;
        const QByteArray configArg = "--config-file=" + QFile::encodeName(config);
        const QByteArray addressArg = "--print-address=" + QByteArray::number(out[1]);
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Ends with the test program, however it ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", configArg.constData(),
                     addressArg.constData(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        if (m_pid < 0) {
            ::close(out[0]);
            return;
        }
        // The daemon writes its address once it listens, or ends.
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') m_address.append(c);
        ::close(out[0]);
        if (!m_address.startsWith("unix:")) m_address.clear();
    }
    ~Daemon() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    const QByteArray& address() const { return m_address; }

  private:
    pid_t m_pid = -1;
    QByteArray m_address;
};

}  // namespace

QString useOwnSessionBus() {
    static Daemon daemon;
    if (daemon.address().isEmpty()) return {};
    // The application connects its session bus on first use, to the address
    // the environment gives then; the rest of the process keeps the shared one.
    const QByteArray shared = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.address());
    QDBusConnection session = QDBusConnection::sessionBus();
    if (shared.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", shared);
    if (!session.isConnected()) return {};
    // A client of the own bus is seen by the session bus only if that is the own bus.
    const QString probeName = QStringLiteral("own-session-bus-probe");
    bool own = false;
    {
        QDBusConnection probe =
            QDBusConnection::connectToBus(QString::fromLatin1(daemon.address()), probeName);
        own = probe.isConnected() && session.interface()->isServiceRegistered(probe.baseService());
    }
    QDBusConnection::disconnectFromBus(probeName);
    return own ? QString::fromLatin1(daemon.address()) : QString();
}

}  // namespace testing_support
