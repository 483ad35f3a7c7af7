/*
 * Tests the MQTT push client in three settings: credentials and settings worked out without a
 * network, a connection to a closed port, and real traffic through a private mosquitto started by
 * the test. A manager that never connects first computes the user name and password, the broker
 * starts with these in its password file, and then the manager under test gets the same settings
 * with the broker's port. RecordingManager and Listener collect what arrives at the two ends, and
 * the tests poll them and the connection state with waitUntil. The last two tests work as a pair:
 * one holds a broker in a child process, the other kills that child and checks that the broker
 * goes too.
 */
#include "ServiceCore/NetCore/KXMQTTManager.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "support/LaterMarkers.h"
#include "support/MosquittoLoops.h"
#include "support/ReservedPort.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

const char* const kBroker = "/usr/sbin/mosquitto";
const QString kMac = QStringLiteral("00:1c:42:aa:bb:cc");
// The expected passwords in the first two rows of CredentialsDerivedAsWritten were computed with
// this value, so a change here means computing them again.
const QString kSecret = QStringLiteral("Xk3pQ9rT2vW8yZ1aB4cD6eF0gH5jK7");

// True only for a normal exit with code 0. A program that cannot be started, crashes or takes
// longer than 20 seconds gives false, so callers can chain steps with && and stop at the first
// failure.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A private mosquitto on a loopback port, with user names and passwords checked.
class Broker {
  public:
    // Asks the broker to end with SIGTERM and kills it if it is still there after five seconds.
    // This happens before the members go, so the temporary directory is not removed under a broker
    // that is still writing its log.
    ~Broker() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) m_process.kill();
        }
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The connections the broker has refused for their user name or password so far.
    int refusals() const {
        // Counts over the whole log on each call, so the result is a running total since the
        // broker started and not the number since the last call. A log that cannot be opened yet
        // counts as zero.
        QFile log(path("broker.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("disconnected, not authorised")) : 0;
    }
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }

    // Writes a CA and a server certificate for "localhost"; true when openssl made them.
    bool makeCertificates() {
        QFile ext(path("ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly)) return false;
        // TLS clients compare the host they connect to with these names. The extension has to be
        // handed to the signing step as a file, because "openssl x509 -req" is not told to take
        // any from the request.
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        ext.close();
        // "-nodes" leaves the keys without a passphrase, which neither the signing step nor the
        // broker could be asked for here.
        const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // Each step uses files of the earlier ones: first the CA key and its self-signed
        // certificate, then the server key and its request, last the server certificate signed by
        // that CA. The && keeps a later step from running without its input.
        return run("openssl", QStringList{"req", "-x509"} + ec +
                                  QStringList{"-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "1",
                                              "-subj", "/CN=Velvo Test CA"}) &&
               run("openssl", QStringList{"req"} + ec +
                                  QStringList{"-keyout", path("server.key"), "-out", path("server.csr"),
                                              "-subj", "/CN=localhost"}) &&
               run("openssl", {"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey",
                               path("ca.key"), "-CAcreateserial", "-out", path("server.pem"), "-days", "1",
                               "-extfile", path("ext.cnf")});
    }

    // Returns true once the broker accepts connections on port(). With tls set, makeCertificates()
    // must have succeeded before, since the configuration names the files it writes. On false the
    // broker may still be running; the destructor ends it.
    bool start(const QList<QPair<QString, QString>>& users, bool tls = false) {
        const QString passwd = path("passwd");
        // Without its "-c" option mosquitto_passwd updates an existing file, so an empty one has
        // to be there first. The temporary QFile closes it at the end of the statement.
        QFile(passwd).open(QIODevice::WriteOnly);
        for (const auto& [user, password] : users)
            if (!run("mosquitto_passwd", {"-b", passwd, user, password})) return false;
        m_port = m_reserved.port();
        if (m_port == 0) return false;
        QString conf = QStringLiteral(
                           "listener %1 127.0.0.1\nallow_anonymous false\npassword_file %2\n"
                           "persistence false\nlog_dest file %3\n")
                           .arg(m_port)
                           .arg(passwd, path("broker.log"));
        if (tls)
            conf += QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n")
                        .arg(path("ca.pem"), path("server.pem"), path("server.key"));
        if (geteuid() == 0) conf += "user root\n";  // else it drops to a user who cannot read our files
        QFile file(path("mosquitto.conf"));
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(conf.toUtf8());
        file.close();
        // Passes the broker's error output through to the test's own, where a bad configuration
        // shows up.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The broker dies with this process, also when a test is killed.
        const pid_t parent = getpid();
        // Runs in the child between fork and exec, so it must keep to plain system calls. The
        // parent's id is taken before the fork, because a child that has lost its parent could no
        // longer learn it. Linux sends the signal when the thread that forked ends, so start()
        // belongs on a thread that outlives the broker.
        m_process.setChildProcessModifier([parent] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);  // the parent died before the line above
        });
        m_process.start(kBroker, {"-c", file.fileName()});
        if (!m_process.waitForStarted(5000)) return false;
        // A started process need not be listening yet, so this tries plain TCP connections, up to
        // 100 ms each, until one succeeds or ten seconds have passed.
        return waitUntil(
            [&] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
                return socket.waitForConnected(100);
            },
            10000);
    }

  private:
    // Declared before the process and so destroyed after it: the password file, log and keys stay
    // until the QProcess is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    // Kept as a member so that the reservation lasts as long as the broker uses the port.
    testing_support::ReservedPort m_reserved;
    int m_port = 0;
};

