#pragma once
// Shared by the upload tests: the end every test of the upload window needs.

#include "Home/Upload/KXFontUploadWindowController.h"
#include "ServiceCore/Upload/KXFontsUpload.h"

// The upload window is never closed and the engine is the process's: both
// would carry one test's queue, tab and uploads into the next test of the
// process. Frees the window and ends the engine's uploads as a sign-out does.
inline void endUploadWindowAndUploads() {
    delete KXFontUploadWindowController::existingWindow();
    KXFontsUpload::shareupLoader().cancelAllForSignOut();
}
