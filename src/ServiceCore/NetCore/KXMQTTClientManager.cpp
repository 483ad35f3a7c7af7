/*
 * Runs an MQTT session across three parties: callers, libmosquitto's network thread and the main
 * thread. Calls that use the mosquitto handle hold m_apiMutex and take m_mutex only briefly inside
 * it; the callbacks take at most m_mutex, so stopLoop can wait for the network thread without a
 * deadlock. State changes and messages pass through deliver, which drops them once the manager is
 * gone. A completion waits in a pending slot until a callback, a newer request or the destructor
 * finishes it, whichever comes first.
 */
#include "ServiceCore/NetCore/KXMQTTClientManager.h"

#include "Platform/Dispatch/Dispatch.h"

#include <mosquitto.h>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <mutex>

// Lets queued deliveries find out whether their manager still exists. Recursive:
// a delegate may destroy the manager from inside a delivery.
struct KXMQTTClientManager::Link {
    QRecursiveMutex mutex;
    KXMQTTClientManager* owner = nullptr;
};

namespace {

QString errorText(int rc) {
    return QString::fromUtf8(mosquitto_strerror(rc));
}

void runCompletion(KXMQTTClientManager::Completion completion, const QString& error) {
    Dispatch::onMain([completion = std::move(completion), error] { completion(error); });
}

}  // namespace

KXMQTTClientManager::KXMQTTClientManager() : m_link(std::make_shared<Link>()) {
    // The library's global set-up must come before mosquitto_new, and managers built on several
    // threads share this single call.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
    m_link->owner = this;
}

KXMQTTClientManager::~KXMQTTClientManager() {
    {
        // Waits for a delivery running on another thread to end; deliveries still queued then find
        // no owner and do nothing.
        QMutexLocker lock(&m_link->mutex);
        m_link->owner = nullptr;
    }
    QMutexLocker api(&m_apiMutex);
    stopLoop();
    {
        // With the network thread joined, no callback can fill or empty the slots any more. A
        // connect still waiting fails, while a disconnect still waiting has got what it asked for
        // and succeeds.
        QMutexLocker lock(&m_mutex);
        finish(m_pendingConnect, QStringLiteral("the session was closed"));
        finish(m_pendingDisconnect, {});
    }
    if (m_mosq) mosquitto_destroy(m_mosq);
}

void KXMQTTClientManager::setDelegate(KXMQTTClientManagerDelegate* delegate) {
    m_delegate = delegate;
}

KXMQTTClientManagerDelegate* KXMQTTClientManager::delegate() const {
    return m_delegate;
}

// Only stores the map: onConnect reads it, so a change made during a live connection takes effect
// at the next one.
void KXMQTTClientManager::setSubscriptions(const QMap<QString, int>& subscriptions) {
    QMutexLocker lock(&m_mutex);
    m_subscriptions = subscriptions;
}

QMap<QString, int> KXMQTTClientManager::subscriptions() const {
    QMutexLocker lock(&m_mutex);
    return m_subscriptions;
}

void KXMQTTClientManager::connectTo(const KXMQTTConnectParameters& parameters, Completion completion) {
    QMutexLocker api(&m_apiMutex);
    // Kept before the attempt, so connectToLast can repeat one that failed.
    m_last = parameters;
    m_hasLast = true;
    start(parameters, std::move(completion));
}

void KXMQTTClientManager::connectToLast(Completion completion) {
    QMutexLocker api(&m_apiMutex);
    if (!m_hasLast) {
        runCompletion(std::move(completion), QStringLiteral("no earlier connection to repeat"));
        return;
    }
    start(m_last, std::move(completion));
}

void KXMQTTClientManager::disconnect(Completion completion) {
    QMutexLocker api(&m_apiMutex);
    if (!m_loopRunning) {
        runCompletion(std::move(completion), errorText(MOSQ_ERR_NO_CONN));
        return;
    }
    {
        // m_closing must be set before mosquitto_disconnect, because onDisconnect may run at once
        // and would otherwise take the wanted end for a lost connection. The lock is released
        // before the call, as that callback needs it.
        QMutexLocker lock(&m_mutex);
        finish(m_pendingDisconnect, QStringLiteral("replaced by a newer request"));
        m_pendingDisconnect = std::move(completion);
        m_closing = true;
        setState(Closing);
    }
    const int rc = mosquitto_disconnect(m_mosq);
    // m_loopRunning stays true here; the next start or the destructor joins the thread through
    // stopLoop.
    if (rc == MOSQ_ERR_SUCCESS) return;  // the network thread reports the end
    // Between attempts there is no connection to close; the retries stop all the same.
    QMutexLocker lock(&m_mutex);
    setState(Closed);
    finish(m_pendingConnect, QStringLiteral("disconnected"));
    finish(m_pendingDisconnect, rc == MOSQ_ERR_NO_CONN ? QString() : errorText(rc));
}

