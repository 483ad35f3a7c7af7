#pragma once
// Records warnings for a test, from any thread.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>
#include <utility>

// The warnings raised while it lives (they reach the program's log at its
// default level), taken in the order they came.
class Warnings {
  public:
    Warnings() { m_previous = qInstallMessageHandler(&Warnings::record); }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    static QStringList take() {
        QMutexLocker lock(&mutex());
        return std::exchange(lines(), {});
    }

  private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg) return;
        QMutexLocker lock(&mutex());
        lines() << text;
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler m_previous = nullptr;
};