// Records what arrives, after the manager's own handling.
class RecordingManager : public KXMQTTManager {
  public:
    void handleMessage(const QByteArray& data, const QString& topic, bool retained) override {
        KXMQTTManager::handleMessage(data, topic, retained);
        received.append({topic, QString::fromUtf8(data)});
    }
    // Entries are not removed, so a text that arrived earlier matches again at once. A test that
    // waits for a new message needs a text it has not used before.
    bool hasReceived(const QString& topic, const QString& text) const {
        return received.contains(QPair<QString, QString>{topic, text});
    }
    QList<QPair<QString, QString>> received;
};

// A second client standing for the other side of the push channel.
struct Listener : KXMQTTClientManagerDelegate {
    void handleMessage(const QByteArray& data, const QString& topic, bool) override {
        received.append({topic, QString::fromUtf8(data)});
    }
    QList<QPair<QString, QString>> received;
};

// Settings for a plain connection to the local broker, with numbers and flags as texts like those
// of installationSettings(). The credentials do not depend on the port, which is why a signer can
// load settingsFor(0) before the broker has one.
QVariantMap settingsFor(int port) {
    return {{"instanceId", "mqtt-cn-velvo01"},
            {"rootTopic", "velvo"},
            {"accessKey", "LTIK7wU1p3u8b6y4c7s1n4y9"},
            {"secretKey", kSecret},
            {"groupId", "GID_velvo"},
            {"host", "127.0.0.1"},
            {"port", QString::number(port)},
            {"tls", "0"},
            {"qos", "1"}};
}

class MQTTTest : public ::testing::Test {
  protected:
    // The client id ends in this address, and tests may change it, so it is set again before each
    // one.
    void SetUp() override { UserDefaults::standard().setValue("macAddress", kMac); }
};

