/*
 * Runs one child from start to end on the calling thread: start it, feed its input, wait, collect
 * its output, and sort its end into one of four outcomes. The Result then puts that outcome into
 * words for messages. Each run has its own QProcess, so runs share no state.
 */
#include "Platform/ScriptRunner/BoundedProcess.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <cstring>

BoundedProcess::Result BoundedProcess::run(const QString& program, const QStringList& arguments,
                                           const QByteArray& input, int timeoutMs,
                                           const QProcessEnvironment& environment) {
    Result result;
    result.boundMs = timeoutMs;
    // One deadline serves both waits: of 5000 ms, a start that took 200 leaves 4800 for the run.
    const QDeadlineTimer deadline(timeoutMs);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(int(deadline.remainingTime()))) {
        if (process.error() == QProcess::FailedToStart) {
            // end keeps its initial NotStarted here.
            result.startError = process.errorString();
            return result;
        }
        result.end = Result::End::TimedOut;
        process.kill();
        // Gives the killed child up to a second to be collected, so a call can last that much
        // longer than its bound.
        process.waitForFinished(1000);
        return result;
    }
    process.write(input);
    // A child that reads its input to the end would otherwise wait for more until the bound.
    process.closeWriteChannel();
    if (!process.waitForFinished(int(deadline.remainingTime()))) {
        result.end = Result::End::TimedOut;
        process.kill();
        process.waitForFinished(1000);
    } else if (process.exitStatus() == QProcess::CrashExit) {
        // On this system the toolkit keeps a signalled child's signal as its exit code.
        result.end = Result::End::Signalled;
        result.signal = process.exitCode();
    } else {
        result.end = Result::End::Exited;
        result.exitCode = process.exitCode();
    }
    // Read after a timeout too, so what the child wrote before it was killed is kept.
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

QString BoundedProcess::Result::errorTail() const {
    constexpr int kMax = 400;
    // A UTF-8 character has at most four bytes, so the last 1600 bytes are enough for 400
    // characters. A character cut at the front of those bytes falls outside the final 400.
    QString text = QString::fromUtf8(standardError.right(kMax * 4)).right(kMax);
    // Plain text: control characters (terminal escapes among them) become spaces.
    for (QChar& c : text)
        if (c != QLatin1Char('\n') &&
            (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format))
            c = QLatin1Char(' ');
    return text.trimmed();
}

QString BoundedProcess::Result::description() const {
    QString how;
    switch (end) {
        case End::Exited:
            how = QStringLiteral("exited with code %1").arg(exitCode);
            break;
        case End::TimedOut:
            how = QStringLiteral("did not end within %1 ms").arg(boundMs);
            break;
        case End::NotStarted:
            how = QStringLiteral("could not be started (%1)").arg(startError);
            break;
        case End::Signalled:
            how = QStringLiteral("was ended by signal %1 (%2)")
                      .arg(signal)
                      .arg(QString::fromLocal8Bit(::strsignal(signal)));
            break;
    }
    const QString tail = errorTail();
    return tail.isEmpty() ? how : how + QStringLiteral("; its error output ends: ") + tail;
}
