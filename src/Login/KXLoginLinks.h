#pragma once
// Pages of the service that the sign-in views open in the browser (user
// agreement, privacy policy, forgotten password). Their addresses come from the
// service's start-up data in the user defaults; only http and https addresses
// are opened, anything else is logged and ignored.

#include <QString>
#include <QUrl>

namespace KXLoginLinks {

// The address under a defaults key when it is http or https; empty otherwise.
QUrl serviceAddress(const QString& defaultsKey);
// Opens it in the default browser; false when there was nothing to open.
bool openServiceAddress(const QString& defaultsKey);

}  // namespace KXLoginLinks
