/*
 * Registers font files by placing symbolic links in a scope's folder, and answers font lookups
 * from a fontconfig configuration kept in m_config. A registration or removal changes the link
 * under m_mutex and asks for a rescan after the lock is released. The rescan builds a second
 * configuration without that lock, then swaps it in under m_mutex; m_addedSinceRescanStart carries
 * over files that were added while it was loading. Lookups hold m_mutex from the query until its
 * font set is destroyed, so a swap cannot happen in the middle of one.
 */
#include "Platform/FontServices/FontServices.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontCacheWarmUp.h"
#include "Platform/FontServices/FontFile.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Paths/SaveWhole.h"

#include <fontconfig/fontconfig.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>

namespace {

// Borrows the array's bytes without copying them. The pointer lasts only as long as the array is
// alive and unchanged; a temporary is good until the end of the full call expression it is passed
// in.
const FcChar8* fc(const QByteArray& utf8) {
    return reinterpret_cast<const FcChar8*>(utf8.constData());
}

QString fromFc(const FcChar8* s) {
    return QString::fromUtf8(reinterpret_cast<const char*>(s));
}

void setError(FontServices::Error* error, int code, const QString& path, const QString& message) {
    if (error) *error = {code, path, message};
}

QString scopeDir(FontServices::Scope scope) {
    return scope == FontServices::Scope::Session ? KXPaths::sessionFontsDir() : KXPaths::userFontsDir();
}

// One link name per registered path: a digest of the path keeps files of the
// same name from different folders apart.
QString linkPathFor(const QString& absolutePath, FontServices::Scope scope) {
    // Sixteen hex digits are the first 64 bits of the SHA-1. The result depends only on the path's
    // text, so registering, asking and unregistering arrive at the same link without a stored
    // table, even when the font file itself has gone.
    const QByteArray digest =
        QCryptographicHash::hash(absolutePath.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // File names are limited to 255 bytes; the digest alone already identifies the link.
    const QString name = QFileInfo(absolutePath).fileName().right(100);
    // Taking the right end of the name keeps the extension. For a file A.ttf the link's name ends
    // in the 16 digits, a hyphen and A.ttf.
    return scopeDir(scope) + "/velvo-" + QString::fromLatin1(digest) + "-" + name;
}

// The folder is escaped because it lands inside XML: a folder named R&D is written as R&amp;D,
// where the bare ampersand would make the file malformed.
QString sessionConfigText() {
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<!-- Fonts that Velvo makes usable for this login session. -->\n"
               "<fontconfig>\n"
               "  <dir>%1</dir>\n"
               "</fontconfig>\n")
        .arg(KXPaths::sessionFontsDir().toHtmlEscaped());
}

// Both sides go through cleanPath, so /a/fonts/ and /a/fonts count as the same folder. The strings
// belong to the list, so each is converted before FcStrListDone frees it, which also has to run
// after the early break.
bool configHasFontDir(FcConfig* config, const QString& dir) {
    const QString wanted = QDir::cleanPath(dir);
    FcStrList* dirs = FcConfigGetFontDirs(config);
    bool found = false;
    while (FcChar8* d = FcStrListNext(dirs)) {
        if (QDir::cleanPath(fromFc(d)) == wanted) {
            found = true;
            break;
        }
    }
    FcStrListDone(dirs);
    return found;
}

}  // namespace

FontServices& FontServices::shared() {
    // Never destroyed: rescans may still run on a pool thread while the process ends.
    static FontServices* services = new FontServices;
    // The function's static is initialised once even when several threads make the first call
    // together.
    return *services;
}

QString FontServices::sessionConfigFile() {
    return KXPaths::configHome() + "/fontconfig/conf.d/50-velvo-session-fonts.conf";
}

bool FontServices::registerFontsForURL(const QString& path, Scope scope, Error* error) {
    const bool ok = registerOne(path, scope, error);
    if (ok) scheduleRescan();
    return ok;
}

bool FontServices::registerFontsForURLs(const QStringList& paths, Scope scope, QList<Error>* errors) {
    return applyToEach(&FontServices::registerOne, paths, scope, errors);
}

