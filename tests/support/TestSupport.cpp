#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

namespace testing_support {

bool waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired()) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QString fixture(const QString& relative) {
    return QStringLiteral(VELVO_FIXTURES_DIR) + "/" + relative;
}

QString testHome() {
    return qEnvironmentVariable("HOME");
}

QString grabToPng(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("VELVO_SCREENSHOT_DIR", QStringLiteral(VELVO_SCREENSHOT_DIR));
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    widget->grab().save(path);
    return path;
}

}  // namespace testing_support
