#pragma once
// Qt's handler of the addresses the program opens (http, https, file), set
// when the application object is made: runs xdg-open with the address as its
// one argument, never through a shell, and learns from its exit whether
// anything opened it (3: no program for it, 4: the program failed). Qt's own
// opener starts xdg-open detached and never knows. Going through Qt's handler
// table keeps a handler set there later (QDesktopServices::setUrlHandler)
// first. When nothing opened an address, every opening tells the same report,
// whoever asked. Main thread only.

#include <QObject>
#include <QUrl>
#include <functional>

class QWindow;

class DesktopOpener : public QObject {
    Q_OBJECT
  public:
    static DesktopOpener& shared();
    // Makes this Qt's handler of the three schemes.
    void install();
    // What nothing opened, as the user is shown it: a path of this machine,
    // or an address as it came.
    struct Unopened {
        QString address;
        bool isLocalPath = false;
    };
    // Told when nothing opened an address, or the program refused it before
    // asking: what it was, and the program's window that had the focus when it
    // was asked (null when none, or gone since). The program's set-up installs
    // one that tells the user; an empty one restores the default, a line in
    // the log.
    using UnopenedReport = std::function<void(const Unopened& what, QWindow* askedFrom)>;
    void setUnopenedReport(UnopenedReport report);
    // Reports an address the program would not hand to the desktop (not a web
    // address), as given; from any thread.
    void reportRefused(const QString& address);

  public Q_SLOTS:
    void open(const QUrl& url);

  private:
    DesktopOpener() = default;
    void reportUnopened(const Unopened& what, QWindow* askedFrom) const;
    UnopenedReport m_unopened;
};
