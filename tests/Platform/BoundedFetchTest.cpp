// The bounded client's queue per host: a few transfers at once, the rest
// waiting for a place, against a loopback server that holds some answers.

#include "Platform/Fetch/BoundedFetch.h"

#include "support/TestSupport.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>


namespace {

// Answers "/now" at once; holds every other request until released.
class HoldingServer : public QObject {
  public:
    HoldingServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int held() const { return int(m_held.size()); }
    void releaseAll() {
        for (const QPointer<QTcpSocket>& socket : std::exchange(m_held, {}))
            if (socket) answer(socket);
    }

  private:
    void serve(QTcpSocket* socket) {
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n")) return;
            if (request->split(' ').value(1) == "/now")
                answer(socket);
            else
                m_held.push_back(socket);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    static void answer(QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::vector<QPointer<QTcpSocket>> m_held;
};

}  // namespace

// Transfers stopped while they waited for a place, beside transfers stopped
// while they ran (the places those free go to the next waiting): the host
// keeps its places, and a later request is answered. A stopped waiting
// transfer taken for a freed place used to start and never end, keeping that
// place for good; six such and nothing reached the host again.
TEST(BoundedFetchQueue, TransfersStoppedWhileTheyWaitTakeNoPlace) {
    HoldingServer server;
    int answered = 0;
    for (int round = 0; round < 4; ++round) {
        std::vector<std::shared_ptr<BoundedFetch>> running, waiting;
        for (int i = 0; i < 6; ++i) {
            BoundedFetch::Request request;
            request.url = server.url(QStringLiteral("/held"));
            request.maxBytes = 1024;
            running.push_back(BoundedFetch::start(std::move(request), [&](const BoundedFetch::Answer&) {}));
        }
        ASSERT_TRUE(waitUntil([&] { return server.held() == 6; })) << "round " << round << ": six transfers reach the host";
        for (int i = 0; i < 6; ++i) {
            BoundedFetch::Request request;
            request.url = server.url(QStringLiteral("/held"));
            request.maxBytes = 1024;
            waiting.push_back(BoundedFetch::start(std::move(request), [&](const BoundedFetch::Answer&) {}));
        }
        // In one go: the waiting ones first, then the running ones.
        for (const auto& fetch : waiting) fetch->abort();
        for (const auto& fetch : running) fetch->abort();
        testing_support::spin(100);
        server.releaseAll();
    }
    BoundedFetch::Request request;
    request.url = server.url(QStringLiteral("/now"));
    request.maxBytes = 1024;
    BoundedFetch::Answer last;
    auto fetch = BoundedFetch::start(std::move(request), [&](const BoundedFetch::Answer& answer) {
        last = answer;
        ++answered;
    });
    ASSERT_TRUE(waitUntil([&] { return answered == 1; }, 10000)) << "the host has no place left";
    EXPECT_EQ(last.error, QNetworkReply::NoError);
    EXPECT_EQ(last.body, "ok");
}
