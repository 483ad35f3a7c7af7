#pragma once
// A marker for checks that a read of the catalogue (the home list, a tag's
// rows) changed nothing. The program's reads of the home list (KXCloudFonts)
// run one at a time and answer in the order asked; every catalogue read waits
// for the same recommendation and web order before it goes to the pool. So
// once a home-list read asked now has answered, the reads asked before it are
// on the pool or done, and the pool's end covers the rest.

namespace testing_support {

// Runs the event loop until a read of the catalogue's home list asked now has
// answered, then until the shared pool's work has ended and told of itself;
// fails the test, naming what it waited for, when either never comes.
void catalogueReadsAskedSoFarAnswered(int timeoutMs = 60000);

}  // namespace testing_support
