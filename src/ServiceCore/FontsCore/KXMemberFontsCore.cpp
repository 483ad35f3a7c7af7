/*
 * Turns font ids into files of the store folder and moves those files in and out of the session's
 * registered fonts. Single loads and batches build their paths with memberFontpathWithFontid();
 * the two id lists decide what a batch covers. What is registered is asked of FontServices each
 * time and not remembered here, so repeated loads and unloads skip finished work. Tasks sent to
 * the pool get their paths by value and do not touch the instance that started them.
 */
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"

#include "JsDesign/KXJsDesignTask.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMD5.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXFontIdListFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

// Joins the errors into one log line, such as "5 /a.ttf: bad; 7 /b.ttf: gone". Path and message
// are filled in by one arg() call, so a "%3" inside a path is not taken for a place to fill.
QString describe(const QList<FontServices::Error>& errors) {
    QStringList parts;
    for (const FontServices::Error& e : errors)
        parts << QStringLiteral("%1 %2: %3").arg(e.code).arg(e.path, e.message);
    return parts.join("; ");
}

// Nanoseconds become seconds with four decimals: 1234567890 is logged as 1.2346.
void logElapsed(const QString& label, const QElapsedTimer& timer) {
    KXLogDebug(QStringLiteral("*******************%1>>此次耗时Time: %2")
                   .arg(label)
                   .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 4));
}

// Asks about the session scope, the same one used for registering and unregistering below; the two
// must stay alike, or the checks would look in the wrong place.
bool registered(const QString& path) {
    return FontServices::shared().isRegistered(path, FontServices::Scope::Session);
}

// The files of paths registered now, or those not.
QStringList whereRegistered(const QStringList& paths, bool value) {
    QStringList found;
    for (const QString& path : paths)
        if (registered(path) == value) found << path;
    return found;
}

// A font registered already (again after a sign-in, or when a design
// application starts) is left as it is.
void registerOne(const QString& path) {
    if (registered(path)) return;
    FontServices::Error error;
    if (FontServices::shared().registerFontsForURL(path, FontServices::Scope::Session, &error)) {
        KXLogDebug(QStringLiteral("--------注册字体成功"));
    } else {
        KXLogWarn(QStringLiteral("----------错误信息%1").arg(describe({error})));
    }
}

// Only what is registered is unregistered.
void unregisterOne(const QString& path) {
    if (!registered(path)) return;
    FontServices::Error error;
    if (FontServices::shared().unregisterFontsForURL(path, FontServices::Scope::Session, &error)) {
        KXLogDebug(QStringLiteral("--------取消注册成功"));
    } else {
        KXLogWarn(QStringLiteral("--------失败信息%1").arg(describe({error})));
    }
}

}  // namespace

QString KXMemberFontsCore::memberBasePath() const {
    // Worked out once per instance. If the first mkpath() fails a second is tried, and the path is
    // kept whatever the outcome; an instance that has its path does not create the folder again.
    if (m_basePath.isEmpty()) {
        const QString dir = KXPaths::memberFontsDir();
        if (!QFileInfo::exists(dir) && !QDir().mkpath(dir)) QDir().mkpath(dir);
        m_basePath = dir + "/";
    }
    return m_basePath;
}

// Id 42 gives the folder, the digest of the text "42" and ".ttf". The suffix is fixed, whatever
// format the font has. Changing any part of this would orphan the files already stored.
QString KXMemberFontsCore::memberFontpathWithFontid(int fontid) const {
    return memberBasePath() + KXMD5::md5String(QString::number(fontid)) + ".ttf";
}

// The lists lie in the same folder as the font files.
QString KXMemberFontsCore::listPath(const char* name) const {
    return memberBasePath() + QLatin1String(name);
}

QStringList KXMemberFontsCore::memoryMemberFontsList() const {
    return KXFontIdListFile::forPath(listPath(kMemberListFile)).ids();
}

QStringList KXMemberFontsCore::memoryOtherFontsList() const {
    return KXFontIdListFile::forPath(listPath(kOtherListFile)).ids();
}

// A folder of that name does not count as a font.
bool KXMemberFontsCore::isMemberFontExistsAtPathWithFontid(int fontid) const {
    return QFileInfo(memberFontpathWithFontid(fontid)).isFile();
}

