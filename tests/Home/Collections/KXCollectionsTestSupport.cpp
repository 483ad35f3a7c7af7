#include "KXCollectionsTestSupport.h"

#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"

#include <QFile>

namespace collections_test {

namespace {

QVariantMap font(int fontid, const QString& name) {
    // The two ranking numbers run opposite ways from the id's last two digits: 1001 gets
    // default_sort 99 and heat 1, 1004 gets 96 and 4.
    return {{"fontid", fontid},
            {"fontname", name},
            {"sort_name", QVariant()},
            {"is_sort_default", 0},
            {"default_sort", 100 - fontid % 100},
            {"heat", fontid % 100},
            {"codeid", 1},
            {"tags", ",3,12,"},
            {"is_show", 1},
            {"is_install", 1},
            {"marketing", ""},
            {"language", ",1,"},
            {"font_weight", 400},
            {"download_url", QStringLiteral("http://127.0.0.1:9/files/%1.zip").arg(fontid)},
            {"image", QString()}};
}

}  // namespace

void installCollectionCatalogue() {
    const QVariantList fonts{font(1001, "墨韵宋体"), font(1002, "远山黑体"), font(1003, "清风手写"),
                             font(1004, "VelvoTestSong")};
    testing_support::writeCatalogue(KXPaths::catalogueFile(), fonts);
}

void signIn(bool in) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    if (in)
        Keychain::shared().setValue(KXKeychainItem::token, "tok-collections");
    else
        Keychain::shared().remove(KXKeychainItem::token);
    // These three change along with the stored token, so token, flag, uid and user type agree.
    user.setIslogin(in);
    user.setUid(in ? QStringLiteral("10086") : QString());
    user.setUserType(in ? KXUserCenterConfig::NoMembership : KXUserCenterConfig::NotLoggedIn);
}

QString serveFontArchive(StandinServer& standin, int fontid, const QString& entryName) {
    // The id names the file, so a second call with the same id writes to the same path.
    const QString zip = testing_support::testHome() + QStringLiteral("/served/%1.zip").arg(fontid);
    QFile file(testing_support::fixture("fonts/en-zh.ttf"));
    file.open(QIODevice::ReadOnly);
    testing_support::writeZip(zip, {{entryName, file.readAll()}});
    StandinDownload dl;
    dl.filePath = zip;
    dl.suggestedName = QStringLiteral("%1.zip").arg(fontid);
    standin.addDownload(QStringLiteral("%1.zip").arg(fontid), dl);
    return standin.downloadUrl(QStringLiteral("%1.zip").arg(fontid));
}

}  // namespace collections_test
