#pragma once
// The desktop around the program: which applications own the windows on
// screen, and opening addresses with the desktop's own handler.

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

    // From the window system (X11) when there is one; empty elsewhere.
    QStringList windowOwnerNames() const;
    // Replaces where the window owners come from (tests); an empty function
    // restores the window system.
    void setWindowOwnerSource(WindowOwnerSource source);

    // Opens an http or https address with the desktop's handler, never
    // through a shell; false for any other scheme (file: included: addresses
    // often come from the service) or when nothing opens it.
    static bool openURL(const QUrl& url);
    static bool isOpenableURL(const QUrl& url);
    // Opens a file or folder of this machine that exists; only for paths the
    // program chose itself.
    static bool openLocalPath(const QString& path);

  private:
    Workspace() = default;
    mutable std::mutex m_mutex;
    WindowOwnerSource m_source;
};
