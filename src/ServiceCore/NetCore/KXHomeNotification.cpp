/*
 * Builds the user-information maps for sign-out and login events and posts them through the
 * default notification center. The builders only return a map, so nothing is announced until a
 * caller passes the result to post.
 */
#include "ServiceCore/NetCore/KXHomeNotification.h"

#include "Platform/Notifications/KXNotificationCenter.h"

const QString KXHomeNotification::name = QStringLiteral("homeNotificationCenter");
const QString KXHomeNotification::loginOutKey = QStringLiteral("loginOut");
const QString KXHomeNotification::logintKey = QStringLiteral("logint");
const QString KXHomeNotification::loginMessageKey = QStringLiteral("loginMessage");
const QString KXHomeNotification::newUserKey = QStringLiteral("newUser");
const QString KXHomeNotification::eveTypeKey = QStringLiteral("eveType");
const QString KXHomeNotification::forgetPwdType = QStringLiteral("forgetPwd");

QVariantMap KXHomeNotification::loginOutPayload() {
    return {{loginOutKey, QVariantMap{{logintKey, QStringLiteral("YES")}}}};
}

QVariantMap KXHomeNotification::loginMessagePayload(const QVariantMap& payload) {
    return {{loginMessageKey, payload}};
}

// Carries the login entry as well, so a receiver that looks only for that key handles a new user
// like a login.
QVariantMap KXHomeNotification::newUserPayload(const QVariantMap& payload) {
    return {{loginMessageKey, payload}, {newUserKey, QStringLiteral("1")}};
}

void KXHomeNotification::post(const QVariantMap& userInfo) {
    KXNotificationCenter::defaultCenter().post(name, nullptr, userInfo);
}
