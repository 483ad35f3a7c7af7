#include "ServiceCore/FontsCore/KXFontsCore.h"

#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/FontsCore/KXAppChooser.h"
#include "ServiceCore/FontsCore/KXChangeFontTask.h"
#include "ServiceCore/FontsCore/KXFontLookup.h"
#include "ServiceCore/FontsCore/KXFontNameReader.h"
#include "ServiceCore/FontsCore/KXFontNamesCache.h"

KXFontsCore& KXFontsCore::sharedKXFontsCore() {
    static KXFontsCore core;
    return core;
}

void KXFontsCore::activeFontsBypath(const QString& path, VoidBlock, VoidBlock) {
    Dispatch::async(Dispatch::Priority::Default, [task = KXChangeFontTask::create(path)] { task->start(); });
}

int KXFontsCore::getChooseApp() {
    return KXAppChooser::chooseFrontmost().type;
}

QVariantMap KXFontsCore::activeWithPath(const QString& path, int) {
    auto& cache = KXFontNamesCache::shared();
    if (auto cached = cache.takeToFront(path)) return *cached;
    const QVariantMap names = KXFontNameReader::read(path);
    // A font that could not be read is read again next time rather than
    // remembered without names.
    if (names.size() > 1) cache.insertAtFront(path, names);
    return names;
}

QVariantMap KXFontsCore::getfontnamesBypath(const QString& path, int) {
    auto& cache = KXFontNamesCache::shared();
    if (auto cached = cache.takeToFront(path)) return *cached;
    const auto read = KXFontLookup::shared().namesOfFile(path);
    QVariantMap names = KXFontNameReader::dictionary(path, read);
    names.remove(QStringLiteral("FamilyName"));
    if (!read || read->postScript.isEmpty()) names.remove(QStringLiteral("pName"));
    if (names.size() > 1) cache.insertAtFront(path, names, KXFontNamesCache::Write::Now);
    return names;
}

QString KXFontsCore::runScptTaskWithScptStr(const QString& scptStr, const QString& ttfPath) {
    KXChangeFontTask::create(ttfPath)->runScript(scptStr);
    return QString("");
}

void KXFontsCore::sketchSetFontName(const QString& fontName, const QString& ttfPath) {
    KXChangeFontTask::create(ttfPath)->setSketchFont(fontName);
}
