/*
 * Keeps observers as shared entries in the order they were added and calls those that match a
 * posted name and sender. post copies the matching entries under m_mutex and calls them after
 * releasing it, so handlers may add, remove or post themselves. The alive flag links removal to
 * deliveries already under way.
 */
#include "Platform/Notifications/KXNotificationCenter.h"

#include <QMutexLocker>
#include <algorithm>

KXNotificationCenter& KXNotificationCenter::defaultCenter() {
    static KXNotificationCenter center;
    return center;
}

KXNotificationCenter::~KXNotificationCenter() {
    QMutexLocker lock(&m_mutex);
    // The watches capture this, so an owner destroyed later must not reach them.
    for (const QMetaObject::Connection& watch : std::as_const(m_watchedOwners)) QObject::disconnect(watch);
}

void KXNotificationCenter::addObserver(const QString& name, const void* owner, Handler fn,
                                       const void* object) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->owner = owner;
    entry->object = object;
    entry->fn = std::move(fn);
    QMutexLocker lock(&m_mutex);
    m_entries.push_back(std::move(entry));
}

void KXNotificationCenter::addObserver(const QString& name, const QObject* owner, Handler fn,
                                       const void* object) {
    // Takes and releases m_mutex itself, so it must come before the lock below; the mutex is not
    // recursive.
    addObserver(name, static_cast<const void*>(owner), std::move(fn), object);
    if (!owner) return;
    QMutexLocker lock(&m_mutex);
    // One watch per owner is enough, as it removes all of the owner's entries.
    if (m_watchedOwners.contains(owner)) return;
    m_watchedOwners.insert(owner, QObject::connect(owner, &QObject::destroyed, [this, owner] {
                               // Also locks m_mutex, so the lock here is taken only after it
                               // returns.
                               removeObserver(owner);
                               QMutexLocker lock(&m_mutex);
                               m_watchedOwners.remove(owner);
                           }));
}

void KXNotificationCenter::removeObserver(const void* owner) {
    QMutexLocker lock(&m_mutex);
    auto it = std::remove_if(m_entries.begin(), m_entries.end(), [&](const auto& e) {
        if (e->owner != owner) return false;
        // A post that has already copied this entry sees the flag and skips it.
        e->alive = false;
        return true;
    });
    m_entries.erase(it, m_entries.end());
}

void KXNotificationCenter::removeObserver(const void* owner, const QString& name) {
    QMutexLocker lock(&m_mutex);
    auto it = std::remove_if(m_entries.begin(), m_entries.end(), [&](const auto& e) {
        if (e->owner != owner || e->name != name) return false;
        e->alive = false;
        return true;
    });
    m_entries.erase(it, m_entries.end());
}

void KXNotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& e : m_entries) {
            if (e->name == name && (!e->object || e->object == object)) targets.push_back(e);
        }
    }
    const KXNotification note{name, object, userInfo};
    for (const auto& e : targets) {
        // Tested right before each call, so a handler can stop the ones after it.
        if (e->alive) e->fn(note);
    }
}

int KXNotificationCenter::observerCount(const QString& name) const {
    QMutexLocker lock(&m_mutex);
    return int(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->name == name; }));
}
