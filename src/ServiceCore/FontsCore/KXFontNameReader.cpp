/*
 * Turns a path or a prefixed pseudo path into a dictionary of font names. read() chooses the
 * source by prefix, asks the lookup for the names and hands them to dictionary(), which applies
 * the fallbacks and drops empty names; baseInfo() goes straight to the file with fallbacks of its
 * own. The member-font loader is shared by the whole process and guarded by a mutex. A font that
 * cannot be read still gives a dictionary, with "ttfPath" as its only key.
 */
#include "ServiceCore/FontsCore/KXFontNameReader.h"

#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex loaderMutex;
KXFontNameReader::MemberFontLoader memberLoader;

const QString kHelvetica = QStringLiteral("Helvetica");

void insertIfPresent(QVariantMap& map, const QString& key, const QString& value) {
    if (!value.isEmpty()) map.insert(key, value);
}

}  // namespace

void KXFontNameReader::setMemberFontLoader(MemberFontLoader loader) {
    QMutexLocker lock(&loaderMutex);
    memberLoader = std::move(loader);
}

QVariantMap KXFontNameReader::read(const QString& path, KXFontLookup& lookup) {
    // The module and tag label a crash report should reading the font crash us.
    auto& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("字体解析出错"));
    global.setError_tag(QStringLiteral("字体解析"));

    std::optional<KXFontFileNames> names;
    // The prefix is searched for anywhere in the text, not just at its start:
    // "KXPSName:Arial-BoldMT" asks the lookup for "Arial-BoldMT".
    if (path.contains(KXPSNamePrefix)) {
        names = lookup.namesOfPostScriptName(QString(path).remove(KXPSNamePrefix));
    } else if (path.contains(KXMemberFontPrefix)) {
        const QString fontId = path.mid(path.indexOf(KXMemberFontPrefix) + KXMemberFontPrefix.size());
        MemberFontLoader loader;
        {
            // The loader is copied under the lock and called after its release, so a slow load
            // does not block setMemberFontLoader, and a loader that calls it cannot deadlock.
            QMutexLocker lock(&loaderMutex);
            loader = memberLoader;
        }
        const QString file = loader ? loader(fontId) : QString();
        if (file.isEmpty())
            KXLogError(QStringLiteral("member font %1 could not be loaded").arg(fontId));
        else
            names = lookup.namesOfFile(file);
    } else {
        names = lookup.namesOfFile(path);
    }
    if (!names) KXLogError(QStringLiteral("no font names in %1").arg(path));
    return dictionary(path, names);
}

QVariantMap KXFontNameReader::dictionary(const QString& path, const std::optional<KXFontFileNames>& names) {
    QVariantMap dict{{QStringLiteral("ttfPath"), path}};
    if (!names) return dict;
    QString name = names->localizedFamily.isEmpty() ? names->family : names->localizedFamily;
    QString postScript = names->postScript;
    // The system's stand-in name for a font it cannot make: our own fonts then
    // carry their real name only as the display name.
    if (name == kHelvetica && postScript.contains(QLatin1String("KX"))) name = names->display;
    // With the family "Helvetica" and no PostScript name, "pName" becomes "Helvetica"; with
    // another family the key is left out.
    if (postScript.isEmpty() && name == kHelvetica) postScript = name;
    insertIfPresent(dict, QStringLiteral("fName"), name);
    insertIfPresent(dict, QStringLiteral("fontname"), name);
    insertIfPresent(dict, QStringLiteral("sName"), names->subfamily);
    insertIfPresent(dict, QStringLiteral("pName"), postScript);
    insertIfPresent(dict, QStringLiteral("FamilyName"), names->family);
    return dict;
}

QVariantMap KXFontNameReader::baseInfo(const QString& path, KXFontLookup& lookup) {
    QVariantMap dict{{QStringLiteral("ttfPath"), path}};
    const std::optional<KXFontFileNames> names = lookup.namesOfFile(path);
    if (!names) return dict;
    QString name = names->localizedFamily.isEmpty() ? names->family : names->localizedFamily;
    if (name == kHelvetica) name = names->display;
    const QString postScript = names->postScript.isEmpty() ? names->display : names->postScript;
    insertIfPresent(dict, QStringLiteral("fName"), name);
    // The family "Foo" with the subfamily "Bold" gives "fName" "Foo" and "fontname" "Foo Bold";
    // dictionary() puts the bare name under both keys.
    insertIfPresent(dict, QStringLiteral("fontname"),
                    names->subfamily.isEmpty() ? name : name + ' ' + names->subfamily);
    insertIfPresent(dict, QStringLiteral("sName"), names->subfamily);
    insertIfPresent(dict, QStringLiteral("pName"), postScript);
    return dict;
}
