/*
 * Holds the session's shared state in one process-wide object. The methods here take the same
 * mutex for each access and work on whole values or single entries. Where a decision and a change
 * belong together, as in registering a download or throttling activation, both happen under one
 * lock, so two threads cannot both win. Callers get copies, and changing a copy does not touch the
 * stored state.
 */
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include "Platform/Clock/Clock.h"

#include <QMutexLocker>

namespace {
const QString kMainModule = QStringLiteral("主程序");
constexpr qint64 kActivationIntervalMs = 10000;
}  // namespace

KXGlobalDataBase& KXGlobalDataBase::sharedKXGlobalDataBase() {
    static KXGlobalDataBase instance;
    return instance;
}

// The getter fills in the default itself, which is why it is not const. Setting an empty text
// therefore brings the default back at the next read.
QString KXGlobalDataBase::currentModule() {
    QMutexLocker lock(&m_mutex);
    if (m_currentModule.isEmpty()) m_currentModule = kMainModule;
    return m_currentModule;
}

void KXGlobalDataBase::setCurrentModule(const QString& value) {
    QMutexLocker lock(&m_mutex);
    m_currentModule = value;
}

QString KXGlobalDataBase::error_tag() {
    QMutexLocker lock(&m_mutex);
    if (m_errorTag.isEmpty()) m_errorTag = kMainModule;
    return m_errorTag;
}

void KXGlobalDataBase::setError_tag(const QString& value) {
    QMutexLocker lock(&m_mutex);
    m_errorTag = value;
}

// Writes a locked getter and setter for one bool member; the lock makes the method pair usable
// across threads.
#define KX_FLAG(getter, setter, member)         \
    bool KXGlobalDataBase::getter() const {     \
        QMutexLocker lock(&m_mutex);            \
        return member;                          \
    }                                           \
    void KXGlobalDataBase::setter(bool value) { \
        QMutexLocker lock(&m_mutex);            \
        member = value;                         \
    }
KX_FLAG(isEnLanguage, setEnLanguage, m_enLanguage)
KX_FLAG(isPartialUpdate, setPartialUpdate, m_partialUpdate)
KX_FLAG(isReopen, setIsReopen, m_reopen)
KX_FLAG(familyFontState, setFamilyFontState, m_familyFontState)
#undef KX_FLAG

QString KXGlobalDataBase::getNowTimeTimestamp() const {
    return QString::number(Clock::current().msecsSinceEpoch());
}

// Only a granted call moves the stored time; refused ones do not extend the wait. The interval
// must be exceeded: after a grant at 1000 ms, a call at 11000 is refused and one at 11001 is
// granted.
bool KXGlobalDataBase::shouldBeActivate() {
    const QString now = getNowTimeTimestamp();
    QMutexLocker lock(&m_mutex);
    if (m_lastActivationTime.isEmpty()) {
        m_lastActivationTime = now;
        return true;
    }
    if (now.toLongLong() - m_lastActivationTime.toLongLong() > kActivationIntervalMs) {
        m_lastActivationTime = now;
        return true;
    }
    return false;
}

QVariantMap KXGlobalDataBase::downLoadTasksDic() const {
    QMutexLocker lock(&m_mutex);
    return m_downLoadTasks;
}

// Replaces the whole map. Reading a copy, changing it and setting it back would lose a download
// registered in between, so single changes belong in registerDownLoadTask and removeDownLoadTask.
void KXGlobalDataBase::setDownLoadTasksDic(const QVariantMap& value) {
    QMutexLocker lock(&m_mutex);
    m_downLoadTasks = value;
}

// Test and insert share one lock: of two threads asking for the same URL, one gets true. The URL
// stays taken until it is removed or the map is replaced.
bool KXGlobalDataBase::registerDownLoadTask(const QString& url, const QVariant& entry) {
    QMutexLocker lock(&m_mutex);
    if (m_downLoadTasks.contains(url)) return false;
    m_downLoadTasks.insert(url, entry);
    return true;
}

bool KXGlobalDataBase::hasDownLoadTask(const QString& url) const {
    QMutexLocker lock(&m_mutex);
    return m_downLoadTasks.contains(url);
}

void KXGlobalDataBase::removeDownLoadTask(const QString& url) {
    QMutexLocker lock(&m_mutex);
    m_downLoadTasks.remove(url);
}

QVariantMap KXGlobalDataBase::activationDataDic() const {
    QMutexLocker lock(&m_mutex);
    return m_activationData;
}

void KXGlobalDataBase::setActivationDataDic(const QVariantMap& value) {
    QMutexLocker lock(&m_mutex);
    m_activationData = value;
}

// An unknown key gives an empty map, the same as a stored empty record.
QVariantMap KXGlobalDataBase::activationRecord(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_activationData.value(key).toMap();
}

// value() hands out a copy, so the changed record has to be put back. The other fields are kept,
// and an unknown key starts a new record: setting "start" on a record holding "end" leaves both.
void KXGlobalDataBase::setActivationValue(const QString& key, const QString& field, const QVariant& value) {
    QMutexLocker lock(&m_mutex);
    QVariantMap record = m_activationData.value(key).toMap();
    record.insert(field, value);
    m_activationData.insert(key, record);
}

void KXGlobalDataBase::setActivationRecord(const QString& key, const QVariantMap& record) {
    QMutexLocker lock(&m_mutex);
    m_activationData.insert(key, record);
}

void KXGlobalDataBase::removeActivationRecord(const QString& key) {
    QMutexLocker lock(&m_mutex);
    m_activationData.remove(key);
}
