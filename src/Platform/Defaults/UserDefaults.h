#pragma once
// The program's small persistent values, kept in one JSON file. Every change
// is written to disk soon after on a writer thread; synchronize() writes at
// once and waits for the disk (tens to hundreds of milliseconds on a busy
// disk: pages leave the write to the writer). Setting an absent (invalid or
// null) value removes the key.
// Values are JSON-shaped: text, numbers, booleans, lists and maps.

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace Dispatch {
class SerialQueue;
}

class UserDefaults {
  public:
    static UserDefaults& standard();

    explicit UserDefaults(const QString& path);
    ~UserDefaults();

    QVariant value(const QString& key) const;  // invalid when absent
    bool contains(const QString& key) const;
    QString string(const QString& key, const QString& fallback = {}) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    bool boolean(const QString& key, bool fallback = false) const;
    QVariantMap map(const QString& key) const;
    QVariantList list(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    QVariantMap all() const;

    // Writes pending changes now; false when the file cannot be written.
    bool synchronize();
    // Drops the in-memory values and reads the file again (as a new run would,
    // once the writes under way are done).
    void reload();
    QString path() const { return m_path; }

  private:
    void scheduleWrite();
    bool writeNow();

    QString m_path;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    bool m_failing = false;  // the last write failed (writer queue only)
    std::unique_ptr<Dispatch::SerialQueue> m_writer;
};

// The program's own defaults file.
inline UserDefaults& defaults() {
    return UserDefaults::standard();
}
