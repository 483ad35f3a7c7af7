#pragma once
// What the account pages do alike: the refresh of the user by the stored
// token, the unpaid-orders badge, the orders link and the logout
// confirmation. Each takes the page's own business object, so answers are
// bound to the page. Main thread only.

#include <QString>
#include <QVariantMap>
#include <functional>

class KXHTTPBUSINESS;
class QLabel;
class QWidget;

namespace KXPersonalAccountActions {

// The cached user record (the login payload itself); empty when signed out.
QVariantMap cachedUserRecord();
// The account signed in now (its stored token). An answer about the user that was asked for
// under another account, or before a sign-out, is dropped: it would sign the old account in again.
QString signedInAccount();

// Logs in again with the stored token. A fresh payload is stored and shown,
// and the main window hears of it when the user type or the second type
// changed; a refused login or a transport failure shows the cached record
// (nothing when there is none). done runs first in either case. An answer that comes
// after the account signed out (or another signed in) only runs done.
void refreshWithToken(KXHTTPBUSINESS& business, std::function<void(const QVariantMap& record)> show,
                      std::function<void()> done = {});

// The unpaid-orders badge: asked for only while the orders were not looked at
// ("my_orderClick" holds a text); 9999 shows an empty badge, 0 or less hides it.
void loadUnpaidBadge(KXHTTPBUSINESS& business, QLabel* badge);

// The orders link: tells the main window, hides the badge, reports the click
// and opens the record's "my_order" address when the service agrees.
void openOrders(KXHTTPBUSINESS& business, QLabel* badge, const QString& orderAddress);

// The two-choice logout alert over page's parent; "确定" signs out.
void confirmLogout(QWidget* page);

}  // namespace KXPersonalAccountActions
