/*
 * Holds the settings in a map in memory and saves the whole map as JSON. Callers on any thread
 * meet at m_mutex, while the file is written from a copy on the m_writer queue, so a slow disk
 * does not hold the lock. A change marks the map dirty and queues one write, which also takes in
 * the changes made before it starts.
 */
#include "Platform/Defaults/UserDefaults.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/SaveWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(KXPaths::defaultsFile());
    return defaults;
}

UserDefaults::UserDefaults(const QString& path)
    : m_path(path), m_writer(std::make_unique<Dispatch::SerialQueue>("velvo.defaults")) {
    reload();
}

// Also waits for a queued write, whose task uses this object.
UserDefaults::~UserDefaults() {
    synchronize();
}

void UserDefaults::reload() {
    // An empty task returns once the writes queued before it have run, so the file is read after
    // them.
    m_writer->sync([] {});
    QFile file(m_path);
    // Stays empty when the file cannot be opened, as on a first run.
    QVariantMap values;
    if (file.open(QIODevice::ReadOnly)) values = Json::parse(file.readAll()).toMap();
    QMutexLocker lock(&m_mutex);
    m_values = values;
    m_dirty = false;
}

QVariant UserDefaults::value(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

bool UserDefaults::contains(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QString UserDefaults::string(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.isValid() ? Json::toText(v) : fallback;
}

qint64 UserDefaults::integer(const QString& key, qint64 fallback) const {
    return Json::toInt(value(key), fallback);
}

bool UserDefaults::boolean(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    // QVariant would take the text "no" for true; here text other than these three words is false.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().toLower();
        return t == "1" || t == "yes" || t == "true";
    }
    return v.toBool();
}

QVariantMap UserDefaults::map(const QString& key) const {
    return value(key).toMap();
}
QVariantList UserDefaults::list(const QString& key) const {
    return value(key).toList();
}

QVariantMap UserDefaults::all() const {
    QMutexLocker lock(&m_mutex);
    return m_values;
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    {
        QMutexLocker lock(&m_mutex);
        if (Json::isNull(value)) {
            // Removing an absent key changes nothing, so no write is queued.
            if (!m_values.remove(key)) return;
        } else {
            m_values.insert(key, value);
        }
        m_dirty = true;
    }
    // Called after the lock is released, because scheduleWrite takes the same non-recursive mutex.
    scheduleWrite();
}

void UserDefaults::remove(const QString& key) {
    setValue(key, QVariant());
}

void UserDefaults::scheduleWrite() {
    {
        QMutexLocker lock(&m_mutex);
        // Three changes before the write starts thus cost one write, not three.
        if (m_writeScheduled) return;
        m_writeScheduled = true;
    }
    m_writer->async([this] { writeNow(); });
}

bool UserDefaults::synchronize() {
    bool ok = true;
    m_writer->sync([&] { ok = writeNow(); });
    return ok;
}

// Runs on the writer queue only, so two writes never interleave.
bool UserDefaults::writeNow() {
    QVariantMap snapshot;
    {
        QMutexLocker lock(&m_mutex);
        // Cleared under the same lock as the copy: a later change is not in the snapshot and must
        // queue a write of its own.
        m_writeScheduled = false;
        if (!m_dirty) return true;
        snapshot = m_values;
        // Cleared before saving, so a change made during the save stays marked when the save
        // succeeds.
        m_dirty = false;
    }
    QString why;
    const bool ok = saveWhole(m_path, Json::write(snapshot, true), &why);
    if (!ok) {
        QMutexLocker lock(&m_mutex);
        m_dirty = true;  // try again with the next change
    }
    // Told once while the writes keep failing, and again after one went through.
    if (!ok && !m_failing) qWarning("settings not saved: %s", qPrintable(why));
    m_failing = !ok;
    return ok;
}
