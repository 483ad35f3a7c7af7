#pragma once
// The fontconfig configuration the toolkit's font database reads: the
// machine's own, with the fonts of the user's folders left out. The interface
// draws with the machine's fonts only, and every font the toolkit loads or
// falls back to is matched among those: with thousands of fonts of the user's
// each match would go through all of them, on the main thread. The user's fonts
// are FontServices' (its own configuration) and previews draw them from their
// files.
//
// Threads: install() before the toolkit's font database is first used, once
// FontServices' configuration has brought the folders' caches up to date (the
// folders left out are then read from their caches, not scanned again).

namespace ToolkitFontConfig {

// Makes that configuration the process's current one; false when fontconfig
// could not load it (the current one is then left as it is). The folders left
// out are the configuration's font folders under the home or the data folder,
// and the session folder.
bool install();

}  // namespace ToolkitFontConfig
