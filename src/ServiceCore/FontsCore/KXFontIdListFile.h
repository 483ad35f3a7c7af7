#pragma once
// One property-list file of font ids (decimal texts in the order of addition,
// no duplicates) with one owner in the process. Additions may come from any
// thread: they are serialised, and each re-reads the file before writing it,
// so no addition overwrites another.

#include <QMutex>
#include <QString>
#include <QStringList>

class KXFontIdListFile {
  public:
    // The owner of the file at path (created on first use, kept for the process).
    static KXFontIdListFile& forPath(const QString& path);

    QString path() const { return m_path; }
    // The ids now in the file; empty when it is missing or damaged.
    QStringList ids() const;
    // Appends id when the file lacks it and writes the file atomically; true when
    // it was appended. A damaged file is kept beside the new one as "<name>.damaged".
    bool add(const QString& id);

  private:
    explicit KXFontIdListFile(QString path) : m_path(std::move(path)) {}
    QStringList read(bool* damaged) const;

    const QString m_path;
    mutable QMutex m_mutex;
};