bool FontServices::unregisterFontsForURL(const QString& path, Scope scope, Error* error) {
    const bool ok = unregisterOne(path, scope, error);
    if (ok) scheduleRescan();
    return ok;
}

bool FontServices::unregisterFontsForURLs(const QStringList& paths, Scope scope, QList<Error>* errors) {
    return applyToEach(&FontServices::unregisterOne, paths, scope, errors);
}

// One rescan for the whole batch, however many files changed.
bool FontServices::applyToEach(PathOperation op, const QStringList& paths, Scope scope,
                               QList<Error>* errors) {
    // Two flags, because the result and the rescan ask different questions. With three files of
    // which one fails, the call returns false and appends one error, yet still schedules a rescan
    // for the two that changed.
    bool allOk = true, anyOk = false;
    for (const QString& path : paths) {
        Error error;
        if ((this->*op)(path, scope, &error)) {
            anyOk = true;
        } else {
            allOk = false;
            if (errors) errors->append(error);
        }
    }
    if (anyOk) scheduleRescan();
    return allOk;
}

void FontServices::userFontFilesAdded(const QStringList& paths) {
    if (paths.isEmpty()) return;
    {
        // The wait comes before the lock here and in the other operations, so no thread sits on
        // m_mutex while the warm-up finishes.
        FontCacheWarmUp::wait();
        QMutexLocker lock(&m_mutex);
        FcConfig* fonts = configuration();
        for (const QString& path : paths) {
            const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
            FcConfigAppFontAddFile(fonts, fc(file));
            // Kept until the rescan's configuration has scanned the folder.
            m_addedSinceRescanStart.append(QFile::decodeName(file));
        }
    }
    scheduleRescan();
}

// The checks that need no shared state, including opening the file with FreeType, run before the
// lock, so a slow or broken file does not hold up lookups. The caller schedules the rescan, which
// lets a batch share one.
bool FontServices::registerOne(const QString& path, Scope scope, Error* error) {
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (!info.exists()) {
        setError(error, FileNotFound, path, QStringLiteral("The file does not exist."));
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        setError(error, InsufficientPermissions, path, QStringLiteral("The file cannot be read."));
        return false;
    }
    QString why;
    if (!FontFile::open(absolute, 0, &why)) {
        setError(error, UnrecognizedFormat, path, why);
        return false;
    }
    const QString dir = scopeDir(scope);
    // The slash keeps sibling folders apart: with the folder /a/fonts, the file /a/fonts-old/x.ttf
    // does not match. A file already inside the folder is offered from there, and a link beside it
    // would list it twice.
    if (scope == Scope::User && absolute.startsWith(dir + "/")) {
        setError(error, AlreadyRegistered, path, QStringLiteral("The file lies in the user's font folder."));
        return false;
    }

    FontCacheWarmUp::wait();
    QMutexLocker lock(&m_mutex);
    // Done before the link is made, so a failure here leaves no link behind. Only the session
    // scope depends on this configuration file.
    if (scope == Scope::Session && !ensureSessionConfig(error)) return false;
    QDir().mkpath(dir);
    const QString link = linkPathFor(absolute, scope);
    const QFileInfo linkInfo(link);
    // isSymLink looks at the link itself, so it is also true for a link whose target no longer
    // exists.
    if (linkInfo.isSymLink()) {
        if (linkInfo.symLinkTarget() == absolute) {
            setError(error, AlreadyRegistered, path, QStringLiteral("The file is registered already."));
            return false;
        }
        QFile::remove(link);  // a stale link of the same name
    }
    if (!QFile::link(absolute, link)) {
        setError(error, InsufficientPermissions, path, QStringLiteral("Cannot create %1.").arg(link));
        return false;
    }
    // Usable in this process at once; other processes see it after the rescan.
    FcConfigAppFontAddFile(configuration(), fc(QFile::encodeName(link)));
    // Recorded after the link is on disk and under the same lock. A load already running may have
    // read the folder before the link appeared; reloadConfiguration then adds the entry to the new
    // configuration.
    m_addedSinceRescanStart.append(link);
    return true;
}

