#pragma once
// Registers the my-fonts page and its first-run tip with the main window.

namespace KXMyFontsPagesSetup {
void install();
}
