#pragma once
// The real program as a child process of a test: a private X server (Xvfb) and
// the velvo executable pointed at a stand-in service. The child inherits the
// test's private HOME and D-Bus session.

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testing_support {

// A private X server; display is empty when Xvfb is missing or did not start.
class Xvfb {
  public:
    explicit Xvfb(const QString& screen = "1024x768x24");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    QString display;

    // The whole screen as it shows now (null when it cannot be read).
    QImage grab() const;

  private:
    QProcess m_server;
};

class RunningVelvo {
  public:
    static QString executable();

    // serviceBaseUrl: the stand-in's address; extra is added to the test's environment.
    RunningVelvo(const QString& serviceBaseUrl, const QProcessEnvironment& extra = {});
    ~RunningVelvo();  // kills a program still running
    RunningVelvo(const RunningVelvo&) = delete;
    RunningVelvo& operator=(const RunningVelvo&) = delete;

    void start(const QStringList& arguments = {});
    // Waits for the line the program prints when its first window shows. The
    // bounds only guard against a hang: a start on a loaded machine can take
    // many seconds, and a program that ends in time never waits them out.
    bool waitForFirstWindow(int ms = 60000);
    bool waitForExit(int ms = 60000);
    // Everything the program printed on standard output so far.
    QByteArray readOutput();

    QProcess process;
    QByteArray output;
    // The executable start() runs: the build's program unless a test installed another.
    QString program = executable();
};

}  // namespace testing_support