// The target is compared too, so a link of the right name that leads elsewhere does not count as a
// registration.
bool FontServices::isRegistered(const QString& path, Scope scope) const {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QFileInfo link(linkPathFor(absolute, scope));
    FontCacheWarmUp::wait();
    QMutexLocker lock(&m_mutex);
    return link.isSymLink() && link.symLinkTarget() == absolute;
}

// Nothing here needs the font file to exist, so a registration can be ended after its file was
// deleted. The path has to give the same absolute path as at registration, or the digest names
// another link.
bool FontServices::unregisterOne(const QString& path, Scope scope, Error* error) {
    const QString link = linkPathFor(QFileInfo(path).absoluteFilePath(), scope);
    FontCacheWarmUp::wait();
    QMutexLocker lock(&m_mutex);
    if (!QFileInfo(link).isSymLink()) {
        setError(error, NotRegistered, path, QStringLiteral("The file is not registered in this scope."));
        return false;
    }
    if (!QFile::remove(link)) {
        setError(error, InsufficientPermissions, path, QStringLiteral("Cannot remove %1.").arg(link));
        return false;
    }
    // Without this, a load in progress would add the removed link to the configuration it is about
    // to install.
    m_addedSinceRescanStart.removeAll(link);
    return true;
}

bool FontServices::ensureSessionConfig(Error* error) {
    const QString file = sessionConfigFile();
    const QByteArray text = sessionConfigText().toUtf8();
    // Runs with m_mutex held, which guards this remembered value. Path and text are kept together,
    // so a change of either the configuration folder or the session folder makes the file be
    // checked again.
    if (m_sessionConfigChecked == file.toUtf8() + text) return true;
    QFile existing(file);
    // A file that already holds exactly this text is left untouched.
    bool onDisk = existing.open(QIODevice::ReadOnly) && existing.readAll() == text;
    if (!onDisk) {
        onDisk = saveWhole(file, text);
    }
    if (onDisk) {
        m_sessionConfigChecked = file.toUtf8() + text;
        return true;
    }
    setError(error, InsufficientPermissions, file, QStringLiteral("Cannot write the fontconfig file."));
    return false;
}

void FontServices::scheduleRescan() {
    // exchange returns the previous value, so of several threads arriving together only the one
    // that finds false queues the work.
    if (m_rescanQueued.exchange(true)) return;  // the queued rescan will see this change too
    Dispatch::async(Dispatch::Priority::Default, [this] { rescan(); });
}

// The notification is queued after the reload has returned, so observers that reread the fonts get
// the configuration just installed when the load succeeded.
void FontServices::rescan() {
    FontCacheWarmUp::wait();
    reloadConfiguration();
    Dispatch::onMain(
        [] { KXNotificationCenter::defaultCenter().post(kCTFontManagerRegisteredFontsChangedNotification); });
}

void FontServices::reloadConfiguration() {
    // Taken before m_mutex and held throughout, since this method can also be called directly
    // while a pool thread rescans. Otherwise an older load could finish last and replace a newer
    // one.
    std::lock_guard<std::mutex> one(m_rescanMutex);
    {
        QMutexLocker lock(&m_mutex);
        // Cleared before the load starts: a change that comes during the load may be missed by it,
        // and so must be able to queue another rescan. The list can be emptied at the same moment
        // because its files are already on disk for this load to find.
        m_rescanQueued = false;
        m_addedSinceRescanStart.clear();
    }
    // Loading reads the configuration files again (the session folder among
    // them) and brings the caches of changed folders up to date, which other
    // applications then read. It is slow, so it runs unlocked on a new object.
    FcConfig* config = loadConfiguration();
    // On failure the previous configuration stays in use, with the files added to it.
    if (!config) return;
    // Lookups use m_config only under this lock, so none can still be reading the old
    // configuration when it is destroyed.
    QMutexLocker lock(&m_mutex);
    for (const QString& link : std::as_const(m_addedSinceRescanStart))
        FcConfigAppFontAddFile(config, fc(QFile::encodeName(link)));
    m_addedSinceRescanStart.clear();
    if (m_config) FcConfigDestroy(m_config);
    m_config = config;
}

