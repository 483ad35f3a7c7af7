#pragma once
// The fonts that earlier tests of a test program left to the user of the
// process (one HOME per process): a test that assumes a machine without them
// starts with forgetUserFonts().

namespace testing_support {

// Removes what the program keeps of the user's fonts: the user's font folder,
// the member-font store with its id lists, the session registrations, the
// download folders (archives, the font lists, the names cache, the local-fonts
// database) and the design-tool file. The program's holders of these files
// read them again at their next use.
void forgetUserFonts();

}  // namespace testing_support
