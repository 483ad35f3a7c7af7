#pragma once
// Connects the pages the main window hosts to the window: registers them in
// KXHomePageRegistry, gives the catalogue list its filter panel and search
// page, points the window's list operations at the list, and installs the
// collection pages' services. Called once, before the first main window is
// built; calling it again changes nothing. Main thread only.

class KXHomeListView;
class KXHomeListFilterPanel;

namespace KXHomePagesSetup {

void install();

// The catalogue list's filter panel: the filter view, reporting to the list.
KXHomeListFilterPanel* makeFilterPanel(KXHomeListView* list);

}  // namespace KXHomePagesSetup
