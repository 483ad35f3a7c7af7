#pragma once
// An HTTP server on loopback for the client's tests: answers GET requests by
// path, each after its own delay, or holds them until released; a path with
// no route of its own may be a file of a folder it serves. One answer per
// connection.

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

class LoopbackHttpServer : public QObject {
  public:
    struct Route {
        QByteArray body;
        int delayMs = 0;  // negative: held until releaseHeld()
        int status = 200;
    };
    LoopbackHttpServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void route(const QString& path, Route r) { m_routes.insert(path, r); }
    // Paths without a route answer the file at that path under dir, if any.
    void serveFolder(const QString& dir) { m_folder = dir; }
    int hits(const QString& path) const { return int(m_hits.count(path)); }
    // Requests held now; releasing answers each that is still connected.
    int held() const { return int(m_held.size()); }
    void releaseHeld() {
        for (const auto& [socket, r] : std::exchange(m_held, {}))
            if (socket) answer(socket, r);
    }

  private:
    void serve(QTcpSocket* socket) {
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n")) return;
            const QString path = QString::fromLatin1(request->split(' ').value(1));
            request->clear();
            m_hits << path;
            const Route r = m_routes.contains(path) ? m_routes.value(path) : fromFolder(path);
            if (r.delayMs < 0) {
                m_held.emplace_back(socket, r);
                return;
            }
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(r.delayMs, socket, [guard, r] {
                if (guard) answer(guard, r);
            });
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    Route fromFolder(const QString& path) const {
        QFile file(m_folder + path);
        if (m_folder.isEmpty() || path.contains("..") || !file.open(QIODevice::ReadOnly))
            return Route{"missing", 0, 404};
        return Route{file.readAll()};
    }
    static void answer(QTcpSocket* socket, const Route& r) {
        if (socket->state() != QAbstractSocket::ConnectedState) return;
        socket->write("HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Error") +
                      "\r\nContent-Type: image/png\r\nCache-Control: max-age=3600\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QString m_folder;
    QStringList m_hits;
    std::vector<std::pair<QPointer<QTcpSocket>, Route>> m_held;
};

// The address of a file under the test's home as the service would send it:
// pictures load from the network only. Served for the rest of the process.
inline QString servedFromHome(const QString& path) {
    static LoopbackHttpServer* server = [] {
        auto* s = new LoopbackHttpServer;  // lives as long as the process
        s->serveFolder(testing_support::testHome());
        return s;
    }();
    return server->url(QLatin1Char('/') + QDir(testing_support::testHome()).relativeFilePath(path))
        .toString();
}
