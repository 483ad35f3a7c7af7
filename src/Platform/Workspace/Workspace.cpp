#include "Platform/Workspace/Workspace.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Workspace/DesktopOpener.h"
#include "Platform/Workspace/X11WindowList.h"

#include <QDesktopServices>
#include <QFileInfo>

Workspace& Workspace::shared() {
    static Workspace workspace;
    return workspace;
}

QStringList Workspace::windowOwnerNames() const {
    WindowOwnerSource source;
    {
        std::lock_guard lock(m_mutex);
        source = m_source;
    }
    return source ? source() : X11WindowList::ownerNamesFrontToBack();
}

void Workspace::setWindowOwnerSource(WindowOwnerSource source) {
    std::lock_guard lock(m_mutex);
    m_source = std::move(source);
}

bool Workspace::isOpenableURL(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool Workspace::openURL(const QUrl& url, Unopened unopened) {
    if (!isOpenableURL(url)) return false;
    return open(url, std::move(unopened));
}

bool Workspace::openLocalPath(const QString& path, Unopened unopened) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    return open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), std::move(unopened));
}

void Workspace::installDesktopOpener() {
    DesktopOpener::shared().install();
}

bool Workspace::open(const QUrl& url, Unopened unopened) {
    // From another thread the opener runs on the main one, and nothing is reported.
    if (!Dispatch::isMainThread()) return QDesktopServices::openUrl(url);
    DesktopOpener& opener = DesktopOpener::shared();
    opener.next = std::move(unopened);
    const bool asked = QDesktopServices::openUrl(url);
    opener.next.reset();
    return asked;
}
