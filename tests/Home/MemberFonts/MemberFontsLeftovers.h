#pragma once
// Run whole, this program runs its tests in one process with one home: what a
// test left of the user's fonts (the private store and its lists, installed
// fonts, their names' list, the recently used fonts) goes before the next test
// starts, as on a fresh machine.

#include "Home/HomeData/KXRecentFonts.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"

#include <QDir>
#include <QFile>

inline void removeFontsOfEarlierTests() {
    // Ended for the session while the store still names them.
    KXMemberFontsCore().unLoadAllMemberFonts();
    QDir(KXPaths::memberFontsDir()).removeRecursively();
    QDir(KXPaths::userFontsDir()).removeRecursively();
    QFile::remove(KXFontPathsFile::fontsPlist().path());
    KXFileManager::sharedKXFileManager().removeFileByPathkey(KXRecentFonts::kArchiveKey);
}
