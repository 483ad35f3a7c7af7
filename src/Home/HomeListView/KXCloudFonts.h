#pragma once
// The whole catalogue in its default order, kept for the process so that the
// list shows it at once on the next reload. It lives in the user record's
// cloudFontsA (one shared, read-only list), so signing in or out forgets it
// with the rest of the user's lists. Safe from any thread.

#include "Home/HomeData/KXFontEntry.h"

#include <memory>

namespace KXCloudFonts {

using Shared = std::shared_ptr<const KXFontEntryList>;

// The kept list, or none.
Shared get();
void set(KXFontEntryList rows);
void clear();

// Reads the catalogue in default order off the main thread and keeps a
// non-empty answer; the rows of a list are left alone. While the file and
// the order are as they were when the kept list was read, nothing is read
// and the answer is the kept list itself. done (optional) runs once on the
// main thread while context lives, with the kept list or none when the read
// found nothing, from a read begun after it was asked for. Main thread only:
// one refresh reads at a time, and those asked meanwhile share one read after it.
void refreshInBackground(const QObject* context = nullptr, std::function<void(Shared)> done = {});

}  // namespace KXCloudFonts
