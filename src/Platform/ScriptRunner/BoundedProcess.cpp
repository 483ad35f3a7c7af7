#include "Platform/ScriptRunner/BoundedProcess.h"

#include <QProcess>

BoundedProcess::Result BoundedProcess::run(const QString& program, const QStringList& arguments,
                                           const QByteArray& input, int timeoutMs,
                                           const QProcessEnvironment& environment) {
    Result result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) return result;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}