TEST_F(MQTTTest, CredentialsDerivedAsWritten) {
    // The first six fields go in, the last four are expected back. In the row with "%1" and "%2"
    // as access key and instance id, a user name built by replacing placeholders in text already
    // filled in would come out wrong. The row with empty values shows that the parts are joined
    // without a check: "Signature||" and "/pelmar".
    struct Row {
        QString groupId, mac, accessKey, instanceId, secretKey, rootTopic;
        QString clientId, userName, password, topic;
    };
    // Passwords computed independently (Python hmac/base64).
    const Row rows[] = {
        {"GID_velvo", kMac, "LTIK7wU1p3u8b6y4c7s1n4y9", "mqtt-cn-velvo01", kSecret, "velvo",
         "GID_velvo@@@00:1c:42:aa:bb:cc", "Signature|LTIK7wU1p3u8b6y4c7s1n4y9|mqtt-cn-velvo01",
         "SYeTC3pPX3DIwU5tvZNUtc8IOgQ=", "velvo/pelmar"},
        // No MAC address known yet: the client id ends in the three at signs.
        {"GID_font", "", "AK", "inst", kSecret, "root", "GID_font@@@", "Signature|AK|inst",
         "X30KOoi5us2PjRj/2A3a44J6wDs=", "root/pelmar"},
        // Non-ASCII texts are signed as UTF-8.
        {"组", "52:54:00:12:34:56", "%1", "%2", "密钥abc", "根", "组@@@52:54:00:12:34:56", "Signature|%1|%2",
         "neRFjThl7IKfZVI0ffFv0FeAtZg=", "根/pelmar"},
        {"GID_velvo", kMac, "", "", "", "", "GID_velvo@@@00:1c:42:aa:bb:cc", "Signature||",
         "kvxN27KNKPgWMmBXP6w/przY9Yc=", "/pelmar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clientId.toStdString());
        // An empty address in the table is stored as an invalid variant, standing for no value
        // instead of an empty text.
        UserDefaults::standard().setValue("macAddress", row.mac.isEmpty() ? QVariant() : QVariant(row.mac));
        KXMQTTManager manager;
        manager.loadSettings({{"groupId", row.groupId},
                              {"accessKey", row.accessKey},
                              {"instanceId", row.instanceId},
                              {"secretKey", row.secretKey},
                              {"rootTopic", row.rootTopic}});
        EXPECT_EQ(manager.clientId(), row.clientId);
        EXPECT_EQ(manager.userName(), row.userName);
        EXPECT_EQ(manager.password(), row.password);
        // Base64 turns 20 bytes into 28 characters: 18 bytes give 24, and the two left over give
        // three more and a single padding sign. One "=" at the end, not two, therefore goes with a
        // 20-byte signature.
        EXPECT_EQ(manager.password().size(), 28);
        EXPECT_TRUE(manager.password().endsWith('=') && !manager.password().endsWith("=="));
        EXPECT_EQ(manager.topic(), row.topic);
        // No row sets qos, so this is the value used when the settings leave it out.
        EXPECT_EQ(manager.qos(), 1);

        const KXMQTTConnectParameters p = manager.connectParameters();
        EXPECT_EQ(p.user, row.userName);
        EXPECT_EQ(p.pass, row.password);
        EXPECT_EQ(p.clientId, row.clientId);
        EXPECT_EQ(p.keepAlive, 60);
        // Without a clean session an MQTT broker keeps the client's subscriptions, and the QoS 1
        // messages that match them, while the client is away.
        EXPECT_FALSE(p.clean);
        EXPECT_TRUE(p.auth);
        EXPECT_TRUE(p.willTopic.isEmpty());
        // Level 4 is what MQTT 3.1.1 sends in its CONNECT packet.
        EXPECT_EQ(p.protocolLevel, 4);
    }
}

TEST_F(MQTTTest, InstallationSettingsUseTlsUnlessTurnedOff) {
    qputenv("VELVO_KEYCHAIN", "memory");
    // What the test sets goes with it: a later test (or run) starts from the installation's own.
    auto restore = qScopeGuard([] {
        for (const char* key : {"mqtt_tls", "mqtt_secretKey", "mqtt_host", "mqtt_port"})
            AppConfig::setOverride(key, QVariant());
        Keychain::shared().remove(KXMQTTManager::kSecretKeyItem);
    });
    // Nothing is overridden yet: TLS is on and the port is 8883, the one registered for MQTT over
    // TLS.
    QVariantMap s = KXMQTTManager::installationSettings();
    EXPECT_EQ(s.value("tls").toString(), "1");
    EXPECT_EQ(s.value("port").toString(), "8883");
    EXPECT_EQ(s.value("qos").toString(), "1");
    for (const char* key : {"instanceId", "rootTopic", "accessKey", "secretKey", "groupId", "host", "caFile"})
        EXPECT_TRUE(s.value(key).toString().isEmpty()) << key;  // no built-in account
    // This one manager loads three sets of settings in turn, so each load has to replace what the
    // one before it set.
    KXMQTTManager manager;
    manager.loadSettings(s);
    EXPECT_TRUE(manager.connectParameters().tls);
    EXPECT_EQ(manager.connectParameters().port, 8883);

    // The port is still not set, so with TLS off it moves from 8883 to 1883, the registered port
    // for plain MQTT.
    AppConfig::setOverride("mqtt_tls", "0");
    AppConfig::setOverride("mqtt_secretKey", "from-config");
    AppConfig::setOverride("mqtt_host", "mqtt.example.test");
    s = KXMQTTManager::installationSettings();
    EXPECT_EQ(s.value("port").toString(), "1883");
    EXPECT_EQ(s.value("secretKey").toString(), "from-config");
    EXPECT_EQ(s.value("host").toString(), "mqtt.example.test");
    manager.loadSettings(s);
    EXPECT_FALSE(manager.connectParameters().tls);
    EXPECT_EQ(manager.connectParameters().port, 1883);

    // The keychain's copy of the secret wins; an explicit port stays as set.
    ASSERT_TRUE(Keychain::shared().setValue(KXMQTTManager::kSecretKeyItem, "from-keychain"));
    // "YES" turns TLS on just as "1" does. With TLS on again an unset port would be 8883, so 1884
    // shows that the explicit one is used. The secret from the configuration is still in place and
    // has to lose against the keychain's.
    AppConfig::setOverride("mqtt_tls", "YES");
    AppConfig::setOverride("mqtt_port", "1884");
    s = KXMQTTManager::installationSettings();
    EXPECT_EQ(s.value("secretKey").toString(), "from-keychain");
    manager.loadSettings(s);
    EXPECT_TRUE(manager.connectParameters().tls);
    EXPECT_EQ(manager.connectParameters().port, 1884);
}

// The client manager comes with initMQTTINFO(). Calls made before that must cope with there being
// none, and must not create one on the side.
TEST_F(MQTTTest, DisconnectAndSendBeforeConnectingDoNothing) {
    KXMQTTManager manager;
    manager.disconnect();
    manager.sendMessage("nobody listens");
    EXPECT_EQ(manager.clientManager(), nullptr);
}

TEST_F(MQTTTest, UnreachableBrokerEndsEachOperationOnce) {
    KXMQTTClientManager client;
    KXMQTTConnectParameters p;
    p.host = "127.0.0.1";
    const testing_support::ReservedPort closed;  // nothing listens there
    ASSERT_GT(closed.port(), 0);
    p.port = closed.port();
    p.tls = false;
    p.clientId = "velvo-test";
    QStringList connectErrors, disconnectErrors;
    client.connectTo(p, [&](const QString& e) { connectErrors << e; });
    ASSERT_TRUE(waitUntil([&] { return !connectErrors.isEmpty(); }));
    EXPECT_FALSE(connectErrors.first().isEmpty());
    EXPECT_EQ(client.state(), KXMQTTClientManager::Error);
    // Disconnecting after a failed connect still calls its own block and moves the state from
    // Error to Closed.
    client.disconnect([&](const QString& e) { disconnectErrors << e; });
    ASSERT_TRUE(waitUntil([&] { return !disconnectErrors.isEmpty(); }));
    // Retries, their reports and state changes come from libmosquitto's network
    // thread, which the disconnect ends: once it has, none can come any more.
    testing_support::mosquittoLoopsEnded();
    // Counted only now, when neither a retry nor the disconnect can call the connect block a
    // second time.
    EXPECT_EQ(connectErrors.size(), 1);
    EXPECT_EQ(disconnectErrors.size(), 1);
    EXPECT_EQ(client.state(), KXMQTTClientManager::Closed);
}

// Needs an installed broker but does not start it in SetUp(): each test starts it with its own
// users and, for TLS, after making certificates. A skip in SetUp() keeps the test body from
// running.
class MQTTBrokerTest : public MQTTTest {
  protected:
    void SetUp() override {
        MQTTTest::SetUp();
        if (!QFile::exists(kBroker)) GTEST_SKIP() << "no mosquitto broker installed";
    }

    // Connects the listener under its own account and subscribes it to topic.
    void connectListener(const QString& topic) {
        // The broker must have been started with the user "listener". Delegate and subscription
        // are set before connecting, so they are in place when the connection comes up. A failed
        // ASSERT in here leaves this helper only, not the test that called it.
        listenerClient.setDelegate(&listener);
        listenerClient.setSubscriptions({{topic, 1}});
        KXMQTTConnectParameters p;
        p.host = "127.0.0.1";
        p.port = broker.port();
        p.tls = false;
        p.auth = true;
        p.user = "listener";
        p.pass = "listener-pass";
        p.clientId = "listener";
        listenerClient.connectTo(p, [](const QString&) {});
        ASSERT_TRUE(waitUntil([&] { return listenerClient.state() == KXMQTTClientManager::Connected; }));
    }

    // A message the manager sends to itself comes back once its subscription is active.
    void expectRoundTrip(RecordingManager& manager, const QString& text) {
        // The text must be new to the manager, or hasReceived() is satisfied by an older message.
        // Once this has passed, the subscription is known to work, and a message from another
        // client can be expected to arrive.
        manager.sendMessage(text);
        EXPECT_TRUE(waitUntil([&] { return manager.hasReceived("velvo/pelmar", text); }))
            << text.toStdString();
    }

    // The order matters at the end of a test: members go in reverse, so the client goes before the
    // listener it has as delegate, and both before the broker.
    Broker broker;
    Listener listener;
    KXMQTTClientManager listenerClient;
};

TEST_F(MQTTBrokerTest, SubscribesAndPublishesThroughBroker) {
    // Never connects; it only computes the user name and password that the broker is to accept.
    KXMQTTManager signer;
    signer.loadSettings(settingsFor(0));
    ASSERT_TRUE(broker.start({{signer.userName(), signer.password()}, {"listener", "listener-pass"}}));
    connectListener("velvo/pelmar");

    RecordingManager manager;
    QList<int> states;
    // One call loads the settings, creates the client manager and starts connecting.
    manager.initMQTTINFO(settingsFor(broker.port()));
    ASSERT_NE(manager.clientManager(), nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return manager.clientManager()->state() == KXMQTTClientManager::Connected; }));
    // Observed from here, where nothing changes until the test disconnects: the
    // first state seen is the connection, however fast it came.
    manager.clientManager()->observeState([&](int s) { states << s; });

    expectRoundTrip(manager, QStringLiteral("你好，推送"));
    // The same message must also reach the second client, which shows that it went through the
    // broker and was not just handed back locally.
    EXPECT_TRUE(waitUntil([&] {
        return listener.received.contains(
            QPair<QString, QString>{"velvo/pelmar", QStringLiteral("你好，推送")});
    }));
    ASSERT_TRUE(listenerClient.sendData("from the service", "velvo/pelmar", 1, false));
    EXPECT_TRUE(waitUntil([&] { return manager.hasReceived("velvo/pelmar", "from the service"); }));
    // The manager has not subscribed to this topic. If the message reached it anyway, the loop
    // over the received messages at the end would find it.
    ASSERT_TRUE(listenerClient.sendData("elsewhere", "velvo/other", 1, false));

    manager.disconnect();
    ASSERT_TRUE(waitUntil([&] { return manager.clientManager()->state() == KXMQTTClientManager::Closed; }));
    manager.connect();  // again with the last parameters, subscriptions included
    ASSERT_TRUE(
        waitUntil([&] { return manager.clientManager()->state() == KXMQTTClientManager::Connected; }));
    // Connected alone does not tell whether the subscription is back; the round trip does, so it
    // comes before the listener's next message.
    expectRoundTrip(manager, "again");
    ASSERT_TRUE(listenerClient.sendData("after reconnecting", "velvo/pelmar", 1, false));
    EXPECT_TRUE(waitUntil([&] { return manager.hasReceived("velvo/pelmar", "after reconnecting"); }));

    for (const auto& [topic, text] : manager.received) EXPECT_EQ(topic, "velvo/pelmar") << text.toStdString();
    // The first entry is the state at the time the observer was added; then come two for the
    // disconnect and two for the new connection. An extra, missing or repeated report fails the
    // comparison.
    const QList<int> expected = {KXMQTTClientManager::Connected, KXMQTTClientManager::Closing,
                                 KXMQTTClientManager::Closed, KXMQTTClientManager::Connecting,
                                 KXMQTTClientManager::Connected};
    EXPECT_EQ(states, expected);
}

