#pragma once
// Named notifications with a dictionary payload. Delivery is synchronous, on
// the thread that posts. An observer may be removed at any time, also from
// inside a delivery; an owner that is a QObject is removed when it is destroyed.

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct KXNotification {
    QString name;
    const void* object = nullptr;  // the sender, when the poster names one
    QVariantMap userInfo;
};

class KXNotificationCenter {
  public:
    using Handler = std::function<void(const KXNotification&)>;

    static KXNotificationCenter& defaultCenter();

    KXNotificationCenter() = default;
    ~KXNotificationCenter();
    KXNotificationCenter(const KXNotificationCenter&) = delete;
    KXNotificationCenter& operator=(const KXNotificationCenter&) = delete;

    // Observes name from any sender (object == nullptr) or from object only.
    void addObserver(const QString& name, const void* owner, Handler fn, const void* object = nullptr);
    // As above; the observation ends when owner is destroyed.
    void addObserver(const QString& name, const QObject* owner, Handler fn, const void* object = nullptr);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const QString& name);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void post(const QString& name, const QVariantMap& userInfo) { post(name, nullptr, userInfo); }

    int observerCount(const QString& name) const;

  private:
    struct Entry {
        QString name;
        const void* owner;
        const void* object;
        Handler fn;
        std::atomic<bool> alive{true};
    };
    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
    // Owners whose destruction removes their observers; the watch ends with the centre.
    QHash<const void*, QMetaObject::Connection> m_watchedOwners;
};
