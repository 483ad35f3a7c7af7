/*
 * Keeps a list of ids in a property list file that is read afresh for every call. One shared owner
 * per path holds the lock, so an addition reads, checks and writes without another thread of this
 * program coming between.
 */
#include "ServiceCore/FontsCore/KXFontIdListFile.h"

#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <memory>

KXFontIdListFile& KXFontIdListFile::forPath(const QString& path) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<KXFontIdListFile>> owners;
    // Relative and absolute spellings of a path must meet in one owner, or two locks would guard
    // one file.
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&mutex);
    std::shared_ptr<KXFontIdListFile>& owner = owners[key];
    if (!owner) owner.reset(new KXFontIdListFile(key));
    return *owner;
}

QStringList KXFontIdListFile::read(bool* damaged) const {
    *damaged = false;
    // A missing file is simply an empty list, not a damaged one.
    if (!QFileInfo::exists(m_path)) return {};
    const QVariant value = PropertyList::read(m_path);
    if (value.typeId() != QMetaType::QVariantList) {
        *damaged = true;
        return {};
    }
    QStringList ids;
    for (const QVariant& v : value.toList()) {
        const QString id = v.toString();
        if (!id.isEmpty() && !ids.contains(id)) ids.append(id);
    }
    return ids;
}

QStringList KXFontIdListFile::ids() const {
    QMutexLocker lock(&m_mutex);
    bool damaged = false;
    return read(&damaged);
}

// True only when the id was new and has been written; false means it was already listed or the
// write failed.
bool KXFontIdListFile::add(const QString& id) {
    QMutexLocker lock(&m_mutex);
    bool damaged = false;
    QStringList ids = read(&damaged);
    if (ids.contains(id)) return false;
    if (damaged) {
        // Keep what cannot be read instead of writing over it.
        const QString aside = m_path + ".damaged";
        // QFile::rename does not replace an existing file, so an earlier set-aside copy has to go
        // first.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        KXLogError(QStringLiteral("id list unreadable, kept as %1").arg(aside));
    }
    ids.append(id);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QVariantList list;
    for (const QString& i : ids) list.append(i);
    QString why;
    if (!PropertyList::write(m_path, list, &why)) {
        KXLogError(QStringLiteral("id list not written: %1: %2").arg(m_path, why));
        return false;
    }
    return true;
}
