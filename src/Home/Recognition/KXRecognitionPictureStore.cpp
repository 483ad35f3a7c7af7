/*
 * Supplies the fallback store, whose put logs and reports failure, and the key prefix read from
 * the user settings.
 */
#include "Home/Recognition/KXRecognitionPictureStore.h"

#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "UserCenter/KXUserCenterConfig.h"

void KXRecognitionPictureStore::put(const QByteArray&, const QString& objectKey, const QObject* context,
                                    Completion done) {
    KXLogError(QStringLiteral("no object store installed: %1 not uploaded").arg(objectKey));
    // The failure goes through the bound wrapper, tied to context, and an empty done is tolerated.
    Dispatch::bound(context, [done] {
        if (done) done(false, QStringLiteral("no object store"));
    })();
}

QString KXRecognitionPictureStore::keyPrefix() {
    return KXUserCenterConfig::sharedKXUserCenterConfig()
        .OSS_InfoD()
        .value(QStringLiteral("aiFontPath"))
        .toString();
}
