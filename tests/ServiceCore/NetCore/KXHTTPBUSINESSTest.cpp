// Every endpoint operation against the local stand-in service: the path, the
// tag and the exact parameters each one sends (numbers as numbers, nil values
// left out), and the operations that decide to send nothing.

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Watches what each operation hands to the transport, before the transport
// adds its common parameters.
class RecordingBusiness : public KXHTTPBUSINESS {
  public:
    // One hand-over to the transport: the full URL, base included, and the parameters as they
    // stood at that moment.
    struct Sent {
        QString url;
        QVariantMap parameters;
    };
    // Filled in call order and read straight by the test, which wants exactly one entry for a
    // sending case and none for a silent one.
    std::vector<Sent> sent;

  protected:
    // The parameters come by non-const reference, so the base class can write into the caller's
    // map. The copy is therefore taken before the call is passed on; taken afterwards, it could no
    // longer show which keys the operation set itself. Passing the call on keeps the real sending
    // alive, so one run checks both the hand-over and what arrives at the service.
    void post(const QString& url, QVariantMap& parameters, DictBlock success, KXHTTPFailBlock fail) override {
        sent.push_back({url, parameters});
        // The two blocks are moved away here, so nothing after this line may use them.
        KXHTTPBUSINESS::post(url, parameters, std::move(success), std::move(fail));
    }
};

// Tells numbers from everything else by the type stored in the variant, not by whether its text
// looks numeric. A bool falls to the default branch: where a row expects the number 1 for
// is_success, a stored true would fail the comparison. The invalid variant of a missing key is no
// number either.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

// "7" and 7 differ here: a number must stay a number and a text a text.
void expectSameParameters(const QVariantMap& expected, const QVariantMap& actual, const QString& what) {
    // A map returns its keys sorted, so insertion order plays no part, and both a missing and a
    // surplus key show up here. The check is not fatal, so the values are still compared
    // afterwards and one run reports all differences.
    EXPECT_EQ(expected.keys(), actual.keys()) << what.toStdString();
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        // A key missing from the actual map gives an invalid variant here instead of adding an
        // entry, so the loop can go on after a difference in the keys.
        const QVariant got = actual.value(it.key());
        // Only the kind is compared, not the exact type: an int in the table matches a long long
        // or a double from the operation, as long as the texts below agree.
        EXPECT_EQ(isNumber(it.value()), isNumber(got))
            << what.toStdString() << " key " << it.key().toStdString();
        // The kind checks must stand beside the text comparison below, which looks at the text
        // form alone and so is no proof that a value was stored as a number or as a text.
        EXPECT_EQ(it.value().typeId() == QMetaType::QString, got.typeId() == QMetaType::QString)
            << what.toStdString() << " key " << it.key().toStdString();
        EXPECT_EQ(Json::toText(it.value()), Json::toText(got))
            << what.toStdString() << " key " << it.key().toStdString();
    }
}

using Call = std::function<void(KXHTTPBUSINESS&, DictBlock, KXHTTPFailBlock)>;

// The rows of the table fill this struct by position, so the order of the fields is part of the
// table. A new field belongs at the end with a default, as with sends, or the existing rows would
// shift.
struct EndpointCase {
    // Shown in failure messages and turned into the test name by caseNames(). Rows for the same
    // operation carry a suffix in parentheses to tell them apart. It points at a string literal,
    // so copies of a case may share it.
    const char* operation;
    // Calls the operation with the row's fixed arguments. The business object and both blocks come
    // from the test, so each row can run against a fresh recorder.
    Call call;
    QString path;        // under the base URL; "" for the base URL itself
    QString tag;         // "" when the operation adds none
    // A common key belongs here too when the operation sets it. For example, a row lists version
    // "7" because that is what the operation hands over, although the service then receives the
    // common value "1.0.0".
    QVariantMap params;  // the operation's own keys besides tag
    bool sends = true;   // false: the operation sends nothing and calls no block
};

// Path, tag and parameters stay empty because the test returns before it looks at them when sends
// is false. The coverage check at the end skips these rows as well.
EndpointCase silent(const char* operation, Call call) {
    return {operation, std::move(call), {}, {}, {}, false};
}

const QString kCrash = KXHTTPBUSINESS::crashReportIdentifierLine();

