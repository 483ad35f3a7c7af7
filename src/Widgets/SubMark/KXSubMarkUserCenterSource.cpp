/*
 * Reads the shared user record anew on each call and caches none of it. Click notices go out
 * through one service object that later clicks reuse.
 */
#include "Widgets/SubMark/KXSubMarkUserCenterSource.h"

#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"

// Defined here because destroying the unique_ptr member needs the complete KXHTTPBUSINESS, which
// the header only declares.
KXSubMarkUserCenterSource::KXSubMarkUserCenterSource() = default;
KXSubMarkUserCenterSource::~KXSubMarkUserCenterSource() = default;

int KXSubMarkUserCenterSource::subMarkViewType() const {
    return int(KXUserCenterConfig::sharedKXUserCenterConfig().subMarkViewType());
}

int KXSubMarkUserCenterSource::coupon_num() const {
    return int(KXUserCenterConfig::sharedKXUserCenterConfig().coupon_num());
}

bool KXSubMarkUserCenterSource::islogin() const {
    return KXUserCenterConfig::sharedKXUserCenterConfig().islogin();
}

void KXSubMarkUserCenterSource::getMyOriderWithType(int type) {
    if (!m_httpb) m_httpb = std::make_unique<KXHTTPBUSINESS>();
    // Only a notice: the answer and any failure are of no use here.
    m_httpb->getMyOriderWithType(
        type, [](const QVariantMap&) {}, [](const KXHTTPError&) {});
}
