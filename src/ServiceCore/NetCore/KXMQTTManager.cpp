/*
 * Builds the client id, user name and password of an MQTT session from a settings map and hands
 * them to a client manager it owns. loadSettings() has to come before connectParameters(), because
 * the password signs the client id that loadSettings() composes. The first connect creates the
 * client manager, sets its delegate and subscription and passes full parameters; later connects
 * ask the existing one to reconnect. Arriving messages come back through handleMessage(), which
 * logs them, and sendMessage() publishes to the topic that is subscribed.
 */
#include "ServiceCore/NetCore/KXMQTTManager.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QMessageAuthenticationCode>

namespace {

const char* const kSubTopic = "pelmar";

// A setting read as a boolean: "1", "YES", "true" and the like are true.
bool boolText(const QString& text) {
    // The first character left after blanks, one sign and leading zeros decides: " 007" comes down
    // to "7" and is true, "0" comes down to nothing and is false, "NO" is false.
    QStringView s = QStringView(text).trimmed();
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) s = s.mid(1);
    while (!s.isEmpty() && s.front() == u'0') s = s.mid(1);
    if (s.isEmpty()) return false;
    const QChar c = s.front();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// Text that is not a whole int, such as "", "1.5" or a number too large for an int, gives the
// fallback.
int intText(const QVariant& value, int fallback) {
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// The completion of a connect or disconnect: one line whatever the outcome.
KXMQTTClientManager::Completion logCompletion(const QString& format) {
    return [format](const QString& error) {
        const QString line = format.arg(error);
        if (error.isEmpty())
            KXLogInfo(line);
        else
            KXLogWarn(line);
    };
}

}  // namespace

KXMQTTManager::KXMQTTManager() = default;

KXMQTTManager::~KXMQTTManager() {
    // First, so that no delivery reaches a half-destroyed manager.
    m_clientManager.reset();
}

QVariantMap KXMQTTManager::installationSettings() {
    QVariantMap s;
    for (const char* key : {"instanceId", "rootTopic", "accessKey", "groupId", "host", "caFile"})
        s.insert(key, AppConfig::string(QStringLiteral("mqtt_") + key));
    // The keychain item wins; the AppConfig value is read only when the keychain has no text.
    QString secret = Keychain::shared().string(kSecretKeyItem);
    if (secret.isEmpty()) secret = AppConfig::string("mqtt_secretKey");
    s.insert("secretKey", secret);
    // The password is derived from the secret key: TLS unless turned off.
    const QString tls = AppConfig::string("mqtt_tls", "1");
    s.insert("tls", tls);
    // The default port follows the tls text: "1" gives "8883" and "0" gives "1883". A configured
    // port overrides both.
    s.insert("port", AppConfig::string("mqtt_port", boolText(tls) ? "8883" : "1883"));
    s.insert("qos", AppConfig::string("mqtt_qos", "1"));
    return s;
}

KXMQTTManager* KXMQTTManager::initMQTTINFO(const QVariantMap& settings) {
    loadSettings(settings);
    if (m_clientManager) {
        m_clientManager->connectToLast(logCompletion(QStringLiteral("MQTT链接错误:%1")));
        return this;
    }
    // Delegate and subscription are set before connectTo(), so the client manager already has both
    // when the connection starts.
    m_clientManager = std::make_unique<KXMQTTClientManager>();
    m_clientManager->setDelegate(this);
    m_clientManager->setSubscriptions({{topic(), m_qos}});
    m_clientManager->connectTo(connectParameters(), logCompletion(QStringLiteral("MQTT第一次链接错误:%1")));
    m_clientManager->observeState([](int state) {
        if (state < 1 || state > 5) KXLogWarn(QStringLiteral("MQTT链接错误"));
    });
    return this;
}

void KXMQTTManager::loadSettings(const QVariantMap& settings) {
    // The whole map is kept because connectParameters() reads host, port, tls and caFile from it
    // later.
    m_settings = settings;
    m_instanceId = settings.value("instanceId").toString();
    m_rootTopic = settings.value("rootTopic").toString();
    m_accessKey = settings.value("accessKey").toString();
    m_secretKey = settings.value("secretKey").toString();
    m_groupId = settings.value("groupId").toString();
    m_qos = intText(settings.value("qos", "1"), 1);
    // Group "g" and address "m" give "g@@@m". Changing the group id later through its setter
    // leaves this value as it is.
    m_clientId = QStringLiteral("%1@@@%2").arg(m_groupId, UserDefaults::standard().string("macAddress"));
}

void KXMQTTManager::connect() {
    if (!m_clientManager) {
        // Without a client manager the settings are read afresh from the installation, as the
        // default argument.
        initMQTTINFO();
        return;
    }
    m_clientManager->connectToLast(logCompletion(QStringLiteral("MQTT主动链接错误:%1")));
}

void KXMQTTManager::disconnect() {
    if (!m_clientManager) return;
    m_clientManager->disconnect(logCompletion(QStringLiteral("MQTT主动断开错误:%1")));
}

void KXMQTTManager::sendMessage(const QString& text) {
    if (!m_clientManager) return;
    // Has to stay equal to topic(), or the session would no longer receive its own messages.
    const QString publishTopic = QStringLiteral("%1/%2").arg(m_rootTopic, QString::fromLatin1(kSubTopic));
    if (!m_clientManager->sendData(text.toUtf8(), publishTopic, m_qos, false))
        KXLogWarn(QStringLiteral("MQTT message not sent"));
}

QString KXMQTTManager::macSignWithText(const QString& text, const QString& secretKey) {
    // The 20 bytes of the SHA-1 code become 28 Base64 characters.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), secretKey.toUtf8(), QCryptographicHash::Sha1)
            .toBase64());
}