// The id is stored as decimal text, the form that pathsOf() turns back into a number. The list is
// changed before the design-tool side is told.
void KXMemberFontsCore::addTo(const char* listName, int fontid) {
    const QString id = QString::number(fontid);
    KXFontIdListFile::forPath(listPath(listName)).add(id);
    KXJsDesignTask::sharedKXJsDesignTask().addFontInfo({}, id);
}

void KXMemberFontsCore::addMemberFontid(int fontid) {
    addTo(kMemberListFile, fontid);
}

void KXMemberFontsCore::addOtherMemoryFontid(int fontid) {
    addTo(kOtherListFile, fontid);
}

std::unique_ptr<FontFile> KXMemberFontsCore::loadMemberFontWithPath(const QString& fontid) {
    // Text that is no number becomes 0 here, so "12a" would address the file of id 0.
    const QString path = memberFontpathWithFontid(fontid.toInt());
    std::unique_ptr<FontFile> font = FontFile::open(path);
    // Tried even when the file could not be read, and a failure is only logged. The returned font
    // therefore says nothing about whether the registration worked.
    registerOne(path);
    return font;
}

void KXMemberFontsCore::unLoadMemberFontWithPath(const QString& fontid) {
    unregisterOne(memberFontpathWithFontid(fontid.toInt()));
}

// Both kinds of font share one folder and one naming rule and differ only in their list, so the
// member version serves here too.
std::unique_ptr<FontFile> KXMemberFontsCore::loadOtherFontWithPath(const QString& fontid) {
    return loadMemberFontWithPath(fontid);
}

void KXMemberFontsCore::unLoadOtherFontWithPath(const QString& fontid) {
    unLoadMemberFontWithPath(fontid);
}

// Gives one path per id in the same order, without checking that the file exists.
QStringList KXMemberFontsCore::pathsOf(const QStringList& ids) const {
    QStringList paths;
    for (const QString& id : ids) paths << memberFontpathWithFontid(id.toInt());
    return paths;
}

void KXMemberFontsCore::loadAllMemberFonts() {
    // The list is read on the caller's thread, so ids added after this call are not part of the
    // batch.
    const QStringList listed = pathsOf(memoryMemberFontsList());
    Dispatch::async(Dispatch::Priority::Default, [listed] {
        QElapsedTimer timer;
        timer.start();
        // Filtered inside the task, close to the registration, so fonts registered while it waited
        // are left out. The filtering counts in the logged time.
        const QStringList paths = whereRegistered(listed, false);
        if (!paths.isEmpty()) {
            QList<FontServices::Error> errors;
            if (FontServices::shared().registerFontsForURLs(paths, FontServices::Scope::Session, &errors))
                KXLogDebug(QStringLiteral("--------批量注册字体成功"));
            else
                KXLogWarn(QStringLiteral("----------批量错误信息%1").arg(describe(errors)));
        }
        logElapsed(QStringLiteral(">>>>>>>>>会员字体加载内存使用时间"), timer);
    });
}

// Runs to the end before returning, so a caller can rely on the unregistration having been tried
// by then.
void KXMemberFontsCore::unLoadAllMemberFonts() {
    QElapsedTimer timer;
    timer.start();
    const QStringList paths = whereRegistered(pathsOf(memoryMemberFontsList()), true);
    if (!paths.isEmpty()) {
        QList<FontServices::Error> errors;
        if (FontServices::shared().unregisterFontsForURLs(paths, FontServices::Scope::Session, &errors))
            KXLogDebug(QStringLiteral("--------批量注销字体成功"));
        else
            KXLogWarn(QStringLiteral("----------批量注销错误信息%1").arg(describe(errors)));
    }
    logElapsed(QStringLiteral(">>>>>>卸载内存使用时间"), timer);
}

// Each font is handled by itself, so one that fails is logged and the rest still follow.
void KXMemberFontsCore::loadAllOtherMemoryFonts() {
    const QStringList paths = pathsOf(memoryOtherFontsList());
    Dispatch::async(Dispatch::Priority::Default, [paths] {
        for (const QString& path : paths) registerOne(path);
    });
}

void KXMemberFontsCore::unLoadAllOtherMemoryFonts() {
    const QStringList paths = pathsOf(memoryOtherFontsList());
    Dispatch::async(Dispatch::Priority::Default, [paths] {
        for (const QString& path : paths) unregisterOne(path);
    });
}