TEST_F(MQTTBrokerTest, WrongPasswordIsRefused) {
    KXMQTTManager signer;
    signer.loadSettings(settingsFor(0));
    ASSERT_TRUE(broker.start({{signer.userName(), signer.password()}}));

    QVariantMap settings = settingsFor(broker.port());
    // The secret goes into the password but not into the user name or client id, so the password
    // is the only credential that differs from what the broker knows.
    settings["secretKey"] = "not-the-secret";
    RecordingManager manager;
    manager.initMQTTINFO(settings);
    ASSERT_TRUE(waitUntil([&] { return manager.clientManager()->state() == KXMQTTClientManager::Error; }));

    // A broker of its own: the connections it refuses are the client's alone.
    Broker own;
    ASSERT_TRUE(own.start({{signer.userName(), signer.password()}}));
    KXMQTTClientManager client;
    // The signer's parameters carry the right user name and client id, and port 0 from its
    // settings; port and password are replaced.
    KXMQTTConnectParameters p = signer.connectParameters();
    p.port = own.port();
    p.pass = "wrong";
    QStringList errors;
    client.connectTo(p, [&](const QString& e) { errors << e; });
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_FALSE(errors.first().isEmpty());
    // A second report (the disconnect after the refusal) would come from
    // libmosquitto's network thread before it tries again: the broker refusing
    // the retry marks that it has been posted, and then it has been handled.
    ASSERT_TRUE(waitUntil([&] { return own.refusals() >= 2; }, 60000))
        << "the refused client did not try again";
    testing_support::postedToMainHandled();
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(MQTTBrokerTest, TlsConnectsOnlyToTheConfiguredAuthority) {
    // Has to come before start(), whose configuration names the certificate files.
    if (!broker.makeCertificates()) GTEST_SKIP() << "openssl could not make test certificates";
    KXMQTTManager signer;
    signer.loadSettings(settingsFor(0));
    ASSERT_TRUE(broker.start({{signer.userName(), signer.password()}}, true));

    QVariantMap settings = settingsFor(broker.port());
    settings["tls"] = "1";
    // One of the names in the server certificate, so the check of the host name passes.
    settings["host"] = "localhost";
    settings["caFile"] = broker.path("ca.pem");
    RecordingManager manager;
    manager.initMQTTINFO(settings);
    ASSERT_TRUE(
        waitUntil([&] { return manager.clientManager()->state() == KXMQTTClientManager::Connected; }));
    expectRoundTrip(manager, "over TLS");

    // The system's authorities do not know the test CA.
    settings.remove("caFile");
    RecordingManager untrusting;
    untrusting.initMQTTINFO(settings);
    ASSERT_TRUE(waitUntil([&] { return untrusting.clientManager()->state() == KXMQTTClientManager::Error; }));
}

// Run by the test below in a child process of its own: holds a broker until killed.
TEST(MQTTBrokerLifetime, DISABLED_HoldsABrokerUntilKilled) {
    // Without the variable, a run that includes disabled tests would hold a broker here for a
    // minute for nothing.
    const QString pidFile = qEnvironmentVariable("VELVO_BROKER_PID_FILE");
    if (pidFile.isEmpty()) GTEST_SKIP() << "run by BrokerDiesWithAKilledTest";
    Broker broker;
    ASSERT_TRUE(broker.start({{"u", "p"}}));
    // Written under another name and then renamed, so the waiting parent does not see the file
    // before both numbers are in it. QFile::rename() does not overwrite, which is why the parent
    // removes an old file first.
    QFile file(pidFile + ".part");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(broker.pid()) + ' ' + QByteArray::number(broker.port()));
    file.close();
    ASSERT_TRUE(file.rename(pidFile));
    // A limit for the case that the parent never kills this process: the test then ends normally
    // and the Broker destructor stops mosquitto.
    testing_support::spin(60000);
}

