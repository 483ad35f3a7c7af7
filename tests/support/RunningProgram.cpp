#include "support/RunningProgram.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace testing_support {

Xvfb::Xvfb(const QString& screen) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
    m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    QByteArray number;
    waitUntil(
        [&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        10000);
    if (number.trimmed().isEmpty()) return;
    display = ":" + QString::fromLatin1(number.trimmed());
}

Xvfb::~Xvfb() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished(3000);
    }
}

QString RunningVelvo::executable() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../velvo");
}

RunningVelvo::RunningVelvo(const QString& serviceBaseUrl, const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELVO_SERVICE_BASE_URL", serviceBaseUrl);
    env.insert("VELVO_ANNOUNCE_FIRST_WINDOW", "1");
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

RunningVelvo::~RunningVelvo() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
}

void RunningVelvo::start(const QStringList& arguments) {
    process.start(executable(), arguments);
}

QByteArray RunningVelvo::readOutput() {
    output += process.readAllStandardOutput();
    return output;
}

bool RunningVelvo::waitForFirstWindow(int ms) {
    return waitUntil(
               [this] {
                   readOutput();
                   return output.contains("velvo: first window shown") || process.state() == QProcess::NotRunning;
               },
               ms) &&
           output.contains("velvo: first window shown");
}

bool RunningVelvo::waitForExit(int ms) {
    return waitUntil([this] { return process.state() == QProcess::NotRunning; }, ms);
}

}  // namespace testing_support