// Builds the whole table anew on every call. The row's position is its identity: the generator
// counts the rows, caseNames() names them and the test looks them up in separate calls, so the
// content and order must come out the same each time.
std::vector<EndpointCase> endpointCases() {
    using B = KXHTTPBUSINESS;
    const QString none;  // nil
    return {
        // fonts, search, catalogue data, version
        {"getFontDetailInfoByFontid",
         [](B& b, auto s, auto f) { b.getFontDetailInfoByFontid(1001, s, f); },
         "getInfo",
         "163",
         {{"fontid", 1001}}},
        {"GetFontImgsByString",
         [](B& b, auto s, auto f) {
             // The id list is expected as one text joined by commas without spaces, not as a list
             // value.
             b.GetFontImgsByString("永和九年", {"1001", "1002", "1003"}, s, f);
         },
         "getFontsImg",
         "127",
         {{"str", "永和九年"}, {"fids", "1001,1002,1003"}}},
        {"upLoadAppUseInfoDownloadids",
         [](B& b, auto s, auto f) {
             // The empty first list is expected as an empty text under download_ids, not as a
             // missing key. The second list travels as JSON text, and the expectation is built
             // with the same helper, so this row checks the content and not the helper's layout.
             b.upLoadAppUseInfoDownloadids({}, {QVariantMap{{"fid", "1001"}, {"num", "1"}}}, s, f);
         },
         "fontDown",
         "103",
         {{"activation", B::arrayToJsonString(QVariantList{QVariantMap{{"fid", "1001"}, {"num", "1"}}})},
          {"download_ids", ""}}},
        {"GetFontByFontID",
         [](B& b, auto s, auto f) { b.GetFontByFontID("1001,1002", s, f); },
         "fontDown",
         "103",
         {{"font_ids", "1001,1002"}}},
        {"uploadFontActivateStateWithAdd_fonts (add)",
         [](B& b, auto s, auto f) { b.uploadFontActivateStateWithAdd_fonts({"1001"}, {}, s, f); },
         "fontActivate",
         "195",
         {{"add_fonts", "1001"}}},
        {"uploadFontActivateStateWithAdd_fonts (remove)",
         [](B& b, auto s, auto f) {
             // Here an empty list means its key is left out: only un_add_fonts is expected, and
             // the row before has only add_fonts. With both lists empty nothing is sent at all,
             // which a silent row further down checks.
             b.uploadFontActivateStateWithAdd_fonts({}, {"1001", "1002"}, s, f);
         },
         "fontActivate",
         "195",
         {{"un_add_fonts", "1001,1002"}}},
        {"searchkeyWorld",
         [](B& b, auto s, auto f) { b.searchkeyWorld("宋体", "cloud", s, f); },
         "getSearch",
         "141",
         {{"str", "宋体"}, {"page", "cloud"}}},
        {"searchkeyWorld (nil text)",
         [](B& b, auto s, auto f) { b.searchkeyWorld(QString(), "myfont", s, f); },
         "getSearch",
         "141",
         {{"page", "myfont"}}},
        {"GetFontidsByParticipleword",
         [](B& b, auto s, auto f) { b.GetFontidsByParticipleword("黑体", "enterprisevip", s, f); },
         "getSearch",
         "141",
         {{"str", "黑体"}, {"page", "enterprisevip"}}},
        {"getSearchCollectionWithKeyStr",
         [](B& b, auto s, auto f) { b.getSearchCollectionWithKeyStr("海报", "3", s, f); },
         "searchCollection",
         "169",
         {{"str", "海报"}, {"page", ""}}},
        {"getSearchRecommendSuceess",
         [](B& b, auto s, auto f) { b.getSearchRecommendSuceess(s, f); },
         "searchRecommend",
         "168",
         {}},
        {"getRecommendDataGroupSuceess",
         [](B& b, auto s, auto f) { b.getRecommendDataGroupSuceess(s, f); },
         "getCollectList",
         "143",
         {}},
        {"getRecommendDataByID",
         [](B& b, auto s, auto f) { b.getRecommendDataByID("501", "0", s, f); },
         "getCollectInfo",
         "144",
         {{"id", "501"}, {"source", "0"}}},
        {"getNewTagsSuceess", [](B& b, auto s, auto f) { b.getNewTagsSuceess(s, f); }, "getTagV2", "166", {}},
        {"GetTagListSuceess",
         [](B& b, auto s, auto f) {
             // This operation hands its success block the tags alone instead of a whole answer.
             // The adapter wraps them in the shape the shared checks read, with its own errcode of
             // 0, so that the test body needs no special case for this row.
             b.GetTagListSuceess(
                 [s](const QVariant& tags) {
                     s({{"errcode", 0}, {"quorvel_data", QVariantMap{{"tags", tags}}}});
                 },
                 f);
         },
         "getTag",
         "129",
         {}},
        {"getRecentUserDataSuceess",
         [](B& b, auto s, auto f) { b.getRecentUserDataSuceess(s, f); },
         "getUseFonts",
         "112",
         {}},
        {"EditFontToGroupWithByParameters",
         [](B& b, auto s, auto f) {
             // The caller's map is expected to go through unchanged, with group still the number
             // 3. The empty tag in this row makes the test demand that no tag key exists.
             b.EditFontToGroupWithByParameters({{"font_id", "1001"}, {"group", 3}}, s, f);
         },
         "getUseFonts",
         "",
         {{"font_id", "1001"}, {"group", 3}}},
        {"uploadLocalFontsInfo",
         [](B& b, auto s, auto f) { b.uploadLocalFontsInfo("[\n]", s, f); },
         "sendLocalFonts",
         "171",
         {{"font_info", "[\n]"}}},
        {"getmyFontsDBWithlocalDBVersion",
         [](B& b, auto s, auto f) { b.getmyFontsDBWithlocalDBVersion("7", s, f); },
         "myFonts",
         "178",
         {{"version", "7"}}},
        {"GetFontsListByParameters",
         [](B& b, auto s, auto f) {
             // The caller's values keep their types and only the tag is added. Page is thus the
             // number 2 here, while GetFontidsByPageNum takes and sends its page as the text "3".
             b.GetFontsListByParameters({{"page", 2}, {"sort", "heat"}}, s, f);
         },
         "",
         "100",
         {{"page", 2}, {"sort", "heat"}}},
        {"GetBoughtFontsListSuceess",
         [](B& b, auto s, auto f) { b.GetBoughtFontsListSuceess(s, f); },
         "",
         "101",
         {}},
        {"GetFontidsByPageNum",
         [](B& b, auto s, auto f) { b.GetFontidsByPageNum("3", s, f); },
         "",
         "142",
         {{"encrypt", "encrypt"}, {"page", "3"}}},
        {"GetINITDataWithDataVersion",
         [](B& b, auto s, auto f) { b.GetINITDataWithDataVersion("5", s, f); },
         "getBaseInfo",
         "130",
         {}},
        {"GetChangedDataWithDataVersion",
         [](B& b, auto s, auto f) { b.GetChangedDataWithDataVersion("5", s, f); },
         "getBaseData",
         "131",
         {}},
        {"updateMoreDataByDadaVersion",
         [](B& b, auto s, auto f) { b.updateMoreDataByDadaVersion("5", s, f); },
         "",
         "132",
         {{"data_version", "5"}}},
        {"getNewAppVersionInfoSuceess",
         [](B& b, auto s, auto f) { b.getNewAppVersionInfoSuceess(s, f); },
         "version",
         "121",
         {}},

        // account, login, user
        {"LoginWithName",
         [](B& b, auto s, auto f) { b.LoginWithName("13800138000", "secret-pw", s, f); },
         "login",
         "114",
         {{"name", "13800138000"}, {"password", "secret-pw"}}},
        {"getWeChatCodeSuceess",
         [](B& b, auto s, auto f) { b.getWeChatCodeSuceess(s, f); },
         "getWxQrCode",
         "146",
         {}},
        {"loginWithWeChatTicket",
         [](B& b, auto s, auto f) { b.loginWithWeChatTicket("wx-ticket-0001", s, f); },
         "checkWxLogin",
         "147",
         {{"ticket", "wx-ticket-0001"}}},
        {"GetPhoneCodeWithPhone",
         [](B& b, auto s, auto f) { b.GetPhoneCodeWithPhone("13800138000", s, f); },
         "getCode",
         "115",
         {{"phone", "13800138000"}}},
        {"RegisterWithPhone",
         [](B& b, auto s, auto f) { b.RegisterWithPhone("13800138000", "4321", "pw123456", s, f); },
         "register",
         "117",
         {{"phone", "13800138000"}, {"code", "4321"}, {"password", "pw123456"}}},
        {"normalUserBindPhone",
         [](B& b, auto s, auto f) { b.normalUserBindPhone("13900139000", "8765", s, f); },
         "modifyInfo",
         "119",
         {{"telephone", "13900139000"}, {"code", "8765"}}},
        {"ReviseUserInfoWithSex",
         [](B& b, auto s, auto f) {
             // Nil and empty differ: the third argument is nil and has no key in the expected map,
             // while the last text is empty and must still be sent as introduce "". Treating both
             // alike would break one half of this row.
             b.ReviseUserInfoWithSex("1", "杭州", QString(), "墨白", "浙江", "1990-01-01", "", s, f);
         },
         "modifyInfo",
         "119",
         {{"sex", "1"},
          {"city", "杭州"},
          {"nick_name", "墨白"},
          {"province", "浙江"},
          {"birthday", "1990-01-01"},
          {"introduce", ""}}},
        {"agreementProtocolSuceess",
         [](B& b, auto s, auto f) { b.agreementProtocolSuceess(s, f); },
         "agreement",
         "118",
         {}},
        {"GetUserDataSuceess",
         [](B& b, auto s, auto f) { b.GetUserDataSuceess(s, f); },
         "getUserData",
         "113",
         {}},
        {"getUsderExtendInfoSuceess",
         [](B& b, auto s, auto f) { b.getUsderExtendInfoSuceess(s, f); },
         "userExtend",
         "194",
         {}},
        {"setUserSettingActivate",
         [](B& b, auto s, auto f) { b.setUserSettingActivate(1, s, f); },
         "userSetup",
         "196",
         {{"activate", 1}}},
        {"setUserSettingActivate (off)",
         [](B& b, auto s, auto f) { b.setUserSettingActivate(0, s, f); },
         "userSetup",
         "196",
         {{"activate", 0}}},
        {"webBrowserOpenApplicationWithSecret",
         [](B& b, auto s, auto f) { b.webBrowserOpenApplicationWithSecret("type%3Dfont%26id%3D1001", s, f); },
         "OpenClient",
         "167",
         {{"parameter", "type%3Dfont%26id%3D1001"}}},
        {"groupMemberQuit",
         [](B& b, auto s, auto f) { b.groupMemberQuit(s, f); },
         "groupMemberQuit",
         "197",
         {}},

        // favourites folders, tags, likes
        {"GetCollectGroupsListSuceess",
         [](B& b, auto s, auto f) { b.GetCollectGroupsListSuceess(s, f); },
         "getMyTag",
         "172",
         {}},
        {"getMyTopicWithTagversion",
         [](B& b, auto s, auto f) { b.getMyTopicWithTagversion("", s, f); },
         "getMyTag",
         "172",
         {{"tag_version", ""}}},
        {"GetFocusGroupsListSuceess",
         [](B& b, auto s, auto f) { b.GetFocusGroupsListSuceess(s, f); },
         "getMyCollect",
         "137",
         {{"type", "1"}}},
        {"isUpdateGroupDataByCollectversion",
         [](B& b, auto s, auto f) { b.isUpdateGroupDataByCollectversion(12, s, f); },
         "checkCollectUpdate",
         "145",
         {{"collect_version", "12"}}},
        {"isUpdateGroupDataByCollectversion (none stored)",
         [](B& b, auto s, auto f) { b.isUpdateGroupDataByCollectversion(QVariant(), s, f); },
         "checkCollectUpdate",
         "145",
         {{"collect_version", "(null)"}}},
        {"CreateGroupWithName",
         [](B& b, auto s, auto f) { b.CreateGroupWithName("海报", s, f); },
         "createCollect",
         "133",
         {{"name", "海报"}}},
        {"RenameGroupWithName",
         [](B& b, auto s, auto f) { b.RenameGroupWithName("标题", "302", s, f); },
         "modifyCollect",
         "134",
         {{"id", "302"}, {"name", "标题"}, {"collect_img", ""}}},
        {"DeleteGroupWithGroup_id",
         [](B& b, auto s, auto f) { b.DeleteGroupWithGroup_id("302", s, f); },
         "deleCollect",
         "135",
         {{"id", "302"}}},
        {"isAttentionGroup (follow)",
         [](B& b, auto s, auto f) { b.isAttentionGroup("502", true, s, f); },
         "followCollect",
         "138",
         {{"collect_id", "502"}, {"type", "1"}}},
        {"isAttentionGroup (stop)",
         [](B& b, auto s, auto f) { b.isAttentionGroup("502", false, s, f); },
         "followCollect",
         "138",
         {{"collect_id", "502"}, {"type", "0"}}},
        {"CollectFontWithFontid",
         [](B& b, auto s, auto f) {
             // The second argument is a list even for one id; two are given here so that the comma
             // between them is checked.
             b.CollectFontWithFontid("1001", {"301", "302"}, s, f);
         },
         "addLike",
         "105",
         {{"font_ids", "1001"}, {"collect_id", "301,302"}}},
        {"deleteTopicFontWithFontid",
         [](B& b, auto s, auto f) { b.deleteTopicFontWithFontid(1001, "301", s, f); },
         "deleteLike",
         "104",
         {{"font_id", "1001"}, {"collect_id", "301"}}},
        {"getTopicInfoWithTagid (no page)",
         [](B& b, auto s, auto f) {
             // A nil page leaves out the page key. The next row shows the opposite for the list:
             // without any tags, tag_id is still sent, as an empty text.
             b.getTopicInfoWithTagid({"301", "302"}, QString(), s, f);
         },
         "getTagInfo",
         "173",
         {{"tag_id", "301,302"}}},
        {"getTopicInfoWithTagid (no tags, page)",
         [](B& b, auto s, auto f) { b.getTopicInfoWithTagid({}, "2", s, f); },
         "getTagInfo",
         "173",
         {{"tag_id", ""}, {"page", "2"}}},
        {"pushTagSortWithTagid",
         [](B& b, auto s, auto f) {
             // The ids are given out of numeric order on purpose of the check: the expected
             // "302,301" holds only if the joining keeps the caller's order and does not sort.
             b.pushTagSortWithTagid({"302", "301"}, s, f);
         },
         "tagSort",
         "177",
         {{"tag_ids", "302,301"}}},
        {"getLocalFontInfoWithFontid",
         [](B& b, auto s, auto f) { b.getLocalFontInfoWithFontid("1001", s, f); },
         "tagSort",
         "180",
         {{"font_id", "1001"}}},
        {"getMyPublishCollectSuceess",
         [](B& b, auto s, auto f) { b.getMyPublishCollectSuceess(s, f); },
         "getMyPublishCollect",
         "174",
         {}},
        {"publishCollection",
         [](B& b, auto s, auto f) {
             // The nine texts all differ, so the expected map pins down which argument ends up
             // under which key. Two arguments that share a value would hide a swap. The empty path
             // means the request goes to the base URL itself.
             b.publishCollection("301", "1", "abcd", "描述", "aW1n", "12", "标签名", "png", "合集名", s, f);
         },
         "",
         "136",
         {{"id", "301"},
          {"is_encrypt", "1"},
          {"encrypt_str", "abcd"},
          {"img", "aW1n"},
          {"tag_id", "12"},
          {"tag_name", "合集名"},
          {"suffix", "png"}}},
        {"uploadFontPraiseStateWithFontid (like)",
         [](B& b, auto s, auto f) { b.uploadFontPraiseStateWithFontid(77, true, s, f); },
         "praise",
         "191",
         {{"praise_ids", "77"}, {"un_praise_ids", ""}}},
        {"uploadFontPraiseStateWithFontid (withdraw)",
         [](B& b, auto s, auto f) { b.uploadFontPraiseStateWithFontid(77, false, s, f); },
         "praise",
         "191",
         {{"praise_ids", ""}, {"un_praise_ids", "77"}}},
        {"getFontPriseInfoWithFontid",
         [](B& b, auto s, auto f) {
             // The list goes out as one comma-joined text under font_ids, in a single request and
             // not one for each id.
             b.getFontPriseInfoWithFontid({"1001", "1002"}, s, f);
         },
         "praiseInfo",
         "190",
         {{"font_ids", "1001,1002"}}},
        {"getMyPraiseListSuceess",
         [](B& b, auto s, auto f) { b.getMyPraiseListSuceess(s, f); },
         "myPraise",
         "192",
         {}},

        // membership, enterprise, orders, purchases
        {"getOldUserTrialActivitySuceess",
         [](B& b, auto s, auto f) { b.getOldUserTrialActivitySuceess(s, f); },
         "userTrial",
         "189",
         {}},
        {"getUserTrialActivitySuceess",
         [](B& b, auto s, auto f) { b.getUserTrialActivitySuceess(s, f); },
         "userTrialActivity",
         "188",
         {}},
        {"getEnterpriseFontsSuceess",
         [](B& b, auto s, auto f) { b.getEnterpriseFontsSuceess(s, f); },
         "eVipInfoV2",
         "184",
         {}},
        {"getEnterpriseTagSuceess",
         [](B& b, auto s, auto f) { b.getEnterpriseTagSuceess(s, f); },
         "eVipTag",
         "185",
         {}},
        {"getEnterpriseFontsWithPage",
         [](B& b, auto s, auto f) { b.getEnterpriseFontsWithPage("1", s, f); },
         "eVipInfo",
         "181",
         {{"page", "1"}}},
        {"getMyOriderWithType",
         [](B& b, auto s, auto f) { b.getMyOriderWithType(13, s, f); },
         "clickOrder",
         "161",
         {{"type", 13}}},
        {"getUnpaidOriderSuceess",
         [](B& b, auto s, auto f) { b.getUnpaidOriderSuceess(s, f); },
         "getUnpaid",
         "160",
         {}},
        {"getAllBrandSuceess",
         [](B& b, auto s, auto f) { b.getAllBrandSuceess(s, f); },
         "getAllBrand",
         "164",
         {}},
        {"getFirstAuthDataSuceess",
         [](B& b, auto s, auto f) { b.getFirstAuthDataSuceess(s, f); },
         "getAuth",
         "156",
         {}},
        {"getSeconAuthDataWithAuthid",
         [](B& b, auto s, auto f) { b.getSeconAuthDataWithAuthid("1", s, f); },
         "getBrand",
         "157",
         {{"auth_id", "1"}}},
        {"addBuyCartsWithFids",
         [](B& b, auto s, auto f) { b.addBuyCartsWithFids("1001,1002", s, f); },
         "addCarts",
         "153",
         {{"fids", "1001,1002"}}},
        {"getBuyCartsDataSuceess",
         [](B& b, auto s, auto f) { b.getBuyCartsDataSuceess(s, f); },
         "getCarts",
         "155",
         {}},
        {"deleteBuyCartsWithFids",
         [](B& b, auto s, auto f) {
             b.deleteBuyCartsWithFids({"1001", "1002"}, s, f);
         },
         "delCarts",
         "154",
         {{"fids", "1001,1002"}}},
        {"getBuyCartsPriceWithFids (opening, no info)",
         [](B& b, auto s, auto f) {
             // The nil info leaves its key out of the request, so only brand_id and fids are
             // expected beside the tag.
             b.getBuyCartsPriceWithFids({"1001", "1002"}, "41", QString(), s, f);
         },
         "getPrice",
         "158",
         {{"brand_id", "41"}, {"fids", "1001,1002"}}},
        {"getBuyCartsPriceWithFids (changed choice)",
         [](B& b, auto s, auto f) {
             // Once info is given, it is sent as the exact text passed in. The empty brand and the
             // empty list are still sent as empty texts and are not dropped.
             b.getBuyCartsPriceWithFids({}, "", R"([{"bid":"41","fids":"1001,1002"}])", s, f);
         },
         "getPrice",
         "158",
         {{"brand_id", ""}, {"fids", ""}, {"info", R"([{"bid":"41","fids":"1001,1002"}])"}}},
        {"submitBuyCartsOriderWithFids",
         [](B& b, auto s, auto f) {
             // Follows the same rule as the price query with a changed choice: three keys, two of
             // them empty texts, and info passed on as it is.
             b.submitBuyCartsOriderWithFids({}, "", R"([{"bid":"41","fids":"1001"}])", s, f);
         },
         "subOrder",
         "159",
         {{"brand_id", ""}, {"fids", ""}, {"info", R"([{"bid":"41","fids":"1001"}])"}}},

        // uploads, recognition, reports, logs
        {"getOssPasswordSuceess",
         [](B& b, auto s, auto f) { b.getOssPasswordSuceess(s, f); },
         "ossPassword",
         "176",
         {}},
        {"getAlreadyUploadFontSuceess",
         [](B& b, auto s, auto f) { b.getAlreadyUploadFontSuceess(s, f); },
         "myUpFonts",
         "179",
         {}},
        {"getUploadingFontslistSuceess",
         [](B& b, auto s, auto f) { b.getUploadingFontslistSuceess(s, f); },
         "uploadingList",
         "178",
         {}},
        {"postUploadingFontslistWithFontIDs",
         [](B& b, auto s, auto f) {
             b.postUploadingFontslistWithFontIDs({"2700001", "2700002"}, s, f);
         },
         "uploadingFont",
         "183",
         {{"font_ids", "2700001,2700002"}}},
        {"postAlreadyUploadFontWithFontIDs",
         [](B& b, auto s, auto f) { b.postAlreadyUploadFontWithFontIDs("2700001", s, f); },
         "isUpload",
         "175",
         {{"font_ids", "2700001"}}},
        {"deleteWebFontWithFontIDs",
         [](B& b, auto s, auto f) {
             b.deleteWebFontWithFontIDs({"2700001", "2700003"}, s, f);
         },
         "delLocalFonts",
         "182",
         {{"font_ids", "2700001,2700003"}}},
        {"deleteUploadingFontWithFontIDs",
         [](B& b, auto s, auto f) { b.deleteUploadingFontWithFontIDs({"2700002"}, s, f); },
         "delUpFonts",
         "180",
         {{"font_ids", "2700002"}}},
        {"uploadAiFontImage_url",
         [](B& b, auto s, auto f) { b.uploadAiFontImage_url("ai/2024/5e1f.png", s, f); },
         "aIFontImg",
         "186",
         {{"img_url", "5e1f.png"}}},
        {"getAIFontResultWithTicket",
         [](B& b, auto s, auto f) { b.getAIFontResultWithTicket("ai-ticket-0001", s, f); },
         "aIFontResult",
         "187",
         {{"ticket", "ai-ticket-0001"}}},
        {"uploadAiFontImageLogWithSize",
         [](B& b, auto s, auto f) { b.uploadAiFontImageLogWithSize("1.25M", "png", 1920, 1080, true, s, f); },
         "aIImgLog",
         "193",
         {{"size", "1.25M"}, {"img_type", "png"}, {"width", 1920}, {"height", 1080}, {"is_success", 1}}},
        {"upLoadActivationErrorWithClientName",
         [](B& b, auto s, auto f) {
             // error_tag and module are not arguments of the operation; it takes them from this
             // shared object. Both must therefore be set before the call, and the texts here must
             // match those in the expected map.
             KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag("合集字体更新");
             KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule("合集检测更新错误");
             // The empty client name and version are still sent as empty texts, and the line break
             // at the end of the error text must survive. The platform "mac" is what the operation
             // hands over; at the service the common value "qz_mac" takes its place.
             b.upLoadActivationErrorWithClientName("", "", "mac", "2024-01-01 10:00:00:timed out\n", s, f);
         },
         "clientError",
         "120",
         {{"platform", "mac"},
          {"error_info", "2024-01-01 10:00:00:timed out\n"},
          {"client_name", ""},
          {"error_tag", "合集字体更新"},
          {"module", "合集检测更新错误"},
          {"client_version", ""}}},
        {"appFirstLunchSuceess",
         [](B& b, auto s, auto f) { b.appFirstLunchSuceess(s, f); },
         "brioInstall",
         "124",
         {}},
        {"appFinishLunchSuceess",
         [](B& b, auto s, auto f) { b.appFinishLunchSuceess(s, f); },
         "brioView",
         "125",
         {}},
        {"appUsedTime",
         [](B& b, auto s, auto f) { b.appUsedTime(59.9, s, f); },
         "brioDuration",
         "126",
         {{"duration", 59}}},
        {"postChangeFontTimeTotalTime (type 1)",
         [](B& b, auto s, auto f) {
             // For type 1 the information map becomes JSON text of a single object. The total
             // stays a text, "3", while type goes out as the number 1.
             b.postChangeFontTimeTotalTime("3", "Inkscape", QVariantMap{{"startTime", "1700000000000"}}, 1, s,
                                           f);
         },
         "fontDuration",
         "150",
         {{"client_name", "Inkscape"},
          {"total", "3"},
          {"extend_info", B::dicToJsonString(QVariantMap{{"startTime", "1700000000000"}})},
          {"type", 1}}},
        {"postChangeFontTimeTotalTime (type 4)",
         [](B& b, auto s, auto f) {
             // The nil total and client name leave out their keys. Type 4 differs from type 1 in
             // the shape of extend_info: the single map is put into a list of one element before
             // it is turned into JSON text.
             b.postChangeFontTimeTotalTime(QString(), QString(),
                                           QVariantMap{{"name", "风格"}, {"key", "宋体"}}, 4, s, f);
         },
         "fontDuration",
         "150",
         {{"extend_info", B::arrayToJsonString(QVariantList{QVariantMap{{"name", "风格"}, {"key", "宋体"}}})},
          {"type", 4}}},
        {"postChangeFontTimeTotalTime (type 5)",
         [](B& b, auto s, auto f) {
             // The expected JSON is written out here instead of being made by the helper, so this
             // row fixes the layout itself: four spaces of indentation, a space after the colon
             // and no line break at the end.
             b.postChangeFontTimeTotalTime(QString(), QString(), QVariantMap{{"open_member", "7"}}, 5, s, f);
         },
         "fontDuration",
         "150",
         {{"extend_info", "{\n    \"open_member\": \"7\"\n}"}, {"type", 5}}},

        // operations that decide not to send
        silent("uploadFontActivateStateWithAdd_fonts (both empty)",
               [](B& b, auto s, auto f) { b.uploadFontActivateStateWithAdd_fonts({}, {}, s, f); }),
        silent("LoginWithName (empty name, no token)",
               [](B& b, auto s, auto f) { b.LoginWithName("", "", s, f); }),
        silent("LoginWithName (nil name, no token)",
               [](B& b, auto s, auto f) { b.LoginWithName(QString(), "pw", s, f); }),
        silent("postChangeFontTimeTotalTime (type 1, no information)",
               [](B& b, auto s, auto f) {
                   // An invalid variant stands for missing information. It stops the sending even
                   // though the total and the client name are both given.
                   b.postChangeFontTimeTotalTime("3", "Inkscape", QVariant(), 1, s, f);
               }),
        silent("postChangeFontTimeTotalTime (type 5, no information)",
               [](B& b, auto s, auto f) {
                   b.postChangeFontTimeTotalTime(QString(), QString(), QVariant(), 5, s, f);
               }),
        silent("postChangeFontTimeTotalTime (type 4, no information)",
               [](B& b, auto s, auto f) {
                   // Missing information is not wrapped into a list for type 4; the operation
                   // stops before that and sends nothing.
                   b.postChangeFontTimeTotalTime(QString(), QString(), QVariant(), 4, s, f);
               }),
    };
}

