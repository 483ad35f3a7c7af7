#pragma once
// Runs a program with an argument list (never through a shell) and waits for
// it within a bound; a program still running then is killed. Blocks its
// caller, so it is called off the main thread.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class BoundedProcess {
  public:
    struct Result {
        bool finished = false;  // ended by itself within the bound
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
    };
    static Result run(const QString& program, const QStringList& arguments, const QByteArray& input,
                      int timeoutMs,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
};
