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
        enum class End {
            Exited,      // ended by itself; exitCode holds its code
            TimedOut,    // still ran at the bound and was killed
            NotStarted,  // could not be started (startError says why)
            Signalled,   // ended by a signal it did not catch (a crash, or killed)
        };
        End end = End::NotStarted;
        int exitCode = -1;
        int signal = 0;   // when Signalled
        int boundMs = 0;  // the bound it ran under
        QString startError;
        QByteArray standardOutput;
        QByteArray standardError;

        bool exited() const { return end == End::Exited; }
        bool succeeded() const { return exited() && exitCode == 0; }
        // How it ended, to follow the program's name: "exited with code 3",
        // "was ended by signal 9 (Killed)", "did not end within 5000 ms", …;
        // with the end of its error output, as plain text, where it wrote one.
        QString description() const;
        // The last lines of its error output as plain text, at most about 400 characters.
        QString errorTail() const;
    };
    static Result run(const QString& program, const QStringList& arguments, const QByteArray& input,
                      int timeoutMs,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
};
