/*
 * Builds two lists of local fonts, one from folder contents and one from a property list, and
 * keeps each in an optional member so that later calls on the same object do not go back to the
 * disk. An empty result is kept too, since the optional then holds a value.
 */
#include "Home/HomeData/KXHomeLocalManager.h"

#include "Platform/Paths/KXPaths.h"
#include "Platform/PropertyList/PropertyList.h"
#include "ServiceCore/FontsCore/KXFontNamesCache.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"

#include <QDir>

namespace {

// Every entry of the folder by name, hidden ones included.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void appendFonts(QVariantList& list, const QString& folder, const QStringList& names) {
    for (const QString& name : names) {
        if (name == QLatin1String(".DS_Store")) continue;
        list << KXFontsCore::sharedKXFontsCore().fontBaseInfoByFontPath(folder + '/' + name);
    }
}

}  // namespace

QVariantList KXHomeLocalManager::localFontsArray() {
    if (m_localFontsArray) return *m_localFontsArray;
    QVariantList list;
    const QString user = KXPaths::userFontsDir();
    appendFonts(list, user, entries(user));
    for (const QString& folder : KXPaths::machineFontsDirs()) {
        const QStringList names = entries(folder);
        // Raw entries are counted, .DS_Store included: folders with 0 to 2 names are passed over,
        // and the first with 3 or more ends the search.
        if (names.size() < 3) continue;
        appendFonts(list, folder, names);
        break;
    }
    m_localFontsArray = list;
    return list;
}

QVariantList KXHomeLocalManager::recentLocalFontsArray() {
    if (m_recentLocalFontsArray) return *m_recentLocalFontsArray;
    QVariantList list;
    for (const QVariant& entry : PropertyList::read(KXFontNamesCache::defaultFilePath()).toList()) {
        const QVariantMap one = entry.toMap();
        // QVariantMap sorts by key, so first() is the value under the smallest key; it needs a
        // non-empty map.
        if (!one.isEmpty()) list << one.first();
    }
    m_recentLocalFontsArray = list;
    return list;
}
