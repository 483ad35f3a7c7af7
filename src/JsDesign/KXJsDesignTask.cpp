/*
 * Keeps the list of fonts offered to the design tool and mirrors it as JSON on disk. Adding or
 * removing a single font also writes the file, while the load and unload methods change only the
 * list, so writeJsDesignJsonfile has to follow for their result to reach the file. One mutex
 * guards both list and file; database queries and font analysis run before it is taken. The ids of
 * store fonts to load or unload come from m_memberCore.
 */
#include "JsDesign/KXJsDesignTask.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/SaveWhole.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>

namespace {

// Ids are compared as text, so a numeric 57 and the text "57" count as the same font.
QString idOf(const QVariant& entry) {
    return Json::toText(entry.toMap().value(QStringLiteral("id")));
}

QString withTilde(const QString& path) {
    const QString home = QDir::cleanPath(KXPaths::home());
    // The slash in the test keeps /home/u2/a.ttf from matching the home folder /home/u, while
    // /home/u/fonts/a.ttf becomes ~/fonts/a.ttf.
    if (path.startsWith(home + "/")) return "~" + path.mid(home.size());
    return path;
}

}  // namespace

KXJsDesignTask& KXJsDesignTask::sharedKXJsDesignTask() {
    static KXJsDesignTask* task = new KXJsDesignTask();  // lives as long as the process
    return *task;
}

QString KXJsDesignTask::jsonFilePath() {
    return KXPaths::kxDataDir() + "/activation/activation.json";
}

QString KXJsDesignTask::designToolFontPath(const QString& fileName) {
    return withTilde(QDir::cleanPath(KXPaths::userFontsDir()) + "/" + fileName);
}

QVariantList KXJsDesignTask::allUsedFonts() const {
    QMutexLocker lock(&m_mutex);
    return m_allUsedFonts;
}

void KXJsDesignTask::addFontInfo(const QVariantMap& fontInfo, const QString& fontid) {
    // The block runs after this call has returned, so it holds copies of the arguments. The plain
    // this stays valid because the shared task is never deleted.
    Dispatch::after(kAddDelayMs, [this, fontInfo, fontid] { addNow(fontInfo, fontid); });
}

void KXJsDesignTask::addNow(const QVariantMap& fontInfo, const QString& fontid) {
    const bool hasEntry = !fontInfo.isEmpty();
    const bool hasId = !fontid.isEmpty();
    if (!hasEntry && !hasId) return;
    // When both arguments are given, the id text, not the entry's own id, decides whether the font
    // is already listed.
    const QString key = hasId ? fontid : idOf(fontInfo);
    {
        // This early look spares the queries for a listed font. The lock is released before them,
        // so the list may change and the check has to be repeated before appending.
        QMutexLocker lock(&m_mutex);
        for (const QVariant& entry : std::as_const(m_allUsedFonts))
            if (idOf(entry) == key) return;
    }
    // The sources answer outside the lock: they query databases.
    const QStringList active = KXUserCenterConfig::sharedKXUserCenterConfig().webActiveFontList();
    QVariantList added;
    if (hasEntry && active.contains(idOf(fontInfo))) {
        QVariantMap entry = fontInfo;
        entry.insert("id", idOf(fontInfo));
        // Only the file name of the given path survives: /tmp/x/a.ttf is listed as a.ttf in the
        // user's font folder.
        entry.insert("path", designToolFontPath(QFileInfo(fontInfo.value("path").toString()).fileName()));
        added.append(entry);
    }
    if (hasId) added += KXBaseDBManager::shareDBManager().jsDesignFontInfoByFontids(fontid);

    QMutexLocker lock(&m_mutex);
    for (const QVariant& entry : std::as_const(m_allUsedFonts))
        if (idOf(entry) == key) return;  // added meanwhile
    m_allUsedFonts += added;
    writeLocked();
}

void KXJsDesignTask::removeFontInfoByfontid(const QString& fontid) {
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < m_allUsedFonts.size(); ++i) {
        if (idOf(m_allUsedFonts.at(i)) == fontid) {
            // Later entries move down by one here, which does no harm because the loop ends with
            // this removal.
            m_allUsedFonts.removeAt(i);
            writeLocked();
            return;
        }
    }
}

