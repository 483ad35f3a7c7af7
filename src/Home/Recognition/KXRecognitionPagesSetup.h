#pragma once
// Registers the recognition tab's page with the main window.

namespace KXRecognitionPagesSetup {
// The page of "智能识字", shown in the day look while it is open.
void install();
// Recognition pictures go through the program's object-storage client.
void useStorageClient();
}  // namespace KXRecognitionPagesSetup