// A process that is gone or a zombie nobody reaped.
bool processEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    // The line has the form "4711 (mosquitto) Z 1 ...". The name may itself contain spaces and
    // brackets, so the search starts from the end; the state letter is two characters after the
    // last bracket.
    const qsizetype close = line.lastIndexOf(')');
    // No bracket means that nothing useful was read, as when the process goes between the opening
    // and the reading.
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

TEST(MQTTBrokerLifetime, BrokerDiesWithAKilledTest) {
    if (!QFile::exists(kBroker)) GTEST_SKIP() << "no mosquitto broker installed";
    const QString pidFile = testing_support::testHome() + "/broker.pid";
    const QString tmp = testing_support::testHome() + "/child-tmp";
    // QTemporaryDir in the child creates its directory below TMPDIR, which must exist by then.
    QDir().mkpath(tmp);
    QFile::remove(pidFile);  // an earlier run's
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELVO_BROKER_PID_FILE", pidFile);
    env.insert("TMPDIR", tmp);  // what the killed child leaves behind goes with this test's HOME
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same test program again, limited to the one test that holds the broker. Its
    // DISABLED_ prefix keeps it out of normal runs, hence the extra flag.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=MQTTBrokerLifetime.DISABLED_HoldsABrokerUntilKilled"});
    ASSERT_TRUE(child.waitForStarted(5000));
    // Also ends when the child exits early, so a child that failed is noticed without the full
    // wait; opening the file then fails the test.
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(pidFile) || child.state() == QProcess::NotRunning; }, 20000));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> held = file.readAll().split(' ');  // the broker's process and port
    ASSERT_EQ(held.size(), 2);
    const qint64 brokerPid = held[0].toLongLong();
    ASSERT_GT(brokerPid, 0);
    // The killed child cannot remove its port's lock file.
    auto lockLeft =
        qScopeGuard([port = held[1].toInt()] { testing_support::ReservedPort::removeLockLeftFor(port); });
    // The broker must be alive before the kill, or the check below would pass without showing
    // anything.
    ASSERT_FALSE(processEnded(brokerPid));

    ::kill(pid_t(child.processId()), SIGKILL);  // no destructor runs
    ASSERT_TRUE(child.waitForFinished(5000));
    // The result is kept so that a broker still running is killed first and reported afterwards,
    // and does not stay behind.
    const bool ended = waitUntil([&] { return processEnded(brokerPid); }, 5000);
    if (!ended) ::kill(pid_t(brokerPid), SIGKILL);
    EXPECT_TRUE(ended) << "the broker outlived the killed test";
}

}  // namespace
