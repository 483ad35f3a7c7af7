#include "support/UserFonts.h"

#include "JsDesign/KXJsDesignTask.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/FontsCore/KXFontNamesCache.h"

#include <QDir>
#include <QFileInfo>

namespace testing_support {

namespace {

// Empties the folder and keeps it: a font folder fontconfig was told of stays.
void removeContents(const QString& dir) {
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

}  // namespace

void forgetUserFonts() {
    // A names change still waiting for its write would bring the old list back.
    KXFontNamesCache::shared().flush();
    // As at sign-out: the design tools' list goes with its file.
    KXJsDesignTask::sharedKXJsDesignTask().removeJsDesignJsonfile();
    for (const QString& dir : {KXPaths::userFontsDir(), KXPaths::memberFontsDir(), KXPaths::sessionFontsDir(),
                               KXPaths::tempFontsDir(), KXPaths::fontsDownloadDir(), KXPaths::downloadsDir()})
        removeContents(dir);
}

}  // namespace testing_support
