/*
 * Gives Replaceable its default: a new, signed-out in-memory context at each call.
 */
#include "ServiceCore/DataCore/KXCatalogueContext.h"

#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"

std::shared_ptr<KXCatalogueContext> KXCatalogueContext::makeDefault() {
    return std::make_shared<KXCatalogueMemoryContext>();
}