// The transport's common parameters, which replace an operation's own value.
const QStringList kCommonKeys = {"UIID",        "token",   "system",       "platform",      "mac",
                                 "source_type", "version", "data_version", "SystemVersion", "secret"};

// The common values of the keys that operations also set (see SetUp).
const QMap<QString, QString> kCommonValues = {
    {"version", "1.0.0"}, {"data_version", "3"}, {"platform", "qz_mac"}};

// A test name of the operation's label: letters, digits and single underscores,
// numbered when two labels come out the same.
std::vector<std::string> caseNames() {
    // Runs parallel to the table: entry i is the name for row i, which the lookup by index in the
    // instantiation relies on.
    std::vector<std::string> names;
    // Holds the final names, numbered ones included, so a number added for one row cannot clash
    // with the name of another row.
    std::set<std::string> used;
    for (const EndpointCase& c : endpointCases()) {
        // For example, "searchkeyWorld (nil text)" becomes "searchkeyWorld_nil_text": the space
        // adds an underscore, the opening bracket adds none because one is already there, and the
        // underscore left by the closing bracket is cut off at the end.
        std::string name;
        for (const char ch : std::string(c.operation)) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold for bytes outside ASCII.
            if (std::isalnum(static_cast<unsigned char>(ch)))
                name += ch;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        }
        while (!name.empty() && name.back() == '_') name.pop_back();
        std::string unique = name;
        // The first row keeps the bare name and counting starts at 2, so three equal labels give
        // x, x_2 and x_3. The loop goes on until the name is free, since GoogleTest rejects
        // duplicate names within a suite.
        for (int n = 2; used.count(unique); ++n) unique = name + "_" + std::to_string(n);
        used.insert(unique);
        names.push_back(unique);
    }
    return names;
}

