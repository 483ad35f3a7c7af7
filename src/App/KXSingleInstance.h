#pragma once
// One running program per user: the first start listens on a local socket in
// the user's private runtime folder; a later start hands its command-line
// link (or an empty message: "come to the front") to it and exits. Both
// ends check the other's credentials: only processes of the same user talk. The messages are
// hand-over texts and are never logged.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

class KXSingleInstance : public QObject {
    Q_OBJECT
  public:
    // Longer messages are dropped.
    static constexpr int kMaxMessageBytes = 64 * 1024;

    // The socket of this user's program: a path in the runtime folder.
    static QString defaultName();

    // Hands message to the program listening on name; true when it took it.
    // timeoutMs bounds the connection; a program that took it is given longer to answer.
    static bool handOver(const QString& name, const QString& message, int timeoutMs = 3000);

    explicit KXSingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~KXSingleInstance() override;

    // Starts listening; a socket left by a program that is gone is replaced.
    // False when another program listens already (or the socket cannot be made).
    bool listen();
    void close();
    bool isListening() const;
    QString name() const { return m_name; }

    // Called on the main thread with each message received.
    void setMessageHandler(std::function<void(const QString&)> handler) { m_handler = std::move(handler); }

  private:
    void accept();
    void read(QLocalSocket* socket);
    static bool peerIsSameUser(QLocalSocket* socket);

    QString m_name;
    QPointer<QLocalServer> m_server;
    std::function<void(const QString&)> m_handler;
};
