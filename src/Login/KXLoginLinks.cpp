/*
 * Turns a defaults key into a checked web address and opens it: serviceAddress does the checking,
 * and openServiceAddress reports a refusal when it gets an empty address back.
 */
#include "Login/KXLoginLinks.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXMLog.h"

namespace KXLoginLinks {

QUrl serviceAddress(const QString& defaultsKey) {
    const QString text = UserDefaults::standard().string(defaultsKey).trimmed();
    if (text.isEmpty()) return {};
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        KXLogWarn(QStringLiteral("address under \"%1\" is not a web address; not opened").arg(defaultsKey));
        return {};
    }
    return url;
}

bool openServiceAddress(const QString& defaultsKey) {
    const QUrl url = serviceAddress(defaultsKey);
    if (url.isEmpty()) {
        Workspace::reportRefused(UserDefaults::standard().string(defaultsKey));
        return false;
    }
    return Workspace::openURL(url);
}

}  // namespace KXLoginLinks
