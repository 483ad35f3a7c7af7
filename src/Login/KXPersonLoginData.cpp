/*
 * Turns the text that the script read from a web page into a sign-in. The checks run in a fixed
 * order, result type, page address, then JSON, and the sign-in message and the automatic sign-in
 * setting are touched only after all three pass.
 */
#include "Login/KXPersonLoginData.h"

#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/NetCore/KXServicePages.h"
#include "UserCenter/KXUserCenterConfig.h"

namespace KXPersonLoginData {

const QString script =
    QStringLiteral("document.getElementsByTagName('body')[0].getAttribute('PersonLoginData')");

bool signIn(const QUrl& pageUrl, const QVariant& result, const QString& pageName) {
    // A page without the attribute ends here and leaves no log line, since that is the ordinary
    // case while the user is still signing in.
    if (!result.isValid() || result.isNull() || result.typeId() != QMetaType::QString) return false;
    if (!KXServicePages::isServicePage(pageUrl)) {
        // The query and fragment are cut off so that values carried in them stay out of the log.
        KXLogWarn(QStringLiteral("%1 login data from an untrusted page ignored: %2")
                      .arg(pageName, pageUrl.toString(QUrl::RemoveQuery | QUrl::RemoveFragment)));
        return false;
    }
    const QVariant decoded = Json::parse(result.toString().toUtf8());
    if (decoded.typeId() != QMetaType::QVariantMap) {
        // Not JSON: the user stays on the page and may try again.
        KXLogWarn(QStringLiteral("%1 login data is not a JSON object; page left open").arg(pageName));
        return false;
    }
    KXHomeNotification::post(KXHomeNotification::loginMessagePayload(decoded.toMap()));
    KXUserCenterConfig::sharedKXUserCenterConfig().setIsAutologin(true);
    return true;
}

}  // namespace KXPersonLoginData
