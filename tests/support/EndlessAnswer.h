#pragma once
// Answers without end for the tests of the size bounds, and the process's
// memory while they stream.

#include "standin/StandinServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <limits>
#include <memory>

namespace testing_support {

// What the kernel may hold of a loopback answer the client has not read yet:
// the largest receive buffer beside the largest send buffer.
inline qint64 loopbackBuffers() {
    qint64 total = 0;
    for (const char* name : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
        QFile file(QString::fromLatin1(name));
        const QList<QByteArray> sizes =
            file.open(QIODevice::ReadOnly) ? file.readAll().simplified().split(' ') : QList<QByteArray>();
        total += sizes.size() == 3 ? sizes[2].toLongLong() : qint64(64) << 20;
    }
    return total;
}

// A body without end, chunked. Plain, it is made up to limit and then the
// connection is held open, sending nothing, until released: a client that
// reads on never ends, and how far the server got (offered) shows whether the
// client stopped in time. Compressed (gzip), what the connection holds stands
// for far more than its size, so it is made on for as long as the client
// reads, unless held is asked for: then it too is held at limit, and only a
// client that counts the decoded body ends. offered counts bytes before any
// compression.
struct EndlessAnswer {
    std::shared_ptr<std::atomic<qint64>> offered = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    StandinStream stream;

    EndlessAnswer(qint64 limit, bool gzip, bool held = false) {
        // A megabyte made once and sent again and again: the server writes
        // as fast as the connection takes it.
        static const QByteArray block = [] {
            QByteArray rows;
            while (rows.size() < (1 << 20)) rows += ",{\"fontid\":1,\"fontname\":\"0123456789abcdef\"}";
            return rows;
        }();
        stream.chunked = true;
        stream.gzip = gzip;
        if (gzip && !held) limit = std::numeric_limits<qint64>::max();
        stream.next = [offered = offered, released = released, limit](qint64 offset) {
            offered->store(offset);
            if (offset == 0) return QByteArray("{\"errcode\":0,\"quorvel_data\":{\"rows\":[{}");
            if (offset < limit) return block;
            for (int waited = 0; !*released && waited < 180'000; waited += 10) QThread::msleep(10);
            return QByteArray();
        };
    }
    void release() const { *released = true; }
};

// The resident memory now, and its peak since resetPeakMemory() (bytes; -1 when unknown).
inline qint64 memoryStatus(const QByteArray& field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ')[0].toLongLong() * 1024;
    return -1;
}
inline qint64 residentMemory() {
    return memoryStatus("VmRSS");
}
inline qint64 peakMemory() {
    return memoryStatus("VmHWM");
}
inline void resetPeakMemory() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
}

// Keeps the calling thread (the main thread: no event is handled) busy for ms.
inline void blockFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QThread::msleep(20);
}

}  // namespace testing_support
