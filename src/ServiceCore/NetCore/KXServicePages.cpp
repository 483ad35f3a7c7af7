/*
 * Decides whether a page address belongs to the service. The exact origin of the service address
 * is tried first and may be http; otherwise the page must be https and its host must match an
 * entry of the configured comma list.
 */
#include "ServiceCore/NetCore/KXServicePages.h"

#include "Platform/Config/AppConfig.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <QStringList>

namespace KXServicePages {

namespace {

bool hostMatches(const QString& host, const QString& allowed) {
    if (allowed.isEmpty()) return false;
    if (host.compare(allowed, Qt::CaseInsensitive) == 0) return true;
    return host.endsWith(QLatin1Char('.') + allowed, Qt::CaseInsensitive);
}

// Lets an address without a port equal one that names its scheme's usual port.
int defaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

}  // namespace

bool isServicePage(const QUrl& pageUrl) {
    if (!pageUrl.isValid() || pageUrl.host().isEmpty()) return false;
    const QString scheme = pageUrl.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return false;
    const QUrl service(KXHTTPREQUEST::serviceBaseUrl());
    if (service.isValid() && scheme == service.scheme().toLower() &&
        pageUrl.host().compare(service.host(), Qt::CaseInsensitive) == 0 &&
        pageUrl.port(defaultPort(scheme)) == service.port(defaultPort(scheme)))
        return true;
    if (scheme != QLatin1String("https")) return false;
    const QStringList hosts =
        AppConfig::string(QStringLiteral("service_web_hosts"), QStringLiteral("velvo.app"))
            .split(QLatin1Char(','));
    for (const QString& allowed : hosts)
        if (hostMatches(pageUrl.host(), allowed.trimmed())) return true;
    return false;
}

}  // namespace KXServicePages
