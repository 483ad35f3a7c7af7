#pragma once
// The sign-in side of the stand-in: the account login with the demo account,
// the WeChat QR code (a PNG of the ticket) and its ticket, which the service
// confirms after a set number of status polls, and the QQ login pages, the last
// of which carries the signed-in user in its body's "PersonLoginData".
//
// Login rules: an empty name signs in with the stored token (the common
// `token` parameter); kExpiredToken is refused with code 122. The demo accounts
// need their passwords; other names are accepted, unless the server knows only
// its accounts (setAccountsOnly, as the demo's does): then any other name is
// refused like a wrong password, and so is a token of no account. The second
// demo account is a user of its own (uid 10087, its own token and data).

#include "standin/StandinServer.h"

#include <QString>

namespace StandinSignIn {

inline const QString kDemoAccount = QStringLiteral("demo");
inline const QString kDemoPassword = QStringLiteral("demo1234");
inline const QString kSecondAccount = QStringLiteral("demo2");
inline const QString kSecondPassword = QStringLiteral("demo5678");
inline const QString kFirstToken = QStringLiteral("standin-login-token-10086");
inline const QString kSecondToken = QStringLiteral("standin-login-token-10087");
inline const QString kExpiredToken = QStringLiteral("standin-expired-token");
// Answer code of a ticket that has not been confirmed yet.
inline constexpr int kTicketWaiting = 40001;
inline constexpr int kWrongPassword = 40002;

// Download names of the QQ pages (text/html) and of the QR images.
inline const QString kQQLoginPage = QStringLiteral("web/qqlogin.html");
inline const QString kQQStepPage = QStringLiteral("web/qqlogin-authorize.html");
inline const QString kQQDonePage = QStringLiteral("web/qqlogin-done.html");
inline const QString kAgreementPage = QStringLiteral("web/agreement.html");
// The web-page QR login: the first address redirects (302) to the page showing
// the code (an image of class "lightBorder", kWechatWebCode), and the last page
// carries the signed-in user like the QQ one.
inline const QString kWechatWebLogin = QStringLiteral("web/wxlogin.html");
inline const QString kWechatWebCodePage = QStringLiteral("web/wxlogin-code.html");
inline const QString kWechatWebCode = QStringLiteral("wxqr/web-login.png");
inline const QString kWechatWebDonePage = QStringLiteral("web/wxlogin-done.html");

// The second demo account's user payload.
QVariantMap secondUser(const StandinServer& server);
// Replaces the default answers of login, getWxQrCode and checkWxLogin and
// publishes the QQ pages (registerDefaultAnswers calls it).
void install(StandinServer& server);
// The server knows only the two demo accounts: sign-ins of other names, and
// tokens of no account, are refused.
void setAccountsOnly(StandinServer& server, bool only);
bool accountsOnly(const StandinServer& server);
// A ticket is confirmed at its polls-th status poll (1 by default: at once).
void setConfirmAfterPolls(StandinServer& server, int polls);
// Tickets handed out so far ("wx-ticket-0001", ...).
int ticketsIssued(const StandinServer& server);
// The stand-in's page addresses.
QString pageUrl(const StandinServer& server, const QString& name);

}  // namespace StandinSignIn
