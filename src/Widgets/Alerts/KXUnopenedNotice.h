#pragma once
// The notice that nothing on this machine opens a link or a folder: it says
// so and shows the address as plain text, selectable, for the user to copy.

namespace KXUnopenedNotice {

// Makes the notice the desktop opener's report: every opening that nothing
// opened shows it over the window the user asked from (else the active or the
// main window). Part of the program's set-up.
void install();

}  // namespace KXUnopenedNotice