bool KXMQTTClientManager::sendData(const QByteArray& data, const QString& topic, int qos, bool retain) {
    QMutexLocker api(&m_apiMutex);
    if (!m_mosq) return false;
    const int rc = mosquitto_publish(m_mosq, nullptr, topic.toUtf8().constData(), int(data.size()),
                                     data.constData(), qos, retain);
    // True means the library accepted the message, not that the broker has received it.
    return rc == MOSQ_ERR_SUCCESS;
}

void KXMQTTClientManager::observeState(StateObserver fn) {
    QMutexLocker lock(&m_mutex);
    // Registering and queueing the current state under one lock lets no change slip between them:
    // an observer added while connecting gets 2, then 3 once onConnect succeeds.
    m_observers.push_back(fn);
    const int state = m_state;
    deliver([fn, state](KXMQTTClientManager&) { fn(state); });
}

void KXMQTTClientManager::start(const KXMQTTConnectParameters& p, Completion completion) {
    // The old thread must be gone before the handle is reinitialised and the slots are reused, or
    // a late callback could answer the new request.
    stopLoop();
    {
        QMutexLocker lock(&m_mutex);
        finish(m_pendingConnect, QStringLiteral("replaced by a newer connection"));
        finish(m_pendingDisconnect, {});
        // stopLoop may have left this true, which would make a later lost connection count as a
        // wanted close.
        m_closing = false;
        m_pendingConnect = std::move(completion);
        setState(Connecting);
    }
    const QByteArray id = p.clientId.toUtf8();
    int rc = MOSQ_ERR_SUCCESS;
    if (!m_mosq) {
        m_mosq = mosquitto_new(id.constData(), p.clean, this);
        if (!m_mosq) rc = MOSQ_ERR_INVAL;
    } else {
        // Reinitialising resets the handle, so the callbacks and options below are set again for
        // each connection.
        rc = mosquitto_reinitialise(m_mosq, id.constData(), p.clean, this);
    }
    if (rc == MOSQ_ERR_SUCCESS) {
        mosquitto_connect_callback_set(m_mosq, &KXMQTTClientManager::onConnect);
        mosquitto_disconnect_callback_set(m_mosq, &KXMQTTClientManager::onDisconnect);
        mosquitto_message_callback_set(m_mosq, &KXMQTTClientManager::onMessage);
        mosquitto_log_callback_set(m_mosq, &KXMQTTClientManager::onLog);
        mosquitto_reconnect_delay_set(m_mosq, 1, 60, true);
        rc = mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, p.protocolLevel);
    }
    // Each step runs only if those before it succeeded. Credentials, last will and TLS must be in
    // place before the connect call, which therefore comes last.
    if (rc == MOSQ_ERR_SUCCESS && p.auth)
        rc = mosquitto_username_pw_set(m_mosq, p.user.toUtf8().constData(), p.pass.toUtf8().constData());
    if (rc == MOSQ_ERR_SUCCESS && !p.willTopic.isEmpty())
        rc = mosquitto_will_set(m_mosq, p.willTopic.toUtf8().constData(), int(p.willMessage.size()),
                                p.willMessage.constData(), p.willQos, p.willRetain);
    if (rc == MOSQ_ERR_SUCCESS && p.tls) {
        if (p.caFile.isEmpty())
            rc = mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(m_mosq, p.caFile.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr);
    }
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_connect_async(m_mosq, p.host.toUtf8().constData(), p.port, p.keepAlive);
    // An unreachable broker is tried again by the network thread; a bad setting is not.
    const bool retry = rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_ERRNO || rc == MOSQ_ERR_EAI;
    // The completion fails now even if the thread goes on trying. With MOSQ_ERR_EAI, a failed name
    // lookup, a later success shows only as the state Connected, since the slot is already empty.
    if (rc != MOSQ_ERR_SUCCESS) {
        QMutexLocker lock(&m_mutex);
        setState(Error);
        finish(m_pendingConnect, errorText(rc));
    }
    if (retry && m_mosq && mosquitto_loop_start(m_mosq) == MOSQ_ERR_SUCCESS) m_loopRunning = true;
}

