#pragma once
// Which web pages are the service's own: only they may sign the user in or
// talk to the program through a page bridge. A page counts by its own address,
// never by an address a service answer supplied.

#include <QUrl>

namespace KXServicePages {

// https pages of the service's web hosts (the "service_web_hosts" setting,
// subdomains included) and pages of the exact origin (scheme, host and port)
// of the service address.
bool isServicePage(const QUrl& pageUrl);

}  // namespace KXServicePages
