/*
 * Chooses which payload fields a launch page keeps, sends the start-up requests and stores what
 * comes back. request() settles the field list, the answer handlers and the sign-in state on the
 * calling thread, then hands them by value to a background block that does the sending. The
 * answers end in the shared start-up data and user configuration, not in the page.
 */
#include "Launch/KXLaunchPageData.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"

namespace {

// The settings keys, stored from the payload fields the start-up data uses for them.
KXStartupData::FieldKeys byKey(const QStringList& keys) {
    KXStartupData::FieldKeys fields;
    for (const QString& key : keys) fields.append({KXStartupData::fieldOfKey(key), key});
    return fields;
}

}  // namespace

KXStartupData::FieldKeys KXLaunchPageData::fieldsOf(Page page) {
    // Any page other than Begain falls through to the longer list below, so a new enum value needs
    // its own branch. Only that longer list has member_rights, freefont_url and envMark.
    if (page == Page::Begain)
        return byKey({QStringLiteral("wechatloginUrl"), QStringLiteral("qqloginUrl"),
                      QStringLiteral("register_agree_url"), QStringLiteral("normal_shop_url"),
                      QStringLiteral("forget_pwd"), QStringLiteral("help_url"), QStringLiteral("coll_list"),
                      QStringLiteral("coll_share"), QStringLiteral("qq_group"),
                      QStringLiteral("brand_license"), QStringLiteral("heartbeat_url"),
                      QStringLiteral("questionnaire"), QStringLiteral("activate_url")});
    KXStartupData::FieldKeys fields = byKey(
        {QStringLiteral("wechatloginUrl"), QStringLiteral("qqloginUrl"), QStringLiteral("register_agree_url"),
         QStringLiteral("forget_pwd"), QStringLiteral("help_url"), QStringLiteral("member_rights"),
         QStringLiteral("coll_list"), QStringLiteral("coll_share"), QStringLiteral("qq_group"),
         QStringLiteral("brand_license"), QStringLiteral("heartbeat_url"), QStringLiteral("questionnaire"),
         QStringLiteral("freefont_url"), QStringLiteral("activate_url")});
    // This page keeps the shop address and the environment mark under the payload's own names.
    fields.append({QStringLiteral("shop_url"), QStringLiteral("shop_url")});
    fields.append({QStringLiteral("envMark"), QStringLiteral("envMark")});
    return fields;
}

void KXLaunchPageData::request(const QObject* context, Page page) {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(QStringLiteral("初始化错误"));
    global.setError_tag(QStringLiteral("初始化数据"));
    const KXStartupData::FieldKeys fields = fieldsOf(page);
    // The list is captured by value because request() has returned long before the answer comes.
    auto startupData = Dispatch::bound(context, [fields](const QVariantMap& answer) {
        KXStartupData::applyStartupDataFields(answer, fields);
    });
    auto myTag = Dispatch::bound(context, [](const QVariantMap& answer) { storeMyTag(answer); });
    // Read here and not in the block, so a sign-in or sign-out after the call does not change
    // which requests go out.
    const bool signedIn = KXUserCenterConfig::sharedKXUserCenterConfig().islogin();
    Dispatch::async(Dispatch::Priority::Default, [startupData, myTag, signedIn] {
        KXHTTPBUSINESS business;
        business.GetINITDataWithDataVersion(QString(), startupData, {});
        if (signedIn) business.GetCollectGroupsListSuceess(myTag, {});
    });
}

void KXLaunchPageData::storeMyTag(const QVariantMap& answer) {
    // An answer without errcode reads as -1 and counts as failed, which leaves the stored groups
    // as they were.
    if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
    const QVariant tags = answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("tag"));
    // With errcode 0 but no tag list, toList() gives an empty list, and that replaces the stored
    // groups.
    KXUserCenterConfig::sharedKXUserCenterConfig().setGroupsInfo(tags.toList());
}
