#include "ServiceCore/DataCore/KXCatalogueContext.h"

#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<KXCatalogueContext>& slot() {
    static std::shared_ptr<KXCatalogueContext> context = std::make_shared<KXCatalogueMemoryContext>();
    return context;
}
}  // namespace

std::shared_ptr<KXCatalogueContext> KXCatalogueContext::currentShared() {
    std::lock_guard lock(g_mutex);
    return slot();
}

KXCatalogueContext& KXCatalogueContext::current() {
    // The installed context lives until the process ends or another replaces it;
    // replacing is a start-up or test-set-up step.
    return *currentShared();
}

void KXCatalogueContext::setCurrent(std::shared_ptr<KXCatalogueContext> context) {
    std::lock_guard lock(g_mutex);
    slot() = context ? std::move(context) : std::make_shared<KXCatalogueMemoryContext>();
}
