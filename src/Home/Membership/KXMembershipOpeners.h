#pragma once
// The three openers other pages call: the purchase window, the membership
// card and the personal centre. Main thread only.
//
//   KXMembershipOpeners::openPurchaseWindow(defaults.string(KXDefaultsKey::vqk_user_buy));
//   KXMembershipOpeners::showVipCard(page, 4, rule);   // nothing when page already shows one
//   KXMembershipOpeners::openPersonalCenter();

#include <QString>

class KXVipAlertView;
class QWidget;
class KXHomeViewController;

namespace KXMembershipOpeners {

// Who reports the opening to the service's usage log.
enum class OpeningLog {
    Report,  // sets the gate's opening code to "6" and reports it (personal centre, banners)
    None,    // the caller reports it itself (the member-font gate)
};

// Opens the purchase window on urlString with a cover over the main window;
// false (and nothing done) while a purchase window is open.
bool openPurchaseWindow(const QString& urlString, OpeningLog log = OpeningLog::Report);

// The team pages (KXSignedInSite): type 12 opens a team membership, 13 renews it, 14 changes its seats.
QString teamPurchaseAddress(int type);

// Lays the membership card over page for userType with the rule text; null
// when page's topmost child already is a card.
KXVipAlertView* showVipCard(QWidget* page, quint32 userType, const QString& info);

// Shows the personal centre in the main window (when it is not already on top).
bool openPersonalCenter();

// The main window's controller, if a main window is open.
KXHomeViewController* homeController();
// The topmost child widget of view that is shown (null for none).
QWidget* topmostChild(QWidget* view);

}  // namespace KXMembershipOpeners
