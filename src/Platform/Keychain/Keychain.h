#pragma once
// Named secrets (the login token, key material from the service) in the
// desktop's Secret Service. Calls are synchronous and safe from any thread.
// When no Secret Service answers, secrets are kept in memory for this run only
// and never written anywhere; a warning is logged once.

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <memory>

class Keychain {
  public:
    enum class Backend { SecretService, Memory };

    static Keychain& shared();

    // serviceName groups the items in the Secret Service.
    explicit Keychain(const QString& serviceName, bool forceMemory = false);
    ~Keychain();

    // Text, map or list; invalid when absent.
    QVariant value(const QString& name);
    QString string(const QString& name) { return value(name).toString(); }
    // An invalid/null value removes the item. False when it could not be stored.
    bool setValue(const QString& name, const QVariant& value);
    bool remove(const QString& name);

    Backend backend() const;
    // How long one call waits for the Secret Service (kTimeoutMs unless set) before
    // it falls back to memory; the unanswered job may still finish later.
    void setTimeoutMs(int ms);
    static constexpr int kTimeoutMs = 5000;

  private:
    enum class Op { Read, Write, Delete };
    struct Result {
        bool ok = false;
        bool missing = false;
        bool backendFailed = false;
        QByteArray data;
    };
    Result run(Op op, const QString& name, const QByteArray& data);
    void fallBackToMemory(const QString& why);

    QString m_service;
    mutable QMutex m_mutex;
    Backend m_backend;
    QVariantMap m_cache;        // values known in this run
    QVariantMap m_knownAbsent;  // names known to be absent (cheap repeated reads)
    std::atomic<int> m_timeoutMs{kTimeoutMs};
};
