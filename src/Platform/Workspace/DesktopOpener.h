#pragma once
// Qt's handler of the addresses the program opens (http, https, file), set
// when the application object is made: runs xdg-open with the address as its
// one argument, never through a shell, and learns from its exit whether
// anything opened it (3: no program for it, 4: the program failed). Qt's own
// opener starts xdg-open detached and never knows. Going through Qt's handler
// table keeps a handler set there later (QDesktopServices::setUrlHandler)
// first. Main thread only.

#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

class DesktopOpener : public QObject {
    Q_OBJECT
  public:
    static DesktopOpener& shared();
    // Makes this Qt's handler of the three schemes.
    void install();
    // What the next open() reports to when nothing opened its address: set by
    // the caller that asks Qt, taken by open().
    std::optional<std::function<void()>> next;

  public Q_SLOTS:
    void open(const QUrl& url);

  private:
    DesktopOpener() = default;
};