// The parameter is a row's index in endpointCases(), not the row itself. The test, the generator
// and the naming function all use the same index to find what belongs together.
class EndpointTest : public ::testing::TestWithParam<size_t> {
  protected:
    // Runs once before the first case. The stored settings come before the service is started and
    // before any operation runs, since the transport's common parameters are drawn from them.
    static void SetUpTestSuite() {
        auto& d = UserDefaults::standard();
        d.setValue("UIID", "uiid-test-1");
        d.setValue("macType", "TestBook1,1");
        d.setValue("macAddress", "aa:bb:cc:dd:ee:ff");
        d.setValue("typeFrom", "official");
        // This and dataVersion below reach the service as version and data_version. kCommonValues
        // holds the same texts, "1.0.0" and "3", so a change here needs the same change there.
        d.setValue("appVersion", "1.0.0");
        d.setValue("dataVersion", "3");
        d.setValue("SystemVersion", "Debian 12");
        // The silent LoginWithName rows depend on this: they cover an empty or nil name while no
        // token is stored.
        Keychain::shared().remove("token");  // no one signed in, whatever an earlier test stored
        // One service is shared by all cases of the suite, which owns it through the plain static
        // pointer until TearDownTestSuite deletes it.
        standin = new ScopedStandin;
    }
    static void TearDownTestSuite() {
        delete standin;
        // With repeated runs in one process the suite is set up again, so the pointer must not
        // keep pointing at the deleted object in between.
        standin = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a service that is down
        // is reported here and not as a timeout in every case.
        ASSERT_TRUE(standin->isRunning());
        // The service outlives the single case, so its record must be emptied first; otherwise the
        // check for exactly one request would count those of earlier cases.
        standin->server().clearRequests();
    }
    // Static because the suite's setup is static and GoogleTest creates a new fixture object for
    // every case.
    static ScopedStandin* standin;
};

