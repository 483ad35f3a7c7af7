/*
 * Asks for a home-list read of its own, waits for its callback to set a flag, then waits for the
 * pool.
 */
#include "support/CatalogueReadAnswered.h"

#include "Home/HomeListView/KXCloudFonts.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>

namespace testing_support {

void catalogueReadsAskedSoFarAnswered(int timeoutMs) {
    QObject context;
    // Shared with the callback, so the flag outlives this call if the answer comes late.
    auto answered = std::make_shared<bool>(false);
    KXCloudFonts::refreshInBackground(&context, [answered](KXCloudFonts::Shared) { *answered = true; });
    if (!waitUntil([answered] { return *answered; }, timeoutMs))
        ADD_FAILURE() << "a read of the catalogue's home list did not answer";
    poolWorkDone(timeoutMs);
}

}  // namespace testing_support
