#include "UserCenter/KXSignedInSite.h"

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"

namespace KXSignedInSite {

QString address(int type) {
    const QString base = UserDefaults::standard().string(KXDefaultsKey::vqk_login_url);
    if (base.isEmpty()) return {};
    // The service's address carries a query; one without gets the type as its query.
    const QChar joint = base.contains(u'?') ? u'&' : u'?';
    return base + joint + QStringLiteral("type=") + QString::number(type);
}

}  // namespace KXSignedInSite
