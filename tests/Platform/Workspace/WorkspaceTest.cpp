#include "Platform/Workspace/DesktopOpener.h"
#include "Platform/Workspace/ProcessLaunchWatcher.h"
#include "Platform/Workspace/Workspace.h"
#include "support/FakeDesktopOpener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <thread>

// Catches what is handed to the desktop as a file to open.
class OpenedFiles : public QObject {
    Q_OBJECT
  public:
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { Workspace::installDesktopOpener(); }
    QList<QUrl> urls;
  public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// The addresses the desktop opener reports as opened by nothing, while it lives.
class UnopenedReports {
  public:
    UnopenedReports() {
        DesktopOpener::shared().setUnopenedReport([this](const DesktopOpener::Unopened& what, QWindow*) {
            urls.append(what.isLocalPath ? QUrl::fromLocalFile(what.address) : QUrl(what.address));
        });
    }
    ~UnopenedReports() { DesktopOpener::shared().setUnopenedReport({}); }
    UnopenedReports(const UnopenedReports&) = delete;
    UnopenedReports& operator=(const UnopenedReports&) = delete;
    QList<QUrl> urls;
};

TEST(Workspace, WindowOwnersComeFromTheInstalledSourceOrTheWindowSystem) {
    Workspace::shared().setWindowOwnerSource([] { return QStringList{"Sketch", "konsole"}; });
    EXPECT_EQ(Workspace::shared().windowOwnerNames(), QStringList({"Sketch", "konsole"}));
    Workspace::shared().setWindowOwnerSource(nullptr);
    // Without a display there is no window system to ask.
    unsetenv("DISPLAY");
    EXPECT_TRUE(Workspace::shared().windowOwnerNames().isEmpty());
}

TEST(Workspace, OnlyWebAddressesAreOpenedAndLocalPathsOnlyWhenAsked) {
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://example.com/a?b=c", true},
        {"http://example.com", true},
        {"file:///tmp/x.ttf", false},
        {"FILE:///etc/passwd", false},
        {"HTTPS://example.com", true},
        {"ftp://example.com/f", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.com", false},
        {"darodivivur://login", false},
        {"http://", false},
        {"relative/path", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Workspace::isOpenableURL(QUrl(c.url)), c.openable) << c.url;
    EXPECT_FALSE(Workspace::openURL(QUrl("javascript:alert(1)")));

    // What is asked for as a local path opens through the same desktop handler.
    OpenedFiles opened;
    const QString folder = QDir(testing_support::testHome()).absoluteFilePath("fonts-folder");
    QDir().mkpath(folder);
    EXPECT_FALSE(Workspace::openURL(QUrl::fromLocalFile(folder)));
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_TRUE(Workspace::openLocalPath(folder));
    EXPECT_FALSE(Workspace::openLocalPath(folder + "/missing"));
    EXPECT_FALSE(Workspace::openLocalPath(QString()));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

// The desktop's opener is xdg-open, given the address as its one argument
// (never through a shell); its exit says whether anything opened it: 0 yes,
// 3 (no program for it) or 4 (the program failed) no, and so when there is
// no xdg-open at all. Only a "no" is reported, once, whoever asked: an
// opening asked from another thread too.
TEST(Workspace, TheDesktopSaysWhenNothingOpensAnAddress) {
    const QString folder = QDir(testing_support::testHome()).absoluteFilePath("a folder $(touch x) 'q'");
    QDir().mkpath(folder);
    const QUrl address("https://example.com/a b?x=$(touch x)&y='q'#f");
    const QUrl folderAddress = QUrl::fromLocalFile(folder);
    for (const int exitCode : {0, 3, 4}) {
        SCOPED_TRACE(exitCode);
        FakeDesktopOpener opener(exitCode);
        UnopenedReports reports;
        ASSERT_TRUE(Workspace::openURL(address));
        ASSERT_TRUE(Workspace::openLocalPath(folder));
        ASSERT_TRUE(waitUntil([&] { return opener.addresses().size() == 2; }));
        ASSERT_TRUE(opener.runsEnded());
        // Each as one argument, as given; the two run side by side.
        QStringList given = opener.addresses();
        given.sort();
        EXPECT_EQ(given, QStringList({folderAddress.toString(QUrl::FullyEncoded),
                                      address.toString(QUrl::FullyEncoded)}));
        if (exitCode != 0) EXPECT_TRUE(waitUntil([&] { return reports.urls.size() == 2; }));
        QList<QUrl> reported = reports.urls;
        std::sort(reported.begin(), reported.end());
        QList<QUrl> both{address, folderAddress};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(reported, exitCode == 0 ? QList<QUrl>() : both);
    }

    // No opener on the machine, and the opening asked from another thread.
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    UnopenedReports reports;
    std::thread([&] { EXPECT_TRUE(Workspace::openURL(address)); }).join();
    EXPECT_TRUE(waitUntil([&] { return reports.urls == QList<QUrl>{address}; }));
    qputenv("PATH", path);
}

class FakeProc {
  public:
    FakeProc() : root(testing_support::testHome() + "/proc") { QDir().mkpath(root); }
    void add(qint64 pid, const QByteArray& name) {
        QDir().mkpath(QStringLiteral("%1/%2").arg(root).arg(pid));
        QFile comm(QStringLiteral("%1/%2/comm").arg(root).arg(pid));
        ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
        comm.write(name + "\n");
    }
    void remove(qint64 pid) { QDir(QStringLiteral("%1/%2").arg(root).arg(pid)).removeRecursively(); }
    QString root;
};

TEST(ProcessLaunchWatcher, ReportsOnlyProcessesThatAppearAfterTheFirstLook) {
    FakeProc proc;
    proc.add(100, "bash");
    proc.add(101, "Xorg");
    QDir().mkpath(proc.root + "/self");  // not a process entry
    QList<QPair<QString, qint64>> seen;
    ProcessLaunchWatcher watcher(proc.root);
    watcher.start(60000, [&](const QString& name, qint64 pid) { seen.append({name, pid}); });
    EXPECT_TRUE(seen.isEmpty());

    proc.add(200, "inkscape");
    proc.remove(101);
    watcher.poll();
    EXPECT_EQ(seen, (QList<QPair<QString, qint64>>{{"inkscape", 200}}));

    // A reused pid with another command is a launch; an unchanged one is not.
    proc.remove(200);
    proc.add(200, "gimp");
    watcher.poll();
    watcher.poll();
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.last(), (QPair<QString, qint64>{"gimp", 200}));

    watcher.stop();
    proc.add(300, "krita");
    watcher.poll();
    EXPECT_EQ(seen.size(), 2);
}

TEST(ProcessLaunchWatcher, ReadsTheRealProcessTable) {
    const auto processes = ProcessLaunchWatcher::runningProcesses();
    EXPECT_FALSE(processes.value(QCoreApplication::applicationPid()).isEmpty());
}

}  // namespace

#include "WorkspaceTest.moc"
