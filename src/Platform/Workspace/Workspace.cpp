/*
 * Lists the desktop's windows from the window system or from a source set in its place, and passes
 * addresses to Qt's URL handlers after checking them. On a refusal openAddress() also sends a
 * report, while openURL() and openLocalPath() just return false. The mutex guards the window
 * source alone.
 */
#include "Platform/Workspace/Workspace.h"

#include "Platform/Workspace/DesktopOpener.h"
#include "Platform/Workspace/X11WindowList.h"

#include <QDesktopServices>
#include <QFileInfo>

Workspace& Workspace::shared() {
    static Workspace workspace;
    return workspace;
}

QList<DesktopWindow> Workspace::windows() const {
    std::function<QList<DesktopWindow>()> source;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock and called outside it, so a slow source holds nobody up and may
        // itself use this class.
        source = m_source;
    }
    return source ? source() : X11WindowList::windowsFrontToBack();
}

QStringList Workspace::windowOwnerNames() const {
    QStringList names;
    for (const DesktopWindow& w : windows()) names << w.ownerName;
    return names;
}

void Workspace::setWindowOwnerSource(WindowOwnerSource source) {
    std::function<QList<DesktopWindow>()> windows;
    if (source) {
        windows = [source = std::move(source)] {
            QList<DesktopWindow> list;
            for (const QString& name : source()) list << DesktopWindow{name, {}, 0};
            return list;
        };
    }
    std::lock_guard lock(m_mutex);
    m_source = std::move(windows);
}

bool Workspace::isOpenableURL(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A host is required: "http:/path" has the right scheme but names no server.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool Workspace::openURL(const QUrl& url) {
    if (!isOpenableURL(url)) return false;
    return QDesktopServices::openUrl(url);
}

bool Workspace::openAddress(const QString& address) {
    const QUrl url(address.trimmed());
    if (!isOpenableURL(url)) {
        reportRefused(address);
        return false;
    }
    return QDesktopServices::openUrl(url);
}

void Workspace::reportRefused(const QString& address) {
    DesktopOpener::shared().reportRefused(address);
}

bool Workspace::openLocalPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    // Made absolute, since whatever opens the address may run in another working directory.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void Workspace::installDesktopOpener() {
    DesktopOpener::shared().install();
}