void KXMQTTManager::handleMessage(const QByteArray& data, const QString& topic, bool retained) {
    Q_UNUSED(topic);
    Q_UNUSED(retained);
    KXLogWarn(QStringLiteral("MQTT信息：%1").arg(QString::fromUtf8(data)));
}

bool KXMQTTManager::userNotificationCenter(const QString& center, const QVariantMap& notification) const {
    Q_UNUSED(center);
    Q_UNUSED(notification);
    return true;
}

QString KXMQTTManager::topic() const {
    return QStringLiteral("%1/%2").arg(m_rootTopic, kSubTopic);
}

QString KXMQTTManager::userName() const {
    return QStringLiteral("Signature|%1|%2").arg(m_accessKey, m_instanceId);
}

QString KXMQTTManager::password() const {
    // Worked out on each call, so a changed client id or secret key takes effect at the next
    // connectParameters().
    return macSignWithText(m_clientId, m_secretKey);
}

KXMQTTConnectParameters KXMQTTManager::connectParameters() const {
    KXMQTTConnectParameters p;
    p.host = m_settings.value("host").toString();
    p.tls = boolText(m_settings.value("tls", "1").toString());
    // p.tls must be set by now, since it chooses the port used when the setting is missing or no
    // number.
    p.port = intText(m_settings.value("port"), p.tls ? 8883 : 1883);
    p.caFile = m_settings.value("caFile").toString();
    p.keepAlive = 60;
    // A session that is not clean lets the broker keep its subscriptions for this client id
    // between connections.
    p.clean = false;
    p.auth = true;
    p.user = userName();
    p.pass = password();
    p.clientId = m_clientId;
    p.protocolLevel = 4;
    return p;
}

void KXMQTTManager::setClientManager(std::unique_ptr<KXMQTTClientManager> clientManager) {
    // Takes ownership and destroys the previous client manager. After a null one, connect() builds
    // a new session.
    m_clientManager = std::move(clientManager);
    if (m_clientManager) m_clientManager->setDelegate(this);
}
