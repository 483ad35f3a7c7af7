/*
 * Forwards calls made through the catalogue and user-centre interfaces to the services that do the
 * work, and installs those forwarders. The two adapter classes keep no state of their own: a call
 * goes to a shared object or to a helper made for that call alone, so answers follow what the
 * services hold at that moment. Work on the theme and the catalogue update is handed to the main
 * thread. installCoreServiceAdapters sets both adapters as current and adds two hooks, one
 * carrying filter tags to the user and one loading member fonts for the name reader.
 */
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"

#include "Home/HomeData/KXSearchData.h"
#include "JsDesign/KXJsDesignTask.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontFile.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "ServiceCore/FontsCore/KXFontNameReader.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "UserCenter/KXUserCenterConfig.h"

bool KXCatalogueServicesContext::islogin() const {
    return user().islogin();
}
QString KXCatalogueServicesContext::uid() const {
    return user().uid();
}
quint64 KXCatalogueServicesContext::userType() const {
    return user().userType();
}
bool KXCatalogueServicesContext::isMembership() const {
    return user().isMembership();
}
QStringList KXCatalogueServicesContext::webActiveFontList() const {
    return user().webActiveFontList();
}
QStringList KXCatalogueServicesContext::webFamilyFontList() const {
    return user().webFamilyFontList();
}

// Both lists go over in one call, so the user object receives the active and the family list
// together.
void KXCatalogueServicesContext::setWebFontLists(const QStringList& active, const QStringList& family) {
    user().setWebFontLists(active, family);
}

bool KXCatalogueServicesContext::isRefreshWebFontList() const {
    return user().isRefreshWebFontList();
}
void KXCatalogueServicesContext::setIsRefreshWebFontList(bool value) {
    user().setIsRefreshWebFontList(value);
}
QVariantMap KXCatalogueServicesContext::recommendInfo() const {
    return user().recommendInfo();
}
// Returns what the receiver set in installCoreServiceAdapters has stored on the user.
QVariantList KXCatalogueServicesContext::myfontFilterTags() const {
    return user().myfontFilterTags();
}

QString KXCatalogueServicesContext::recommend() const {
    return KXRefreshDataCore::sharedKXRefreshDataCore().recommend();
}
QString KXCatalogueServicesContext::recommend_font() const {
    return KXRefreshDataCore::sharedKXRefreshDataCore().recommend_font();
}
QString KXCatalogueServicesContext::cut_length() const {
    return KXRefreshDataCore::sharedKXRefreshDataCore().cut_length();
}
void KXCatalogueServicesContext::whenRecommendationReady(std::function<void()> done) {
    KXRefreshDataCore::sharedKXRefreshDataCore().whenHomeRecommendDicReady(std::move(done));
}

QString KXCatalogueServicesContext::memberFontPath(int fontid) const {
    return KXMemberFontsCore().memberFontpathWithFontid(fontid);
}

void KXCatalogueServicesContext::rewriteDesignToolFile(bool withMemberFonts) {
    KXJsDesignTask& task = KXJsDesignTask::sharedKXJsDesignTask();
    // The loads put the font information into the shared task and the write comes last, so a load
    // added later belongs before writeJsDesignJsonfile(). Without withMemberFonts the member step
    // is left out, but the file is still written.
    task.loadAllNormalFontInfo();
    task.loadAllMemoryFontInfo();
    if (withMemberFonts) task.loadAllMemberFontInfo();
    task.writeJsDesignJsonfile();
}

QVariantMap KXUserCenterCoreServices::vipInfoByViptype(const QString& vipType) {
    // The process's one manager of the catalogue: a look-up needs no thread or open of its own.
    return KXBaseDBManager::shareDBManager().vipInfoByViptype(vipType);
}

QList<KXUserCatalogueFont> KXUserCenterCoreServices::searchDataByword(const QString& word) {
    QList<KXUserCatalogueFont> fonts;
    // Flattens the result: an entry may carry several fonts, so two entries with 3 and 1 fonts
    // give four items, in search order. The fonts are held through pointers that are dereferenced
    // unchecked, so none may be null.
    for (const KXFontEntry& entry : KXSearchData().searchDataByword(word)) {
        for (const auto& font : entry.fonts) fonts.append({font->fontid, font->marketing});
    }
    return fonts;
}

QStringList KXUserCenterCoreServices::memoryMemberFontsList() {
    return KXMemberFontsCore().memoryMemberFontsList();
}

void KXUserCenterCoreServices::loadAllMemberFonts() {
    KXMemberFontsCore().loadAllMemberFonts();
}
void KXUserCenterCoreServices::unLoadAllMemberFonts() {
    KXMemberFontsCore().unLoadAllMemberFonts();
}
void KXUserCenterCoreServices::loadMemberFontWithPath(const QString& fontid) {
    KXMemberFontsCore().loadMemberFontWithPath(fontid);
}
void KXUserCenterCoreServices::unLoadMemberFontWithPath(const QString& fontid) {
    KXMemberFontsCore().unLoadMemberFontWithPath(fontid);
}
void KXUserCenterCoreServices::loadOtherFontWithPath(const QString& fontid) {
    KXMemberFontsCore().loadOtherFontWithPath(fontid);
}
void KXUserCenterCoreServices::removeJsDesignJsonfile() {
    KXJsDesignTask::sharedKXJsDesignTask().removeJsDesignJsonfile();
}

void KXUserCenterCoreServices::reapplyTheme() {
    // The theme is main-thread state; pages read it when they next draw.
    Dispatch::runOnMain([] {
        KXThemeManager& theme = KXThemeManager::themeManager();
        // Writes back the value just read, so night mode itself does not change; reapplying relies
        // on what the setter does. Reading inside the closure picks up a switch made before it
        // runs.
        theme.setIsNight(theme.isNight());
    });
}

void KXUserCenterCoreServices::setUPINITData() {
    // shared() is called inside the closure, so the update object is reached on the main thread
    // whichever thread asks.
    Dispatch::runOnMain([] { KXCatalogueDataUpdate::shared().setUPINITData(); });
}

void installCoreServiceAdapters(std::shared_ptr<KXUserCenterServices> userServices) {
    KXCatalogueContext::setCurrent(std::make_shared<KXCatalogueServicesContext>());
    // A null argument selects the plain core adapter. A given one replaces it completely, so it
    // has to supply every service itself, for instance by deriving from KXUserCenterCoreServices.
    KXUserCenterServices::setCurrent(userServices ? std::move(userServices)
                                                  : std::make_shared<KXUserCenterCoreServices>());
    // Tags that reach the endpoint layer are stored on the user, where
    // KXCatalogueServicesContext::myfontFilterTags reads them back.
    KXHTTPBUSINESS::setMyfontFilterTagsReceiver(
        [](const QVariantList& tags) { user().setMyfontFilterTags(tags); });
    KXFontNameReader::setMemberFontLoader([](const QString& fontId) -> QString {
        KXMemberFontsCore store;
        // Loading comes before the path look-up, and the path is given out only after it
        // succeeded. The reader sees an empty string on failure.
        if (!store.loadMemberFontWithPath(fontId)) return {};
        return store.memberFontpathWithFontid(fontId.toInt());
    });
}