// Touches no member, which is what lets reloadConfiguration call it unlocked. The caller owns the
// result, or gets null when loading fails.
FcConfig* FontServices::loadConfiguration() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        qWarning("FontServices: fontconfig could not load its configuration");
        return nullptr;
    }
    // No rescans behind our back: the rescan above is the one that reloads.
    FcConfigSetRescanInterval(config, 0);
    // The session folder is missing from the list when, for example, its conf.d file was not there
    // at loading time. The check avoids adding a folder that is listed already.
    const QString sessionDir = KXPaths::sessionFontsDir();
    if (QFileInfo(sessionDir).isDir() && !configHasFontDir(config, sessionDir))
        FcConfigAppFontAddDir(config, fc(QFile::encodeName(sessionDir)));
    return config;
}

// A failed load leaves m_config null, so the next call tries again.
FcConfig* FontServices::configuration() const {
    // Loaded on first use where the start's warm-up did not load it.
    if (!m_config) m_config = loadConfiguration();
    return m_config;
}

std::optional<FontServices::FontFace> FontServices::fontWithPostScriptName(const QString& psName) const {
    if (psName.isEmpty()) return std::nullopt;
    const QByteArray wanted = psName.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, fc(wanted));
    // FcFontList fills in only the properties named here, so each one read in the loop must be in
    // this set.
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr);
    std::optional<FontFace> found;
    {
        FontCacheWarmUp::wait();
        QMutexLocker lock(&m_mutex);
        FcFontSet* fonts = FcFontList(configuration(), pattern, objects);
        for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
            FcChar8 *name = nullptr, *file = nullptr;
            int index = 0;
            // fontconfig compares names without case; PostScript names are exact.
            if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch ||
                qstrcmp(reinterpret_cast<const char*>(name), wanted.constData()) != 0)
                continue;
            // An unregistered font stays listed until the rescan; its link is gone at once.
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
                !QFileInfo::exists(QFile::decodeName(reinterpret_cast<const char*>(file))))
                continue;
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
            // The low 16 bits are the face's position in the file; fontconfig keeps a variable
            // font's named instance in the upper bits. An index of 0x20001 thus becomes 1. The
            // path is copied into a QString before the set that owns it is destroyed.
            found = FontFace{QFile::decodeName(reinterpret_cast<const char*>(file)), index & 0xFFFF};
        }
        if (fonts) FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

QStringList FontServices::availablePostScriptNames() const {
    // A pattern without properties matches every font.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
    QStringList names;
    {
        FontCacheWarmUp::wait();
        QMutexLocker lock(&m_mutex);
        FcFontSet* fonts = FcFontList(configuration(), pattern, objects);
        // The set answers whether a name was seen, while the list keeps fontconfig's order, which
        // a QSet would lose.
        QSet<QString> seen;
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch) continue;
            const QString n = fromFc(name);
            if (!seen.contains(n)) {
                seen.insert(n);
                names.append(n);
            }
        }
        if (fonts) FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return names;
}

// Does not check that the files still exist, unlike fontWithPostScriptName, so a font just
// unregistered can appear until the rescan.
QList<FontServices::NamedFontFace> FontServices::availableFontFaces() const {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr);
    QList<NamedFontFace> faces;
    {
        FontCacheWarmUp::wait();
        QMutexLocker lock(&m_mutex);
        FcFontSet* fonts = FcFontList(configuration(), pattern, objects);
        QSet<QString> seen;
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8 *name = nullptr, *file = nullptr;
            int index = 0;
            if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch) continue;
            // Tested before the name is marked as seen, so an entry without a file does not block
            // a later one of the same name.
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
            const QString n = fromFc(name);
            if (seen.contains(n)) continue;
            seen.insert(n);
            faces.append(
                {n, FontFace{QFile::decodeName(reinterpret_cast<const char*>(file)), index & 0xFFFF}});
        }
        if (fonts) FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return faces;
}