ScopedStandin* EndpointTest::standin = nullptr;

TEST_P(EndpointTest, SendsItsPathTagAndExactParameters) {
    // A copy is needed: endpointCases() returns a temporary, and a reference to one of its rows
    // would dangle after this line.
    const EndpointCase c = endpointCases().at(GetParam());
    // A new recorder for every case, so its list of hand-overs starts empty.
    auto business = std::make_unique<RecordingBusiness>();
    // The blocks below capture these by reference, so they have to be done before the test
    // returns. That is one more reason for the waiting further down.
    int successes = 0, failures = 0;
    QVariantMap answer;
    c.call(
        *business,
        [&](const QVariantMap& a) {
            ++successes;
            answer = a;
        },
        [&](const KXHTTPError&) { ++failures; });
    // A silent case has no block to wait for, so the absence of a request proves something only
    // after pending requests and pool work have been given the chance to finish.
    if (!c.sends) {
        testing_support::requestsSentSoFarAnswered();  // one sent before it would have been answered
        testing_support::poolWorkDone();
        EXPECT_TRUE(business->sent.empty());
        // Neither counter can go below zero, so a sum of zero means that neither block was called.
        EXPECT_EQ(successes + failures, 0);
        // Looks at the service as well as the recorder, which would miss a request that did not
        // pass through post().
        EXPECT_TRUE(standin->server().requests().empty());
        return;
    }
    // Waits for either block, so a failed operation ends the wait at once and is reported by the
    // counts below. The check is fatal because the answer is empty without a block.
    ASSERT_TRUE(waitUntil([&] { return successes + failures > 0; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // a second block would have come
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    // The stand-in's default answer is a success with a payload.
    EXPECT_TRUE(answer.contains("quorvel_data"));
    // A key can be present and still hold a null, so finding it above is not enough.
    EXPECT_FALSE(Json::isNull(answer.value("quorvel_data")));
    // An answer can carry its code under errorcode or errcode. When errorcode is present it
    // decides, and errcode is read only without it.
    EXPECT_EQ(Json::toInt(answer.value(answer.contains("errorcode") ? "errorcode" : "errcode"), -1), 0);

    // What the operation handed to the transport.
    ASSERT_EQ(business->sent.size(), 1u);
    // The fatal size check just above must come first, as front() on an empty vector is undefined.
    const auto& sent = business->sent.front();
    EXPECT_EQ(sent.url, KXHTTPREQUEST::serviceBaseUrl() + c.path);
    // A copy, because the tag and the unlisted common keys are taken out of it until only the
    // operation's own parameters remain.
    QVariantMap own = sent.parameters;
    if (c.tag.isEmpty()) {
        // Demands that the key is absent; an empty tag would fail too.
        EXPECT_FALSE(own.contains("tag"));
    } else {
        // The type is checked before the text, since toString() would turn a numeric tag into the
        // same text and hide the difference.
        EXPECT_EQ(own.value("tag").typeId(), QMetaType::QString);
        // take() also removes the tag, which the row keeps in its own field and not in params;
        // left in, it would count as a surplus key below.
        EXPECT_EQ(own.take("tag").toString(), c.tag);
    }
    for (const QString& key : kCommonKeys) {
        // A common key stays in the comparison only if the row lists it. For the row with version
        // "7", version is kept and compared, while for the other rows it is dropped.
        if (!c.params.contains(key)) own.remove(key);
    }
    expectSameParameters(c.params, own, c.operation);

    // What reached the service.
    const auto requests = standin->server().requests();
    // Exactly one request may have arrived. The check is fatal because front() follows, and the
    // local copy of the list keeps the reference to its first entry valid.
    ASSERT_EQ(requests.size(), 1u);
    const StandinRequest& r = requests.front();
    EXPECT_TRUE(r.signatureValid);
    // The service reports the path relative to the base URL, so it is compared with the row's path
    // directly; for requests to the base URL itself both are empty.
    EXPECT_EQ(r.path, c.path);
    if (c.tag.isEmpty())
        EXPECT_FALSE(r.form.contains("tag"));
    else
        EXPECT_EQ(r.form.value("tag").toString(), c.tag);
    for (auto it = c.params.constBegin(); it != c.params.constEnd(); ++it) {
        // Traced for data_version: the operation hands over "5", the transport puts "3" in its
        // place, and "3" is what the form must hold. A row that sets a further common key needs an
        // entry in kCommonValues, as a missing one gives an empty expected text.
        if (kCommonKeys.contains(it.key())) {
            // The transport's common value replaces the operation's own.
            EXPECT_EQ(r.form.value(it.key()).toString(), kCommonValues.value(it.key()))
                << it.key().toStdString();
            continue;
        }
        // Presence is checked on its own because a missing key also reads as an empty text, which
        // would equal an expected empty value such as introduce "".
        EXPECT_TRUE(r.form.contains(it.key())) << it.key().toStdString();
        // The form is compared as text, so the number 13 must arrive as "13". Whether a value was
        // a number or a text is settled by the check at the hand-over above.
        EXPECT_EQ(r.form.value(it.key()).toString(), Json::toText(it.value())) << it.key().toStdString();
    }
    // Looks at presence alone. The values of common keys are compared in the loop above, and only
    // where the row sets them itself.
    for (const QString& key : kCommonKeys) EXPECT_TRUE(r.form.contains(key)) << key.toStdString();
    QStringList sentKeys = r.form.keys();
    // A key that is both common and set by the row, such as version, is in this list twice until
    // the duplicates are removed.
    QStringList expectedKeys = c.params.keys() + kCommonKeys;
    if (!c.tag.isEmpty()) expectedKeys << "tag";
    sentKeys.sort();
    expectedKeys.removeDuplicates();
    expectedKeys.sort();
    // A key the transport leaves out when it has no value (such as token) may be absent.
    EXPECT_TRUE(std::all_of(sentKeys.begin(), sentKeys.end(), [&](const QString& k) {
        // Checks one direction only: nothing unexpected may be sent. Keys that must be there are
        // covered by the loops above.
        return expectedKeys.contains(k);
    })) << sentKeys.join(",").toStdString();
}

// The end of the range is excluded, so the indexes run from 0 to the last row, and a row added to
// the table becomes a test without any change here.
INSTANTIATE_TEST_SUITE_P(Operations, EndpointTest, ::testing::Range<size_t>(0, endpointCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Static, because GoogleTest asks for one name at a time and the
                             // whole table would otherwise be built and named again for each case.
                             static const std::vector<std::string> names = caseNames();
                             return names.at(info.param);
                         });

// Every endpoint of the table has an operation above that sends to it.
TEST(EndpointTable, EveryEndpointHasASendingCase) {
    // Holds path and tag joined by "#", since neither is enough alone: several operations share
    // the empty path and differ only in the tag, and "getUseFonts#112" is another endpoint than
    // "getUseFonts#".
    std::set<QString> covered;
    for (const EndpointCase& c : endpointCases())
        if (c.sends) covered.insert(c.path + "#" + c.tag);
    // Walks the enumeration by number, so its values must run from 0 without gaps and fontDuration
    // must stay the last one. An endpoint added after it would not be checked.
    for (int e = 0; e <= int(KXEndpoint::fontDuration); ++e) {
        const KXEndpointInfo info = KXHTTPBUSINESS::endpointInfo(KXEndpoint(e));
        // An endpoint without a tag has a null pointer here. It is replaced by an empty text so
        // that it matches the empty tag of a row and can be printed in the message.
        EXPECT_TRUE(covered.count(QString::fromLatin1(info.path) + "#" +
                                  QString::fromLatin1(info.tag ? info.tag : "")))
            << info.path << " " << (info.tag ? info.tag : "");
    }
}

}  // namespace
