/*
 * Sets a font in a running LibreOffice from outside, through child processes. setFont() finds the
 * office's launcher and profile from its process id, has the launcher ask that office to listen on
 * a freshly named pipe, waits for the socket, and runs a Python script that gets the request as
 * JSON on its input and answers in JSON. Once the launcher has accepted, the pipe is closed again
 * whatever the script did. Each step has its own time bound, taken from settings that threads
 * share under a mutex.
 */
#include "Platform/ScriptRunner/LibreOfficeDriver.h"

#include "Platform/ScriptRunner/BoundedProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards currentBounds. bounds() hands out a copy, so a later setBounds() does not change one
// already taken.
QMutex boundsMutex;
LibreOfficeDriver::Bounds currentBounds;

// Debian's interpreter, which python3-uno serves; never one found on PATH.
const QString kPython = QStringLiteral("/usr/bin/python3");

ScriptResult officeFailure(const QString& message) {
    return ScriptResult::failure(QStringLiteral("LibreOffice: ") + message);
}

// The running office as its launcher needs it to reach that same office.
struct Office {
    QString launcher;                 // soffice beside the running soffice.bin
    QStringList profileArguments;     // the office's own -env:UserInstallation=…
    QProcessEnvironment environment;  // ours, with the office's HOME and XDG_CONFIG_HOME
};

bool ownedByUs(const QString& path) {
    struct stat st {};
    // A /proc folder belongs to the user its process runs as; a process that has ended makes
    // stat() fail and counts as not ours.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::getuid();
}

QList<QByteArray> nulSeparated(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> parts = file.readAll().split('\0');
    // These files end in a NUL, so "a\0b\0" splits into a, b and an empty part. Only that last one
    // goes; empty arguments in the middle stay.
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    return parts;
}

std::optional<Office> officeOf(qint64 pid, QString* why) {
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    if (pid <= 0 || !ownedByUs(proc)) {
        *why = QStringLiteral("the office in front is not a process of this user");
        return std::nullopt;
    }
    // When the program file was replaced while running, the link's target ends in " (deleted)", so
    // the name check below refuses it.
    const QFileInfo binary(QFile::symLinkTarget(proc + QStringLiteral("/exe")));
    const QFileInfo launcher(binary.dir().filePath(QStringLiteral("soffice")));
    if (binary.fileName() != QLatin1String("soffice.bin") || !launcher.isExecutable()) {
        *why = QStringLiteral("the office's launcher was not found beside %1").arg(binary.filePath());
        return std::nullopt;
    }
    Office office;
    office.launcher = launcher.filePath();
    // The profile argument is passed on word for word. Without it the launcher would look to the
    // default profile and could reach or start a different office. If several are given, the last
    // one counts.
    for (const QByteArray& argument : nulSeparated(proc + QStringLiteral("/cmdline"))) {
        for (const char* prefix : {"-env:UserInstallation=", "--env:UserInstallation="})
            if (argument.startsWith(prefix)) office.profileArguments = {QString::fromLocal8Bit(argument)};
    }
    // HOME and XDG_CONFIG_HOME decide where the default profile lies, so the office's values
    // replace ours; the rest of its environment is left aside.
    office.environment = QProcessEnvironment::systemEnvironment();
    for (const QByteArray& entry : nulSeparated(proc + QStringLiteral("/environ"))) {
        const int eq = entry.indexOf('=');
        const QByteArray name = entry.left(eq);
        // eq is -1 for an entry without "=" and 0 for one without a name; both are skipped.
        if (eq > 0 && (name == "HOME" || name == "XDG_CONFIG_HOME"))
            office.environment.insert(QString::fromLocal8Bit(name),
                                      QString::fromLocal8Bit(entry.mid(eq + 1)));
    }
    return office;
}

QString newPipeName() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString name = QStringLiteral("velvo-");
    // Each word is padded to eight hex digits (1f becomes 0000001f), so the name always ends in 32
    // digits. With 128 random bits, two requests do not meet on one pipe.
    for (quint32 w : words) name += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return name;
}

// The acceptor's socket, once the office has opened it: a socket of this user
// that nobody else may write. Empty when it never came or is not that.
QString waitForPipe(const QString& name, int timeoutMs, QString* why) {
    // The name the office's pipe library gives the socket file: user 1000 and pipe velvo-ab make
    // OSL_PIPE_1000_velvo-ab.
    const QString leaf = QStringLiteral("OSL_PIPE_%1_%2").arg(::getuid()).arg(name);
    QElapsedTimer timer;
    timer.start();
    // The folders are looked at once even when the bound is 0.
    do {
        for (const char* dir : {"/tmp", "/var/tmp"}) {
            const QString path = QString::fromLatin1(dir) + QLatin1Char('/') + leaf;
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
            // A wrong type, owner or mode ends the wait at once, as more time would not change
            // what holds the name.
            if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
                *why = QStringLiteral("the acceptor's socket %1 may be written by others").arg(path);
                return {};
            }
            return path;
        }
        QThread::msleep(20);
    } while (timer.elapsed() < timeoutMs);
    *why = QStringLiteral("the office did not open its acceptor within %1 ms").arg(timeoutMs);
    return {};
}

