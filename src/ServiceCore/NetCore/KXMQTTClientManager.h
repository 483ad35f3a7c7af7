#pragma once
// One session with an MQTT broker over libmosquitto. The network runs on
// libmosquitto's own thread; completions, messages and state changes are handed
// to the main thread in the order they happened, and none arrives after the
// manager is gone. The public calls are safe from any thread.
// After a lost connection the session keeps trying again on its own (1 s,
// doubling up to a minute) until it is told to disconnect.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct mosquitto;
struct mosquitto_message;

class KXMQTTClientManagerDelegate {
  public:
    virtual ~KXMQTTClientManagerDelegate() = default;
    virtual void handleMessage(const QByteArray& data, const QString& topic, bool retained) {
        Q_UNUSED(data);
        Q_UNUSED(topic);
        Q_UNUSED(retained);
    }
};

struct KXMQTTConnectParameters {
    QString host;
    int port = 8883;
    bool tls = true;
    QString caFile;  // with TLS: the CA to trust; empty trusts the system's CAs
    int keepAlive = 60;
    bool clean = false;
    bool auth = false;
    QString user;
    QString pass;
    QString willTopic;  // empty: no last will
    QByteArray willMessage;
    int willQos = 0;
    bool willRetain = false;
    QString clientId;
    int protocolLevel = 4;  // 3: MQTT 3.1, 4: 3.1.1, 5: 5.0
};

class KXMQTTClientManager {
  public:
    // Values 1 to 5 are the normal course of a session; Error follows a refused
    // or lost connection.
    enum State { Starting = 1, Connecting = 2, Connected = 3, Closing = 4, Closed = 5, Error = 6 };
    // Called once per operation; the error text is empty on success.
    using Completion = std::function<void(const QString& error)>;
    using StateObserver = std::function<void(int state)>;

    KXMQTTClientManager();
    ~KXMQTTClientManager();
    KXMQTTClientManager(const KXMQTTClientManager&) = delete;
    KXMQTTClientManager& operator=(const KXMQTTClientManager&) = delete;

    // Not owned; must outlive the manager.
    void setDelegate(KXMQTTClientManagerDelegate* delegate);
    KXMQTTClientManagerDelegate* delegate() const;
    // Topic to quality of service; subscribed on every connection.
    void setSubscriptions(const QMap<QString, int>& subscriptions);
    QMap<QString, int> subscriptions() const;

    void connectTo(const KXMQTTConnectParameters& parameters, Completion completion);
    // Connects again with the parameters of the last connectTo.
    void connectToLast(Completion completion);
    void disconnect(Completion completion);
    // Queues the bytes for the broker; false when the library refuses them.
    bool sendData(const QByteArray& data, const QString& topic, int qos, bool retain);

    int state() const { return m_state.load(); }
    // fn sees the current state, then every change.
    void observeState(StateObserver fn);

  private:
    struct Link;
    static void onConnect(mosquitto* mosq, void* obj, int rc);
    static void onDisconnect(mosquitto* mosq, void* obj, int rc);
    static void onMessage(mosquitto* mosq, void* obj, const mosquitto_message* message);
    static void onLog(mosquitto* mosq, void* obj, int level, const char* text);

    void start(const KXMQTTConnectParameters& p, Completion completion);  // m_apiMutex held
    void stopLoop();                                                      // m_apiMutex held
    void setState(State state);                                           // m_mutex held
    void finish(Completion& slot, const QString& error);                  // m_mutex held
    void deliver(std::function<void(KXMQTTClientManager&)> fn);

    std::shared_ptr<Link> m_link;
    QMutex m_apiMutex;  // serialises use of m_mosq by callers; never taken on the network thread
    mosquitto* m_mosq = nullptr;
    bool m_loopRunning = false;
    bool m_hasLast = false;
    KXMQTTConnectParameters m_last;

    mutable QMutex m_mutex;  // what the network thread shares with callers
    std::atomic<int> m_state{Starting};
    std::atomic<KXMQTTClientManagerDelegate*> m_delegate{nullptr};
    QMap<QString, int> m_subscriptions;
    std::vector<StateObserver> m_observers;
    Completion m_pendingConnect;
    Completion m_pendingDisconnect;
    bool m_closing = false;
};
