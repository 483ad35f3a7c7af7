#pragma once
// Signing the user in and out: applies a login payload to the user record,
// the user defaults and the keychain, and returns everything to the signed-out
// state. Main thread.

#include <QVariant>

class KXUserCenterConfig;

class KXUserSignIn {
  public:
    explicit KXUserSignIn(KXUserCenterConfig& user) : m_user(user) {}

    // Applies the user payload of a login answer; anything but a dictionary is ignored.
    void setUpUserconfigWithInfo(const QVariant& info);
    // Signs the user out locally.
    void removeUserInfo();
    void initUserType(const QVariant& text);
    void initSecondaryType(const QVariant& text);
    void initTrialType(const QVariant& value);

  private:
    KXUserCenterConfig& m_user;
};
