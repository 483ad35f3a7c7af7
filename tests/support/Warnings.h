#pragma once
// Records the messages a test raises, from any thread.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>
#include <utility>

// The messages printed while it lives, taken in the order they came: the
// warnings alone, or every message of any level.
template <bool WarningsOnly>
class MessageRecorder {
  public:
    MessageRecorder() { m_previous = qInstallMessageHandler(&MessageRecorder::record); }
    ~MessageRecorder() { qInstallMessageHandler(m_previous); }
    static QStringList take() {
        QMutexLocker lock(&mutex());
        return std::exchange(lines(), {});
    }

  private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (WarningsOnly && type != QtWarningMsg) return;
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

// The warnings raised (they reach the program's log at its default level).
using Warnings = MessageRecorder<true>;
// Every message of any level.
using Messages = MessageRecorder<false>;
