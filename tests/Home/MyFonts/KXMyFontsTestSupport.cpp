/*
 * Builds the state the my-fonts tests start from: a user signed in or out, a font catalogue file,
 * a local fonts table, and answers in the service's shape made of font and tag dictionaries. The
 * sign-in, the catalogue and the table are shared by the whole process, so what one test sets here
 * is still there for the next. CellCoreDouble takes a row's activation and deactivation requests
 * and keeps each in two lists that share one answered flag: calls, from which a test answers it,
 * and m_open, from which failUnanswered ends what is left.
 */
#include "KXMyFontsTestSupport.h"

#include "Home/MyFonts/KXMyFontsView.h"
#include "standin/StandinServer.h"

#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "support/CatalogueFixture.h"
#include "support/TestSupport.h"

#include <QFile>

namespace myfonts_test {

// The keychain token and the shared user configuration change together, so no half of the old
// state survives a switch: signing out removes the token, empties the uid and sets the type to
// NotLoggedIn.
void signIn(bool in) {
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    if (in)
        Keychain::shared().setValue(KXKeychainItem::token, "tok-myfonts");
    else
        Keychain::shared().remove(KXKeychainItem::token);
    user.setIslogin(in);
    user.setUid(in ? QStringLiteral("10086") : QString());
    user.setUserType(in ? KXUserCenterConfig::NoMembership : KXUserCenterConfig::NotLoggedIn);
}

// An empty name is replaced by one made from the id: fontDict(1101) is named "字体1101", with the
// PostScript name "Font1101-Regular". A test that needs pictures really served must replace image
// and night_image.
QVariantMap fontDict(int fontid, const QString& name) {
    return {{"fontid", fontid},
            {"fontname", name.isEmpty() ? QStringLiteral("字体%1").arg(fontid) : name},
            {"ps_name", QStringLiteral("Font%1-Regular").arg(fontid)},
            {"download_url", QStringLiteral("http://127.0.0.1:9/files/%1.zip").arg(fontid)},
            {"status", 1},
            {"is_install", 1},
            {"image", QStringLiteral("http://127.0.0.1:9/img/%1.png").arg(fontid)},
            {"night_image", QStringLiteral("http://127.0.0.1:9/img/%1_n.png").arg(fontid)}};
}

QVariantMap tag(const QString& id, const QString& name, const QVariantList& fonts, int isDefault) {
    return {{"id", id}, {"tag_name", name}, {"fonts", fonts}, {"is_default", isDefault}};
}

// An empty list still gives a well-formed answer with an empty active_info, which is how a test
// gets a page without the recent section.
QVariantMap recentAnswer(const QList<int>& ids) {
    QVariantList fonts;
    for (int id : ids) fonts << fontDict(id);
    return StandinServer::envelope(QVariantMap{{"active_info", fonts}});
}

// Works on the rows shown, so a folded section still counts through its header, while a tag that
// has no section is absent.
QStringList headerIds(const KXMyFontsView& page) {
    QStringList ids;
    for (const KXMyFontsRow& row : page.dataA())
        if (row.isHeader()) ids << row.tagId();
    return ids;
}

void installCatalogue(bool withAddresses) {
    QVariantList fonts;
    auto add = [&](int id, const QString& marketing) {
        QVariantMap font{{"fontid", id},
                         {"fontname", QStringLiteral("字体%1").arg(id)},
                         {"default_sort", 100},
                         {"heat", 1},
                         {"codeid", 1},
                         {"tags", ",3,"},
                         {"is_show", 1},
                         {"is_install", 1},
                         {"marketing", marketing},
                         {"language", ",1,"},
                         {"font_weight", 400}};
        // The four values are copied from fontDict, so the catalogue and a service answer agree
        // about the same id.
        if (withAddresses) {
            const QVariantMap service = fontDict(id);
            for (const char* key : {"download_url", "image", "night_image", "ps_name"})
                font.insert(QLatin1String(key), service.value(QLatin1String(key)));
        }
        fonts << font;
    };
    // Marketing marks are written with a comma at both ends, as in ",m3,vip,"; fonts without a
    // mark get a null string.
    for (int id = 1001; id <= 1006; ++id)
        add(id, id == 1004 ? QStringLiteral(",vip,") : id == 1005 ? QStringLiteral(",m3,vip,") : QString());
    for (int id = 1101; id <= 1160; ++id) add(id, QString());
    testing_support::writeCatalogue(KXPaths::catalogueFile(), fonts);
}

void CellCoreDouble::record(const QString& what, int fontid, bool isPurchased, DictBlock success,
                            DictBlock fail) {
    // On the heap and shared, because the wrapped blocks and the m_open entry each need the flag
    // after this method returns, even when a test has cleared calls.
    auto answered = std::make_shared<bool>(false);
    // Raises the flag before running the block, so the request already counts as answered while
    // its answer is being handled.
    auto once = [answered](DictBlock block) {
        return [answered, block](const QVariantMap& answer) {
            *answered = true;
            block(answer);
        };
    };
    // Has to come before the next line, which moves fail away. The block is kept unwrapped here,
    // since failUnanswered raises the flag itself.
    m_open.push_back({fontid, answered, fail});
    calls.push_back({what, fontid, isPurchased, once(std::move(success)), once(std::move(fail))});
}

void CellCoreDouble::failUnanswered() {
    QList<int> failed;
    for (Open& open : m_open)
        if (!*open.answered) {
            *open.answered = true;
            open.fail({});
            failed << open.fontid;
        }
    m_open.clear();
    // Failing a request may not release it at once, so this waits until KXFontTransfers reports
    // None for each font failed above. With nothing failed the condition holds immediately.
    waitUntil([&] {
        for (int fontid : failed)
            if (KXFontTransfers::shared().request(fontid) != KXFontTransfers::Request::None) return false;
        return true;
    });
}

QString localSongFile() {
    return testing_support::testHome() + "/local-song.ttf";
}

void installCatalogueAndLocalFonts(bool withAddresses) {
    installCatalogue(withAddresses);
    // These two only: a test program run whole keeps one table from test to test.
    QFile::remove(KXLocalFontsAnalyzer::getdbpath());
    // The table is created anew by initLocalDB after the old file is gone, and only then filled,
    // so it holds exactly these two records, 2600001 ahead of 2600002.
    KXLocalFontsAnalyzer local;
    local.initLocalDB();
    local.insertdateDataWithdDatas({QVariantMap{{"fontid", 2600001},
                                                {"fontname", "本机宋体"},
                                                {"ps_name", "LocalSong"},
                                                {"ttfPath", localSongFile()},
                                                {"isLocalFont", 1}},
                                    QVariantMap{{"fontid", 2600002},
                                                {"fontname", "本机黑体"},
                                                {"ps_name", "LocalHei"},
                                                {"ttfPath", testing_support::testHome() + "/local-hei.ttf"},
                                                {"isLocalFont", 1}}});
}

}  // namespace myfonts_test