// A step's child that did not end well, named with how it ended. One still
// running at its bound is the office not answering: that is what it waited for.
QString howItEnded(const QString& child, const BoundedProcess::Result& ran) {
    if (ran.end != BoundedProcess::Result::End::TimedOut) return child + QLatin1Char(' ') + ran.description();
    const QString answer = QStringLiteral("the office did not answer within %1 ms").arg(ran.boundMs);
    const QString tail = ran.errorTail();
    // Both values go in with one arg() call, so a "%1" inside the error output is not taken for a
    // placeholder.
    return tail.isEmpty() ? answer : answer + QStringLiteral("; %1's error output ends: %2").arg(child, tail);
}

}  // namespace

LibreOfficeDriver::Bounds LibreOfficeDriver::bounds() {
    QMutexLocker lock(&boundsMutex);
    return currentBounds;
}

void LibreOfficeDriver::setBounds(const Bounds& bounds) {
    QMutexLocker lock(&boundsMutex);
    currentBounds = bounds;
}

double LibreOfficeDriver::unoWeight(int css) {
    // com.sun.star.awt.FontWeight has no step for 500: a medium face is normal.
    if (css <= 150) return 50;   // THIN
    if (css <= 250) return 60;   // ULTRALIGHT
    if (css <= 350) return 75;   // LIGHT
    // The limits lie half-way between the CSS hundreds, so values in between go to the nearer
    // step: 540 gives 100, 560 gives 110.
    if (css <= 550) return 100;  // NORMAL
    if (css <= 650) return 110;  // SEMIBOLD
    if (css <= 750) return 150;  // BOLD
    if (css <= 850) return 175;  // ULTRABOLD
    return 200;                  // BLACK
}

QByteArray LibreOfficeDriver::requestJson(const AppFontRequest& request, const QString& pipeName) {
    QJsonObject object;
    object.insert(QStringLiteral("pipe"), pipeName);
    object.insert(QStringLiteral("family"), request.family);
    object.insert(QStringLiteral("weight"), unoWeight(request.weight));
    object.insert(QStringLiteral("posture"), request.italic ? 2 : 0);  // ITALIC : NONE
    // Half the script's whole bound, in seconds: 8000 ms gives 4.0. The other half remains for the
    // rest of its run.
    object.insert(QStringLiteral("connectSeconds"), bounds().scriptMs / 2000.0);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ScriptResult LibreOfficeDriver::setFont(const AppFontRequest& request) {
    // Checked first, so that no pipe is opened in an office when the script could not run anyway.
    if (!QFileInfo(kPython).isExecutable())
        return officeFailure(QStringLiteral("%1 is not installed").arg(kPython));
    QString why;
    const std::optional<Office> office = officeOf(request.pid, &why);
    if (!office) return officeFailure(why);
    const Bounds b = bounds();
    const QString pipe = newPipeName();
    // --accept and --unaccept must carry the same text, as the office finds the acceptor to close
    // by it.
    const QString connection = QStringLiteral("pipe,name=%1;urp;").arg(pipe);

    // The launcher hands the request to the running office of that profile and returns.
    const BoundedProcess::Result accepted = BoundedProcess::run(
        office->launcher, office->profileArguments + QStringList{QStringLiteral("--accept=") + connection},
        {}, b.acceptMs, office->environment);
    if (!accepted.succeeded()) return officeFailure(howItEnded(QStringLiteral("its launcher"), accepted));

    ScriptResult result;
    // The launcher's return does not mean that the socket is there yet, so this wait gets a full
    // acceptMs of its own.
    if (waitForPipe(pipe, b.acceptMs, &why).isEmpty()) {
        result = officeFailure(why);
    } else {
        // -I keeps Python from reading its environment variables and the user's own packages. With
        // the script in -c, standard input is free for the request, and the family never becomes
        // part of the code.
        const BoundedProcess::Result ran = BoundedProcess::run(
            kPython, {QStringLiteral("-I"), QStringLiteral("-c"), QString::fromUtf8(scriptText())},
            requestJson(request, pipe), b.scriptMs);
        // Output that is not a JSON object gives an empty one, which lacks "ok" and so counts as a
        // failure below.
        const QJsonObject answer = QJsonDocument::fromJson(ran.standardOutput.trimmed()).object();
        // A script that was killed or crashed has failed, even if it printed an answer before.
        if (!ran.exited()) {
            result = officeFailure(howItEnded(QStringLiteral("its UNO script"), ran));
        } else if (answer.value(QStringLiteral("ok")).toBool()) {
            result.ok = true;
            result.output = QString::fromUtf8(ran.standardOutput.trimmed());
            // An answer without "known" counts as not known, so the font is reported as shown
            // after a restart.
            result.shownAfterRestart = !answer.value(QStringLiteral("known")).toBool();
        } else {
            // The script's own error says more than its exit code, which is used only when no
            // error text came.
            const QString error = answer.value(QStringLiteral("error")).toString();
            result =
                officeFailure(!error.isEmpty() ? error : howItEnded(QStringLiteral("its UNO script"), ran));
        }
    }
    // Reached after success, a script failure and a missing socket alike; otherwise the office
    // would go on listening on this pipe. How this run ends does not alter the result.
    BoundedProcess::run(office->launcher,
                        office->profileArguments + QStringList{QStringLiteral("--unaccept=") + connection},
                        {}, b.unacceptMs, office->environment);
    return result;
}