void KXMQTTClientManager::stopLoop() {
    if (!m_loopRunning) return;
    {
        QMutexLocker lock(&m_mutex);
        m_closing = true;
    }
    // Without force, mosquitto_loop_stop joins a thread that ends only after a disconnect. m_mutex
    // must not be held during the join, because onDisconnect takes it.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    m_loopRunning = false;
}

void KXMQTTClientManager::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    // The snapshot lets observers run on the main thread without m_mutex, so they may call back
    // into the manager.
    auto observers = m_observers;
    deliver([observers = std::move(observers), state](KXMQTTClientManager&) {
        for (const auto& fn : observers) fn(state);
    });
}

void KXMQTTClientManager::finish(Completion& slot, const QString& error) {
    if (!slot) return;
    // Emptying the slot in the same step keeps a completion from running twice.
    runCompletion(std::exchange(slot, nullptr), error);
}

void KXMQTTClientManager::deliver(std::function<void(KXMQTTClientManager&)> fn) {
    // The captured link outlives the manager, and its mutex stays locked while fn runs, so the
    // owner cannot be destroyed from another thread meanwhile.
    Dispatch::onMain([link = m_link, fn = std::move(fn)] {
        QMutexLocker lock(&link->mutex);
        if (link->owner) fn(*link->owner);
    });
}

// The callbacks below run on libmosquitto's network thread.

void KXMQTTClientManager::onConnect(mosquitto* mosq, void* obj, int rc) {
    auto* self = static_cast<KXMQTTClientManager*>(obj);
    if (rc != 0) {
        QMutexLocker lock(&self->m_mutex);
        self->setState(Error);
        self->finish(self->m_pendingConnect, QString::fromUtf8(mosquitto_connack_string(rc)));
        return;
    }
    // subscriptions() locks m_mutex itself, and that mutex is not recursive, so the copy is taken
    // before the lock below. Subscribe requests are issued before Connected is reported, without
    // waiting for the broker's acknowledgement.
    const QMap<QString, int> subscriptions = self->subscriptions();
    for (auto it = subscriptions.cbegin(); it != subscriptions.cend(); ++it)
        mosquitto_subscribe(mosq, nullptr, it.key().toUtf8().constData(), it.value());
    QMutexLocker lock(&self->m_mutex);
    self->setState(Connected);
    self->finish(self->m_pendingConnect, {});
}

void KXMQTTClientManager::onDisconnect(mosquitto*, void* obj, int rc) {
    auto* self = static_cast<KXMQTTClientManager*>(obj);
    QMutexLocker lock(&self->m_mutex);
    if (self->m_closing) {
        self->setState(Closed);
        self->finish(self->m_pendingConnect, QStringLiteral("disconnected"));
        self->finish(self->m_pendingDisconnect, {});
    } else {
        // After a loss the state goes from Error straight to Connected when a retry succeeds;
        // Connecting is set only by start.
        self->setState(Error);
        self->finish(self->m_pendingConnect, errorText(rc));
    }
}

void KXMQTTClientManager::onMessage(mosquitto*, void* obj, const mosquitto_message* message) {
    auto* self = static_cast<KXMQTTClientManager*>(obj);
    // The library frees the message after this callback, so payload and topic are copied. The
    // delegate is looked up at delivery, and without one the message is dropped.
    const QByteArray data(static_cast<const char*>(message->payload), message->payloadlen);
    const QString topic = QString::fromUtf8(message->topic);
    const bool retained = message->retain;
    self->deliver([data, topic, retained](KXMQTTClientManager& manager) {
        if (auto* delegate = manager.delegate()) delegate->handleMessage(data, topic, retained);
    });
}

// A failed TLS handshake ends the network thread without a disconnect
// callback; the library only logs it.
void KXMQTTClientManager::onLog(mosquitto*, void* obj, int level, const char* text) {
    if (level != MOSQ_LOG_ERR) return;
    auto* self = static_cast<KXMQTTClientManager*>(obj);
    QMutexLocker lock(&self->m_mutex);
    // Limits this to the first attempt: errors logged in later retries, when the state is Error,
    // change nothing.
    if (self->m_state != Connecting) return;
    self->setState(Error);
    self->finish(self->m_pendingConnect, QString::fromUtf8(text));
}
