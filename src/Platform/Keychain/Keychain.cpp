/*
 * Keeps named values as JSON bytes in the Secret Service, with m_cache and m_knownAbsent answering
 * repeated reads. value and setValue look at this state under m_mutex, release it while run waits
 * for the job, then lock again to record the outcome; remove updates it beforehand. The backend
 * may change during the wait, so it is tested again afterwards. Once it is Memory nothing sets it
 * back, and m_cache is then the only store.
 */
#include "Platform/Keychain/Keychain.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"

#include <qt6keychain/keychain.h>
#include <QMutexLocker>
#include <QSemaphore>
#include <QtGlobal>

namespace {
// One thread for every keychain job of the process: the Secret Service client
// binds itself to the thread that first uses it, so that thread must live on.
Dispatch::SerialQueue& jobQueue() {
    // Never deleted, so the queue is not torn down with the other statics at exit.
    static auto* queue = new Dispatch::SerialQueue("velvo.keychain");
    return *queue;
}
}  // namespace

Keychain& Keychain::shared() {
    static Keychain keychain(AppConfig::string("keychain_service", "velvo"),
                             qEnvironmentVariable("VELVO_KEYCHAIN") == "memory");
    return keychain;
}

Keychain::Keychain(const QString& serviceName, bool forceMemory)
    : m_service(serviceName), m_backend(forceMemory ? Backend::Memory : Backend::SecretService) {
    if (forceMemory) fallBackToMemory(QStringLiteral("memory keychain requested"));
}

Keychain::~Keychain() = default;

Keychain::Backend Keychain::backend() const {
    QMutexLocker lock(&m_mutex);
    return m_backend;
}

// Callers hold m_mutex, except the constructor, where no other thread has the object yet. The
// change lasts for the object's life.
void Keychain::fallBackToMemory(const QString& why) {
    m_backend = Backend::Memory;
    qWarning("No Secret Service available (%s): secrets are kept in memory for this run only",
             qPrintable(why));
}

// Runs one keychain job on the keychain's own thread and waits for it. The job
// owns what it writes: when the wait gives up, the job may still finish later,
// so the caller then answers with a result of its own and never reads or
// writes the job's.
Keychain::Result Keychain::run(Op op, const QString& name, const QByteArray& data) {
    struct Shared {
        Result result;
        QSemaphore done;
    };
    auto shared = std::make_shared<Shared>();
    // Copied so that the job never touches this object, which may be gone when a late job runs.
    const QString service = m_service;
    jobQueue().async([shared, op, name, data, service] {
        QKeychain::Job* job = nullptr;
        if (op == Op::Read) {
            job = new QKeychain::ReadPasswordJob(service);
        } else if (op == Op::Write) {
            auto* w = new QKeychain::WritePasswordJob(service);
            w->setBinaryData(data);
            job = w;
        } else {
            job = new QKeychain::DeletePasswordJob(service);
        }
        // The job deletes itself after finished, so nothing here frees it.
        job->setAutoDelete(true);
        // Without a backend the job must fail rather than store the secret as plain text.
        job->setInsecureFallback(false);
        job->setKey(name);
        QObject::connect(
            job, &QKeychain::Job::finished, jobQueue().context(), [shared, op](QKeychain::Job* j) {
                if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound)
                    qWarning("keychain job: %d %s", int(j->error()), qPrintable(j->errorString()));
                Result& result = shared->result;
                switch (j->error()) {
                    case QKeychain::NoError:
                        result.ok = true;
                        if (op == Op::Read)
                            result.data = static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
                        break;
                    // An absent entry is an answer: deleting it succeeds, and a read tells it
                    // apart by missing.
                    case QKeychain::EntryNotFound:
                        result.ok = true;
                        result.missing = true;
                        break;
                    // Only these errors and a timeout count as a failed backend; others, such as a
                    // denied access, leave the flags false and the backend as it is.
                    case QKeychain::NoBackendAvailable:
                    case QKeychain::NotImplemented:
                    case QKeychain::OtherError:
                        result.backendFailed = true;
                        break;
                    default:
                        break;
                }
                shared->done.release();
            });
        job->start();
    });
    if (!shared->done.tryAcquire(1, m_timeoutMs.load())) {
        Result gaveUp;
        gaveUp.backendFailed = true;  // a bus that never answers
        return gaveUp;
    }
    return shared->result;  // written before the release that was acquired
}

void Keychain::setTimeoutMs(int ms) {
    m_timeoutMs = ms;
}

QVariant Keychain::value(const QString& name) {
    {
        // The lock ends with this block, so other threads can use the cache while run waits.
        QMutexLocker lock(&m_mutex);
        if (m_cache.contains(name)) return m_cache.value(name);
        if (m_backend == Backend::Memory || m_knownAbsent.contains(name)) return {};
    }
    const Result r = run(Op::Read, name, {});
    QMutexLocker lock(&m_mutex);
    if (r.backendFailed) {
        // The test keeps a second failing call from warning again.
        if (m_backend == Backend::SecretService) fallBackToMemory(QStringLiteral("read failed"));
        // Another thread may have stored the name in memory during the wait; otherwise this is
        // invalid.
        return m_cache.value(name);
    }
    if (!r.ok || r.missing) {
        m_knownAbsent.insert(name, true);
        return {};
    }
    const QVariant v = Json::parse(r.data);
    m_cache.insert(name, v);
    return v;
}

bool Keychain::setValue(const QString& name, const QVariant& value) {
    if (Json::isNull(value)) return remove(name);
    {
        QMutexLocker lock(&m_mutex);
        if (m_backend == Backend::Memory) {
            // The name may stay in m_knownAbsent, because value looks in m_cache first.
            m_cache.insert(name, value);
            return true;
        }
    }
    const Result r = run(Op::Write, name, Json::write(value));
    QMutexLocker lock(&m_mutex);
    if (r.backendFailed && m_backend == Backend::SecretService)
        fallBackToMemory(QStringLiteral("write failed"));
    // After a fallback, by this call or another thread's, the value is kept in memory and counts
    // as stored; any other failure returns false with the cache unchanged.
    if (r.ok || m_backend == Backend::Memory) {
        m_cache.insert(name, value);
        m_knownAbsent.remove(name);
        return true;
    }
    return false;
}

bool Keychain::remove(const QString& name) {
    {
        QMutexLocker lock(&m_mutex);
        // Forgotten before the job runs, so reads during the wait already find the name absent.
        m_cache.remove(name);
        m_knownAbsent.insert(name, true);
        if (m_backend == Backend::Memory) return true;
    }
    const Result r = run(Op::Delete, name, {});
    return r.ok || r.backendFailed;
}
