/*
 * Answers these look-ups with empty containers whatever the argument, so callers need no null
 * check.
 */
#include "UserCenter/KXUserCenterServices.h"

QVariantMap KXUserCenterServices::vipInfoByViptype(const QString&) {
    return {};
}

QList<KXUserCatalogueFont> KXUserCenterServices::searchDataByword(const QString&) {
    return {};
}

QStringList KXUserCenterServices::memoryMemberFontsList() {
    return {};
}
