#pragma once
// Shared by the upload tests: the end every test of the upload window needs.

#include "Home/Upload/KXFontUploadWindowController.h"
#include "ServiceCore/Upload/KXFontsUpload.h"
#include "UserCenter/KXUserCenterConfig.h"

// The upload window is never closed, and the upload engine and the user's
// record of cloud fonts are the process's: all three would carry one test's
// queue, tab, uploads and cloud fonts into the next test of the process. Frees
// the window and signs out as the program does, which ends the uploads and
// empties the record.
inline void endUploadWindowAndUploads() {
    delete KXFontUploadWindowController::existingWindow();
    KXFontsUpload::shareupLoader().cancelAllForSignOut();
    user().removeUserInfo();
}
