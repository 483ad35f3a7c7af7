#pragma once
// The account that the account login remembers on request: its name in the
// keyed archive "accountInfo" ({"account": name}), its password in a keychain
// item of that account, never in the archive or the defaults. An archive of an
// older version that still holds the password under "pwd" is moved over when
// it is read.

#include <QString>

class KXRememberedAccount {
  public:
    static const QString archiveKey;  // "accountInfo"

    // The remembered account name; empty when none.
    static QString account();
    // The keychain password of an account; empty when none.
    static QString password(const QString& account);
    static void remember(const QString& account, const QString& password);
    // Forgets the remembered account and its password.
    static void forget();
    // The keychain item that holds an account's password.
    static QString keychainItem(const QString& account);
};
