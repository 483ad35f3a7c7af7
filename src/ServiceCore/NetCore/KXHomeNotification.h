#pragma once
// The payload contract of "homeNotificationCenter": its events are keys of the
// user information, and the main window's controller reacts to each key present.

#include <QString>
#include <QVariantMap>

class KXHomeNotification {
  public:
    static const QString name;             // "homeNotificationCenter"
    static const QString loginOutKey;      // "loginOut": sign out
    static const QString logintKey;        // "logint", inside the "loginOut" entry
    static const QString loginMessageKey;  // "loginMessage": the user payload after a login or refresh
    static const QString newUserKey;       // "newUser": also refresh the membership mark
    static const QString eveTypeKey;       // "eveType"
    static const QString forgetPwdType;    // "forgetPwd", the one "eveType" value with a meaning

    // {"loginOut": {"logint": "YES"}}
    static QVariantMap loginOutPayload();
    // {"loginMessage": payload}
    static QVariantMap loginMessagePayload(const QVariantMap& payload);
    // {"loginMessage": payload, "newUser": "1"}
    static QVariantMap newUserPayload(const QVariantMap& payload);

    // Posts userInfo under "homeNotificationCenter", no object.
    static void post(const QVariantMap& userInfo);
};
