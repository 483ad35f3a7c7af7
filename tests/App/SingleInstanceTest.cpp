// One program per user: the socket lives in a folder only this user may
// enter, and a link (a credential of the web page) goes only to a program of
// the same user.

#include "App/KXSingleInstance.h"
#include "Platform/Paths/KXPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr uid_t kOtherUser = 65534;

// Points the temporary folder at a fresh one and drops XDG_RUNTIME_DIR while it lives.
struct NoRuntimeDir {
    QTemporaryDir tmp;
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray savedTmp = qgetenv("TMPDIR");
    NoRuntimeDir() {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }
    ~NoRuntimeDir() {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }
    QString shared() const { return tmp.path() + "/velvo-runtime-" + QString::number(getuid()); }
};

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

TEST(KXSingleInstance, TheFallbackRuntimeFolderIsPrivateOrNotUsed) {
    {
        NoRuntimeDir env;
        EXPECT_EQ(KXPaths::runtimeDir(), env.shared());
        EXPECT_EQ(modeOf(env.shared()), 0700u);
        KXSingleInstance instance;
        EXPECT_TRUE(instance.listen());
        EXPECT_TRUE(instance.name().startsWith(env.shared() + "/"));
    }
    const struct {
        const char* what;
        std::function<void(const QString&)> makeFirst;
    } taken[] = {
        {"open to others",
         [](const QString& p) {
             QDir().mkdir(p);
             ::chmod(QFile::encodeName(p), 0777);
         }},
        {"a link to an open folder",
         [](const QString& p) {
             QDir().mkdir(p + ".real");
             ::chmod(QFile::encodeName(p + ".real"), 0700);
             QFile::link(p + ".real", p);
         }},
        {"another user's",
         [](const QString& p) {
             QDir().mkdir(p);
             ::chmod(QFile::encodeName(p), 0700);
             if (::chown(QFile::encodeName(p), kOtherUser, kOtherUser) != 0) std::perror("chown");
         }},
    };
    for (const auto& t : taken) {
        SCOPED_TRACE(t.what);
        if (getuid() != 0 && QByteArray(t.what) == "another user's") continue;  // cannot give it away
        NoRuntimeDir env;
        t.makeFirst(env.shared());
        const QString used = KXPaths::runtimeDir();
        EXPECT_NE(used, env.shared());
        EXPECT_TRUE(used.startsWith(KXPaths::cacheHome() + "/")) << used.toStdString();
        EXPECT_EQ(modeOf(used), 0700u);
        EXPECT_FALSE(KXSingleInstance::defaultName().startsWith(env.shared()));
    }
}

TEST(KXSingleInstance, ASenderGoneBeforeTheAnswerLeavesTheProgramListening) {
    QTemporaryDir dir;
    KXSingleInstance instance(dir.filePath("velvo.instance"));
    ASSERT_TRUE(instance.listen());
    QStringList received;
    instance.setMessageHandler([&received](const QString& message) { received << message; });
    // Each sender writes its link and closes before the program reads it: the
    // program's "ok" goes to a socket nobody holds.
    const QByteArray path = QFile::encodeName(instance.name());
    for (const QByteArray link : {"darodivivur://first", "darodivivur://second"}) {
        const int sender = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        const QByteArray line = link + '\n';
        ASSERT_EQ(::write(sender, line.constData(), size_t(line.size())), ssize_t(line.size()));
        ::close(sender);
        ASSERT_TRUE(waitUntil([&] { return received.size() > 0 && received.last() == link; }));
    }
    EXPECT_TRUE(instance.isListening());
}

TEST(KXSingleInstance, ALinkGoesOnlyToAProgramOfTheSameUser) {
    if (getuid() != 0) GTEST_SKIP() << "needs a listener of another user";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()), 0777);
    const QByteArray path = QFile::encodeName(dir.filePath("velvo.instance"));
    int received[2];
    ASSERT_EQ(::pipe(received), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user listens where the program's socket would be, answering "ok".
        ::close(ready[0]);
        ::close(received[0]);
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(1);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(server, 2) != 0)
            ::_exit(2);
        ::chmod(path.constData(), 0777);
        [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
        const int peer = ::accept(server, nullptr, nullptr);
        // All the hand-over sends, up to its close.
        char buffer[256];
        ssize_t got = 0;
        for (ssize_t r; (r = ::read(peer, buffer, sizeof buffer)) > 0;) got += r;
        // The answer goes out after the hand-over closed its end, every time:
        // an answer to nobody must not end this listener by SIGPIPE before it reports.
        [[maybe_unused]] ssize_t w = ::send(peer, "ok\n", 3, MSG_NOSIGNAL);
        const char count = char(got > 0 ? 1 : 0);
        n = ::write(received[1], &count, 1);
        ::_exit(0);
    }
    // Only the child writes: a child that ends early is seen as the end of its pipes.
    ::close(ready[1]);
    ::close(received[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's listener did not start";
    EXPECT_FALSE(KXSingleInstance::handOver(QString::fromLocal8Bit(path), "darodivivur://secret", 2000));
    // Should the hand-over refuse before it connects, a connection of this
    // test's own, closed at once, ends the listener's wait; it sends nothing.
    const int wake = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ::connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(wake);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other user's listener ended without reporting: "
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "status " + std::to_string(WEXITSTATUS(status)));
    ASSERT_EQ(::read(received[0], &byte, 1), 1);
    EXPECT_EQ(byte, 0) << "the link reached another user's program";
}

TEST(KXSingleInstance, AProgramThatAnswersLateStillTakesTheLink) {
    // The running program's main thread is busy past the hand-over's connection bound:
    // it reads and answers only then. The second start must not take that for "no program".
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("velvo.instance"));
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(server, 2), 0);
    constexpr int kBoundMs = 300;
    QByteArray got;
    std::thread program([&] {
        const int peer = ::accept(server, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kBoundMs));
        char buffer[256];
        while (!got.contains('\n')) {
            const ssize_t r = ::read(peer, buffer, sizeof buffer);
            if (r <= 0) break;
            got.append(buffer, r);
        }
        [[maybe_unused]] ssize_t w = ::send(peer, "ok\n", 3, MSG_NOSIGNAL);
        ::close(peer);
    });
    const bool taken =
        KXSingleInstance::handOver(QString::fromLocal8Bit(path), "darodivivur://late", kBoundMs);
    program.join();
    ::close(server);
    EXPECT_TRUE(taken);
    EXPECT_EQ(got, "darodivivur://late\n");
}
