#pragma once
// What every launch page does to sign the user in again: the login with the
// stored token (automatic sign-in on; a successful answer gives the user
// configuration and "my_shop_url"), and the sign-out when the service rejects
// the token ("loginOut" on "homeNotificationCenter"). Main thread only.

#include <QObject>
#include <functional>

class KXHTTPBUSINESS;

class KXLaunchSignIn {
  public:
    // Observes "homeNotificationCenter" for context until it goes: "loginOut"
    // removes the stored user information.
    static void observeSignOut(const QObject* context);
    // Without a stored token: false, no request. Otherwise sends the login and
    // calls ended(succeeded) on the main thread while context lives.
    static bool loginWithStoredToken(const QObject* context, KXHTTPBUSINESS& business,
                                     std::function<void(bool succeeded)> ended);
    // At start, before anything can quit: a stored token is one that signs in
    // automatically (the launch page's login above says so later), so a quit
    // that comes before that login keeps the sign-in instead of removing it.
    static void keepStoredSignIn();
};
