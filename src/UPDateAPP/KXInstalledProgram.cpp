/*
 * Works out from the executable's path whether it is an installed copy. The constructor resolves
 * links, checks the folders from the inside outwards and sets m_versionFolder last; the other
 * methods take an empty one to mean not installed.
 */
#include "UPDateAPP/KXInstalledProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

KXInstalledProgram::KXInstalledProgram(const QString& executable)
    : m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable) {
    // With links resolved, <prefix>/bin/velvo leads to lib/velvo/2.1/bin/velvo. An executable that
    // does not exist gives an empty path.
    const QString program = QFileInfo(m_executable).canonicalFilePath();
    if (program.isEmpty()) return;
    const QFileInfo binFolder(QFileInfo(program).absolutePath());
    if (binFolder.fileName() != QLatin1String("bin")) return;
    const QString versionFolder = binFolder.absolutePath();
    const QDir programs = QFileInfo(versionFolder).absoluteDir();
    if (programs.dirName() != QLatin1String("velvo")) return;
    if (QFileInfo(programs.absolutePath()).absoluteDir().dirName() != QLatin1String("lib")) return;
    const QFileInfo current(programs.filePath(QLatin1String(kCurrentLink)));
    if (!current.isSymLink() || current.canonicalFilePath() != versionFolder) return;
    m_versionFolder = versionFolder;
}

QString KXInstalledProgram::programsFolder() const {
    return isInstalled() ? QFileInfo(m_versionFolder).absolutePath() : QString();
}

QString KXInstalledProgram::launcher() const {
    if (!isInstalled()) return m_executable;
    return programsFolder() + "/" + kCurrentLink + "/bin/velvo";
}
