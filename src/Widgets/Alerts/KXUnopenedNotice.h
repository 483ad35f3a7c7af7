#pragma once
// The notice that nothing on this machine opens a link, a file or a folder, or
// that the program refused a link: it says so and shows the address as plain
// text, selectable, for the user to copy.

namespace KXUnopenedNotice {

// Makes the notice the desktop opener's report: every opening that nothing
// opened, or that was refused, shows it over the window the user asked from
// (else the active or the main window). Part of the program's set-up.
void install();

}  // namespace KXUnopenedNotice
