#include "UserCenter/KXUserCenterServices.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<KXUserCenterServices>& slot() {
    static std::shared_ptr<KXUserCenterServices> services = std::make_shared<KXUserCenterServices>();
    return services;
}
}  // namespace

QVariantMap KXUserCenterServices::vipInfoByViptype(const QString&) {
    return {};
}

QList<KXUserCatalogueFont> KXUserCenterServices::searchDataByword(const QString&) {
    return {};
}

QStringList KXUserCenterServices::memoryMemberFontsList() {
    return {};
}

std::shared_ptr<KXUserCenterServices> KXUserCenterServices::currentShared() {
    std::lock_guard lock(g_mutex);
    return slot();
}

KXUserCenterServices& KXUserCenterServices::current() {
    // Replacing the adapter is a start-up or test set-up step; the old one stays
    // valid for whoever holds it through currentShared().
    return *currentShared();
}

void KXUserCenterServices::setCurrent(std::shared_ptr<KXUserCenterServices> services) {
    std::lock_guard lock(g_mutex);
    slot() = services ? std::move(services) : std::make_shared<KXUserCenterServices>();
}
