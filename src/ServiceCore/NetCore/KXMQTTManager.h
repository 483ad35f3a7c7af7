#pragma once
// The push channel: a signed session with the cloud MQTT broker that
// subscribes to one topic, logs every message arriving there and can publish a
// text to the same topic.
//
// Settings (texts): "instanceId", "rootTopic", "accessKey", "secretKey",
// "groupId", "host", "port", "tls", "qos", "caFile". installationSettings()
// reads them from AppConfig ("mqtt_" + key) and the secret key from the keychain.

#include "ServiceCore/NetCore/KXMQTTClientManager.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class KXMQTTManager : public KXMQTTClientManagerDelegate {
  public:
    // Keychain item holding the broker account's secret key.
    static constexpr const char* kSecretKeyItem = "mqttSecretKey";

    KXMQTTManager();
    ~KXMQTTManager() override;
    KXMQTTManager(const KXMQTTManager&) = delete;
    KXMQTTManager& operator=(const KXMQTTManager&) = delete;

    static QVariantMap installationSettings();

    // Loads the settings, then connects (or reconnects an existing session).
    KXMQTTManager* initMQTTINFO(const QVariantMap& settings = installationSettings());
    // Fills the fields from the settings and derives the client id.
    void loadSettings(const QVariantMap& settings);
    void connect();
    void disconnect();
    void sendMessage(const QString& text);

    // HMAC-SHA1 of the text keyed with the key, Base64.
    static QString macSignWithText(const QString& text, const QString& secretKey);

    void handleMessage(const QByteArray& data, const QString& topic, bool retained) override;
    bool userNotificationCenter(const QString& center, const QVariantMap& notification) const;

    QString topic() const;
    QString userName() const;
    QString password() const;
    KXMQTTConnectParameters connectParameters() const;

    KXMQTTClientManager* clientManager() const { return m_clientManager.get(); }
    void setClientManager(std::unique_ptr<KXMQTTClientManager> clientManager);
    QVariantMap settings() const { return m_settings; }
    void setSettings(const QVariantMap& settings) { m_settings = settings; }
    QString instanceId() const { return m_instanceId; }
    void setInstanceId(const QString& value) { m_instanceId = value; }
    QString rootTopic() const { return m_rootTopic; }
    void setRootTopic(const QString& value) { m_rootTopic = value; }
    QString accessKey() const { return m_accessKey; }
    void setAccessKey(const QString& value) { m_accessKey = value; }
    QString secretKey() const { return m_secretKey; }
    void setSecretKey(const QString& value) { m_secretKey = value; }
    QString groupId() const { return m_groupId; }
    void setGroupId(const QString& value) { m_groupId = value; }
    QString clientId() const { return m_clientId; }
    void setClientId(const QString& value) { m_clientId = value; }
    int qos() const { return m_qos; }
    void setQos(int value) { m_qos = value; }

  private:
    std::unique_ptr<KXMQTTClientManager> m_clientManager;
    QVariantMap m_settings;
    QString m_instanceId;
    QString m_rootTopic;
    QString m_accessKey;
    QString m_secretKey;
    QString m_groupId;
    QString m_clientId;
    int m_qos = 1;
};
