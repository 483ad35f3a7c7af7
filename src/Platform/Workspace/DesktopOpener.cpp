#include "Platform/Workspace/DesktopOpener.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QWindow>
#include <memory>

namespace {

void installAtStart() {
    DesktopOpener::shared().install();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installAtStart)

DesktopOpener& DesktopOpener::shared() {
    // Never destroyed: an opening still running when the program ends is left
    // to the desktop, not killed with its QProcess.
    static DesktopOpener* opener = new DesktopOpener;
    return *opener;
}

void DesktopOpener::install() {
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

void DesktopOpener::setUnopenedReport(UnopenedReport report) {
    m_unopened = std::move(report);
}

void DesktopOpener::reportUnopened(const Unopened& what, QWindow* askedFrom) const {
    if (m_unopened) return m_unopened(what, askedFrom);
    // The address may sign the user in on the website: it is never logged.
    qWarning("velvo: an address was not opened");
}

void DesktopOpener::reportRefused(const QString& address) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, address] { reportRefused(address); }, Qt::QueuedConnection);
        return;
    }
    reportUnopened({address, false}, QGuiApplication::focusWindow());
}

void DesktopOpener::open(const QUrl& url) {
    // Asked from another thread: the process and its report live on the main one.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, url] { open(url); }, Qt::QueuedConnection);
        return;
    }
    // The window the user asked from, where the report belongs.
    const QPointer<QWindow> askedFrom = QGuiApplication::focusWindow();
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    // A file as its file: address, as Qt's own opener hands it over.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // What it starts shares the program's output, as a program started by hand does.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto reported = std::make_shared<bool>(false);
    auto report = [this, process, url, askedFrom, reported](bool opened) {
        if (*reported) return;
        *reported = true;
        process->deleteLater();
        if (!opened)
            reportUnopened({url.isLocalFile() ? url.toLocalFile() : url.toString(), url.isLocalFile()},
                           askedFrom);
    };
    connect(process, &QProcess::finished, process, [report](int code, QProcess::ExitStatus status) {
        report(status == QProcess::NormalExit && code == 0);
    });
    // Reported once Qt's call of this handler has returned (it holds Qt's lock).
    connect(
        process, &QProcess::errorOccurred, process,
        [report](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) report(false);
        },
        Qt::QueuedConnection);
    process->start();
}
