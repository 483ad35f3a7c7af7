#pragma once
// The service's web pages that open signed in: the address stored at sign-in
// ("vqk_login_url") with the page's "type=N" added to its query.
//
//   openInBrowser(KXSignedInSite::address(11));   // invoices

#include <QString>

namespace KXSignedInSite {

// The stored address joined with "&type=N", or "?type=N" when it has no query;
// empty when no address is stored.
QString address(int type);

}  // namespace KXSignedInSite
