#include "App/KXSingleInstance.h"

#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
constexpr int kReadTimeoutMs = 3000;
// A program that took the connection answers once its main thread reads the
// message; it may be busy for seconds (starting up, a loaded machine), and a
// second program started meanwhile would only fail to listen beside it.
constexpr int kAnswerTimeoutMs = 20000;
}  // namespace

QString KXSingleInstance::defaultName() {
    return KXPaths::runtimeDir() + QStringLiteral("/velvo.instance");
}

bool KXSingleInstance::handOver(const QString& name, const QString& message, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::ReadWrite);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The link is a credential: it goes only to a program of this user.
    if (!peerIsSameUser(&socket)) {
        KXLogWarn(QStringLiteral("single-instance socket held by another user: nothing handed over"));
        return false;
    }
    QByteArray bytes = message.toUtf8();
    if (bytes.size() > kMaxMessageBytes) bytes.clear();
    bytes.append('\n');
    socket.write(bytes);
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) return false;
    // The program answers "ok" once it took the message.
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerTimeoutMs)) answer += socket.readAll();
    return answer.startsWith("ok");
}

KXSingleInstance::KXSingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

KXSingleInstance::~KXSingleInstance() {
    close();
}

bool KXSingleInstance::listen() {
    if (isListening()) return true;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // A socket file without a listener is left over from a program that is gone.
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(500)) {
            delete server;
            return false;
        }
        QLocalServer::removeServer(m_name);
        if (!server->listen(m_name)) {
            KXLogWarn(QStringLiteral("single-instance socket unavailable: %1").arg(server->errorString()));
            delete server;
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, &KXSingleInstance::accept);
    m_server = server;
    return true;
}

void KXSingleInstance::close() {
    if (m_server) {
        m_server->close();
        delete m_server;
    }
}

bool KXSingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

bool KXSingleInstance::peerIsSameUser(QLocalSocket* socket) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

void KXSingleInstance::accept() {
    while (QLocalSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            KXLogWarn(QStringLiteral("single-instance connection from another user refused"));
            socket->abort();
            continue;
        }
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void KXSingleInstance::read(QLocalSocket* socket) {
    if (socket->bytesAvailable() > kMaxMessageBytes + 1) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine()) return;
    QByteArray line = socket->readLine();
    if (line.endsWith('\n')) line.chop(1);
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    if (m_handler) m_handler(QString::fromUtf8(line));
}
