#pragma once
// Puts one's own collections into the program: the followed collections page
// under its navigation entry, the collections side of the search page, and
// the main window's pop-up lists of collections with the notifications
// "createNewGroup" and "KXHomeRecomAttention". (The collection pages reach
// the add-to-collections popover and the collection dialogs through the
// built-in KXCollectionServices.) Call once at start-up.

namespace KXMyCollectionsPagesSetup {
void install();
}