void KXJsDesignTask::loadAllNormalFontInfo() {
    const QVariant installed = PropertyList::read(KXPaths::fontsDownloadDir() + "/fontsPlist.plist");
    const QVariantMap byName = installed.toMap();
    // Anything that does not convert to a map with entries leaves the list as it was.
    if (byName.isEmpty()) return;
    QStringList paths;
    for (const QVariant& path : byName) paths << path.toString();
    const QVariantList answer = KXLocalFontsAnalyzer().jsDesignFontInfoByFontPaths(paths);
    QMutexLocker lock(&m_mutex);
    // Entries are compared as a whole, so loading the same answer again adds nothing.
    for (const QVariant& entry : answer)
        if (!m_allUsedFonts.contains(entry)) m_allUsedFonts.append(entry);
}

void KXJsDesignTask::replaceStoreEntries(const QStringList& ids) {
    if (ids.isEmpty()) return;
    const QVariantList answer = KXBaseDBManager::shareDBManager().jsDesignFontInfoByFontids(ids.join(","));
    // Removal and append happen under one lock, so no reader sees the list between them. With 1,
    // 2, 3 listed and ids 2, 3 given, 1 stays and the store's answer for 2 and 3 goes to the end;
    // an id the store does not answer drops out.
    QMutexLocker lock(&m_mutex);
    const QSet<QString> replaced(ids.cbegin(), ids.cend());
    m_allUsedFonts.removeIf([&](const QVariant& entry) { return replaced.contains(idOf(entry)); });
    m_allUsedFonts += answer;
}

void KXJsDesignTask::loadAllMemoryFontInfo() {
    replaceStoreEntries(m_memberCore.memoryOtherFontsList());
}

void KXJsDesignTask::loadAllMemberFontInfo() {
    replaceStoreEntries(m_memberCore.memoryMemberFontsList());
}

void KXJsDesignTask::removeEntriesOf(const QStringList& ids) {
    const QSet<QString> removed(ids.cbegin(), ids.cend());
    QMutexLocker lock(&m_mutex);
    m_allUsedFonts.removeIf([&](const QVariant& entry) { return removed.contains(idOf(entry)); });
}

void KXJsDesignTask::unloadAllMemberFontInfo() {
    // The ids are those m_memberCore reports at this moment; entries of fonts it no longer reports
    // stay listed.
    removeEntriesOf(m_memberCore.memoryMemberFontsList());
}

void KXJsDesignTask::unloadAllMemoryFontInfo() {
    removeEntriesOf(m_memberCore.memoryOtherFontsList());
}

void KXJsDesignTask::writeJsDesignJsonfile() {
    QMutexLocker lock(&m_mutex);
    writeLocked();
}

void KXJsDesignTask::removeJsDesignJsonfile() {
    QMutexLocker lock(&m_mutex);
    m_allUsedFonts.clear();
    if (QFileInfo::exists(jsonFilePath())) QFile::remove(jsonFilePath());
}

// The caller must hold m_mutex. It is not recursive, so locking it again here would deadlock.
void KXJsDesignTask::writeLocked() {
    const QString path = jsonFilePath();
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(dir) && !QDir().mkpath(dir)) QDir().mkpath(dir);

    if (m_allUsedFonts.isEmpty()) {
        KXLogInfo(QStringLiteral("jsdesign:暂未使用墨集字体"));
        if (QFileInfo::exists(path)) QFile::remove(path);
        return;
    }
    QVariantList fonts;
    for (const QVariant& v : std::as_const(m_allUsedFonts)) {
        QVariantMap entry = v.toMap();
        // The list keeps ids as text but the file has them as numbers: "57" is written as 57. The
        // change is made on a copy, so the list itself keeps its form.
        entry.insert("id", Json::toInt(entry.value("id")));
        fonts.append(entry);
    }
    // Json::write never escapes "/", so paths come out as the design tool reads them.
    const QByteArray text = Json::write(QVariantMap{{"fonts", fonts}}, true);
    // Returning before saveWhole leaves a file from an earlier write in place.
    if (text.isEmpty()) {
        KXLogInfo(QStringLiteral("jsdesign:转化json失败,%1").arg(QStringLiteral("not serialisable")));
        return;
    }
    QString why;
    if (!saveWhole(path, text, &why)) {
        KXLogInfo(QStringLiteral("jsdesign:写入json失败，%1").arg(why));
        return;
    }
    KXLogInfo(QStringLiteral("jsdesign:写入json成功"));
}
