/*
 * Builds a throwaway install tree on disk and reads it back. The constructor writes a version
 * folder, two relative links leading to its program and unrelated files beside it, then points the
 * shared update task at that program; the destructor undoes that last step. Comparing two results
 * of foreignFiles() shows what changed outside lib/velvo, while program() and programFolders()
 * show the state of the installed program.
 */
#include "support/InstalledPrefix.h"

#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "standin/StandinPackages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

namespace {

void put(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}

// Gives empty bytes for a file that can't be opened, so a missing file and an empty one look alike
// to the caller.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QByteArray InstalledPrefix::buildKeySeed() {
    static const QByteArray seed = StandinPackages::seedOfKeyFile(QStringLiteral(VELVO_UPDATE_TEST_KEY));
    return seed;
}

InstalledPrefix::InstalledPrefix() {
    const QString version = versionFolder();
    put(version + "/bin/velvo", "old");
    QFile::setPermissions(version + "/bin/velvo",
                          QFile::permissions(version + "/bin/velvo") | QFile::ExeOwner);
    put(version + "/share/velvo/config.plist", "<plist>old</plist>");
    put(version + "/share/velvo/old-only.txt", "old");
    // The target is stored as written and resolved from the link's own folder, so repointing
    // current alone changes what bin/velvo leads to.
    QFile::link("1.0.0", root() + "/lib/velvo/current");
    QDir().mkpath(root() + "/bin");
    QFile::link("../lib/velvo/current/bin/velvo", root() + "/bin/velvo");
    // What other programs and the user keep in the same prefix.
    put(root() + "/bin/other-tool", "#!/bin/sh\necho other\n");
    put(root() + "/lib/libother.so.1", "ELF other");
    put(root() + "/share/fonts/MyFont.ttf", "the user's own font");
    put(root() + "/share/keyrings/login.keyring", "secret");
    put(root() + "/share/applications/other.desktop", "[Desktop Entry]\n");
    put(root() + "/share/velvo-standin/base", "left by the stand-in");
    KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().setRunningProgram(version + "/bin/velvo");
}

InstalledPrefix::~InstalledPrefix() {
    // Runs before m_dir is destroyed, so the process-wide task doesn't keep a path into a removed
    // folder.
    KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().setRunningProgram({});
}

QByteArray InstalledPrefix::program() const {
    return contents(root() + "/bin/velvo");
}

QMap<QString, QByteArray> InstalledPrefix::foreignFiles() const {
    QMap<QString, QByteArray> files;
    const QDir base(root());
    QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = base.relativeFilePath(info.filePath());
        // The slash in the prefix test keeps a sibling such as lib/velvo-other in the result.
        if (relative == QLatin1String("lib/velvo") || relative.startsWith(QLatin1String("lib/velvo/")))
            continue;
        // Links are tested first because isFile() follows them. Only one link is followed, so the
        // entry of bin/velvo stays the same whatever current points to.
        if (info.isSymLink())
            files.insert(relative, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isFile())
            files.insert(relative, contents(info.filePath()));
        else
            files.insert(relative, "folder");
    }
    return files;
}

QStringList InstalledPrefix::programFolders() const {
    // System also lists a link whose target is gone. A fresh prefix gives 1.0.0, then current.
    return QDir(root() + "/lib/velvo")
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace testing_support
