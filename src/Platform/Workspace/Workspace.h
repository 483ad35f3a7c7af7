#pragma once
// The desktop around the program: which applications own the windows on
// screen, and opening addresses with the desktop's own handler.

#include "Platform/Workspace/DesktopWindow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <mutex>

class Workspace {
  public:
    // Owner names of the windows on screen, nearest the front first.
    using WindowOwnerSource = std::function<QStringList()>;

    static Workspace& shared();

    // The windows on screen, nearest the front first: from the window system
    // (X11) when there is one; empty elsewhere.
    QList<DesktopWindow> windows() const;
    QStringList windowOwnerNames() const;
    // Replaces where the window owners come from (tests): windows known by
    // their owner names alone. An empty function restores the window system.
    void setWindowOwnerSource(WindowOwnerSource source);

    // Opens an http or https address with the desktop's handler (xdg-open,
    // given the address as an argument, never through a shell); false for any
    // other scheme (file: included: addresses often come from the service) or
    // when the opener cannot be asked. Whether anything opened it is known
    // only later: when nothing did, the desktop opener's report tells the user.
    static bool openURL(const QUrl& url);
    static bool isOpenableURL(const QUrl& url);
    // Opens an address given as text as openURL does; one it refuses (not
    // http or https, no host, empty) is reported as the desktop opener reports
    // one that nothing opened, with the text as it came.
    static bool openAddress(const QString& address);
    // That report, for a caller that refused an address itself.
    static void reportRefused(const QString& address);
    // Opens a file or folder of this machine that exists, as openURL does;
    // only for paths the program chose itself.
    static bool openLocalPath(const QString& path);
    // Makes the desktop opener Qt's handler of http, https and file addresses
    // again (it is from the making of the application object on), after a
    // handler set with QDesktopServices::setUrlHandler took its place. Main
    // thread only.
    static void installDesktopOpener();

  private:
    Workspace() = default;
    mutable std::mutex m_mutex;
    std::function<QList<DesktopWindow>()> m_source;
};
