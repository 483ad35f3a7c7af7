// Default answers of the stand-in, one per endpoint path, shaped as the
// program's pages read them. A path that serves several endpoints (the API
// root, "tagSort") answers by the request's tag.

#include "standin/StandinObjectStorage.h"
#include "standin/StandinServer.h"
#include "standin/StandinSignIn.h"

#include "Platform/Json/Json.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRegularExpression>
#include <functional>

namespace {

// The user payload of a login, registration or WeChat login.
const char* const kUserPayload = R"({"uid": 10086, "token": "standin-login-token-10086", "uname": "字友10086",
    "nick_name": "墨白", "email": "mobai@example.com", "phone": "13800138000", "telephone": "13800138000",
    "head": "{base}img/avatar/10086.png", "vip_type": "member", "secondary_vip_type": "", "trial_type": 0,
    "user_expire": "2099-12-31 23:59:59", "vip_url": "{base}web/vip", "shop_url": "{base}web/shop",
    "my_collect": "{base}web/collect", "vip_company": "", "vqk_login_url": "{base}web/vqk/login?from=client",
    "vip_manage_url": "{base}web/vip/manage", "heartbeat_url": "{base}heartbeat", "vqk_auth": "{base}web/vqk/auth",
    "vqk_auth_manage": "{base}web/vqk/auth/manage", "vqk_user_buy": "{base}web/vip/buy", "has_password": 1, "is_first": 0, "is_agreement": 1,
    "my_order": "{base}web/order", "myinfo_url": "{base}web/myinfo"})";

// Template shared by "login" and "register". Its {user} token stands where a JSON value goes,
// unquoted, because the payload that replaces it is a whole object; "checkWxLogin" places the same
// payload one level deeper, under "userinfo".
const char* const kUserAnswer = R"({"errcode": 0, "message": "登录成功", "quorvel_data": {user}})";

// These endpoints give their status under "errorcode".
const char* const kAuthAnswer =
    R"({"errorcode": 0, "message": "ok", "quorvel_data": {"sell_info": "授权限时八折",
    "auth_data": [{"auth_id": "1", "auth_name": "商业授权", "img_url": "{base}img/auth/1.png", "brand_data": [
                    {"brand_id": "41", "brand_name": "墨韵字库", "auth_scope": "商业海报、包装、网页",
                     "img_url": "{base}img/brand/41.png", "base_price": 199, "base_year": 1, "good_price": 399,
                     "good_year": 1, "price": 120, "activity_price": 88, "year": "1", "buyinfo": "一次购买<br/>永久使用"},
                    {"brand_id": "42", "brand_name": "远山字库", "auth_scope": "网页与应用",
                     "img_url": "{base}img/brand/42.png", "base_price": 99, "base_year": 1, "good_price": 299,
                     "good_year": 1, "price": 199, "activity_price": 0, "year": "1", "buyinfo": null}]},
                  {"auth_id": "2", "auth_name": "个人授权", "img_url": "{base}img/auth/2.png", "brand_data": [
                    {"brand_id": "51", "brand_name": "个人版", "auth_scope": "个人非商业使用",
                     "img_url": "{base}img/brand/51.png", "base_price": 29, "base_year": 1, "good_price": 59,
                     "good_year": 1, "price": 59, "activity_price": 0, "year": "1", "buyinfo": null}]}]}})";

// The client deciphers oss_info with key material derived from secret_key.
const char* const kOssAnswer =
    R"({"errcode": 0, "message": "ok", "quorvel_data": {"secret_key": "standin-oss-9b2c",
    "oss_info": "U3RhbmRpbk9TU1NldHRpbmdzUGxhY2Vob2xkZXI="}})";

// One realistic answer per endpoint, keyed by path (and by tag where a path
// serves several endpoints or is the base URL itself). Tokens filled in when
// answering: "{base}" the stand-in's own root (pictures, pages, files),
// "{user}" the user payload, "{font <id> <name> <PostScript name>}" a font record;
// "{fontN}", "{idN}" and "{nameN}" the record, id and name of the server's Nth
// sample font (catalogue fonts).
struct DefaultAnswer {
    // Compared as a whole string, without a leading slash. Several rows may share one path;
    // registerDefaultAnswers gathers them under a single handler, keeping the order they have in
    // the table.
    const char* path;
    // Compared as text with the request's "tag" form field. A row with nullptr matches whatever
    // the tag is and ends the search, so a tagged row of the same path has to stand before it to
    // be reached.
    const char* tag;  // nullptr: every tag of the path
    // A UTF-8 template that need not be valid JSON until answerFrom has filled in its tokens: a
    // bare {id1} becomes a number, while "{id3}" in quotes becomes a string. The outermost value
    // has to be an object, since answerFrom returns a map; an array such as the one in
    // "userTrialActivity" can sit only inside it.
    const char* json;
};

// The rows live as long as the program, which lets the handlers keep pointers to them. Quoting is
// part of the data: ids and counts come as numbers in some rows and as strings in others, as with
// 301 beside "302" in "getMyTag", so changing the quotes changes the type a reader gets. The
// status key differs too: "searchCollection" and "getBrand" use "errorcode". A template must not
// contain a closing parenthesis directly followed by a double quote, as that ends the raw string.
const DefaultAnswer kDefaultAnswers[] = {
    // ---- fonts, search, catalogue data, version
    {"getInfo", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "font_name": "墨韵宋体", "cover_img": "{base}img/detail/cover.png", "content_img": null,
        "intro_img": ["{base}img/detail/intro1.png", "{base}img/detail/intro2.png"],
        "ft_apply": ["{base}img/detail/apply1.png"], "punctuation": "{base}img/detail/punctuation.png",
        "font_list": [{"name": "Regular", "image": "{base}img/detail/w400.png"},
                      {"name": "Bold", "image": "{base}img/detail/w700.png"}],
        "apply_img_new": ["{base}img/detail/case1.png"], "apply_img": "{base}img/detail/case.png",
        "tags": "宋体 正文 印刷", "describe": "一款适合长文阅读的现代宋体。", "designer": "林默",
        "provider": "墨韵字库", "type_info": "宋体", "language": "简体中文 英文", "made_time": "2021-06-18"}})"},
    {"getFontsImg", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"lists": [
        {"fontid": {id1}, "image": "{base}img/preview/{id1}.png", "night_image": "{base}img/preview/{id1}_night.png", "status": 1},
        {"fontid": {id2}, "image": "{base}img/preview/{id2}.png", "night_image": "{base}img/preview/{id2}_night.png", "status": 1}]}})"},
    {"fontDown", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"fontActivate", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"active_num": 1}})"},
    {"getSearch", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"fids": "{id1},{id2},{id3}"}})"},
    {"searchCollection", nullptr, R"({"errorcode": 0, "message": "ok", "quorvel_data": {"collection": [
        {"id": 501, "collect_name": "海报标题字", "img": "{base}img/collect/501.png", "user_head": "{base}img/avatar/7.png",
         "user_name": "字体君", "user_id": 7, "visits": 1280, "follow_num": 56, "font_num": 3,
         "add_time": "2023-03-02 10:20:00", "collect_desc": "适合海报的大标题字体"}]}})"},
    {"searchRecommend", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"recommend": ["宋体", "手写", "圆体", "书法"]}})"},
    {"getCollectList", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"collection": [
        {"id": 501, "collect_name": "海报标题字", "img": "{base}img/collect/501.png", "user_head": "{base}img/avatar/7.png",
         "user_name": "字体君", "user_id": 7, "visits": 1280, "follow_num": 56, "font_num": 3,
         "add_time": "2023-03-02 10:20:00", "collect_desc": "适合海报的大标题字体"},
        {"id": 502, "collect_name": "温柔手写", "img": "{base}img/collect/502.png", "user_head": "{base}img/avatar/8.png",
         "user_name": "小楷", "user_id": 8, "visits": "860", "follow_num": "21", "font_num": "8",
         "add_time": "2023-05-14 08:00:00", "collect_desc": "手写风格合集"}]}})"},
    {"getCollectInfo", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"id": 501, "font_ids": "{id1},{id3},{id2}"}})"},
    {"getTagV2", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "tags": [
          {"classname": "风格", "classkey": "style", "line": 2, "data": [
            {"tagname": "宋体", "tagid": "3", "is_hot": 1}, {"tagname": "黑体", "tagid": "4"},
            {"tagname": "手写", "tagid": "5", "tips": "手写风格"}, {"tagname": "书法", "tagid": "6"}]},
          {"classname": "字重", "classkey": "weight", "line": 1, "data": [
            {"tagname": "细", "tagid": "20", "tips": "Light"}, {"tagname": "常规", "tagid": "21", "tips": "Regular"},
            {"tagname": "中", "tagid": "22", "tips": "Medium"}, {"tagname": "粗", "tagid": "23", "tips": "Bold"},
            {"tagname": "特粗", "tagid": "24", "tips": "Heavy"}]},
          {"classname": "授权范围", "classkey": "copyright", "line": 1, "data": [
            {"tagname": "免费商用", "tagid": "12"}, {"tagname": "个人免费", "tagid": "13"}]}],
        "show_list": [{"tagname": "推荐", "tagid": "0", "recommend": "{id2},{id1},{id3}"},
                      {"tagname": "宋体", "tagid": "3"}, {"tagname": "手写", "tagid": "5"}]}})"},
    {"getTag", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"tags": [
        {"tagname": "宋体", "tagid": "3"}, {"tagname": "黑体", "tagid": "4"}]}})"},
    {"getUseFonts", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"active_info": [{font1}, {font3}]}})"},
    {"sendLocalFonts", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"fonts": [
        {"font_md5": "9e107d9d372bb6826bd81d3542a419d6", "font_id": 2584812}]}})"},
    {"myFonts", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"version": "1", "fonts": []}})"},
    {"", "100", R"({"errcode": 0, "message": "ok", "quorvel_data": {"fonts": [{font1}]}})"},
    {"", "101", R"({"errcode": 0, "message": "ok", "quorvel_data": {"fonts": []}})"},
    {"", "142",
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"fids": "{id1},{id2},{id3}", "page": 1}})"},
    {"", "132", R"({"errcode": 0, "message": "ok", "quorvel_data": {"data_version": "1", "data_url": ""}})"},
    {"", "136",
     R"({"errcode": 0, "message": "发布成功，等待审核", "quorvel_data": {"id": 601, "is_publish": 1}})"},
    {"getBaseInfo", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "activate_secret_key": {"key": "7A5365C2412044C6", "iv": "3F76EEF24CC4FA18"},
        "weixin_login_url": "{base}web/wxlogin", "qq_login_url": "{base}files/web/qqlogin.html",
        "register_agree_url": "{base}web/agreement", "privacyper": "{base}web/privacy",
        "member_server": "{base}web/member-agreement", "server_time": 1700000000, "shop_url": "{base}web/shop",
        "forget_pwd": "{base}web/forget", "help_url": "{base}web/help", "member_rights": "{base}web/rights",
        "coll_list": "{base}web/collections", "coll_share": "{base}web/share", "qq_group": "{base}img/qqgroup.png",
        "questionnaire": "{base}web/questionnaire", "brand_license": "{base}web/license",
        "heartbeat_url": "{base}heartbeat", "freefont_url": "{base}web/free", "activate_url": "{base}static/activate/",
        "setup_url": "{base}static/setup/", "env": "正式环境",
        "custom_content": ["永和九年，岁在癸丑", "The quick brown fox jumps over the lazy dog", "字由心生"]}})"},
    {"getBaseData", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "recommend_expire": 3600, "recommend_url": "{base}static/recommend.json",
        "data_expire": 0, "data_version": "1", "data_url": "{base}files/data/full.zip"}})"},
    {"version", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "version": "1.0.0", "content": "修复了若干问题。", "switch_type": 0,
        "upgrade_url": "{base}files/update/velvo-1.0.0.zip", "download": "{base}files/update/velvo-1.0.0.tar.gz"}})"},

    // ---- account, login, user (the user payload of login and register)
    {"login", nullptr, kUserAnswer},
    {"register", nullptr, kUserAnswer},
    {"getWxQrCode", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"ticket": "wx-ticket-0001", "url": "{base}img/wxqr.png"}})"},
    {"checkWxLogin", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"userinfo": {user}}})"},
    {"getCode", nullptr, R"({"errcode": 0, "message": "验证码已发送", "quorvel_data": {}})"},
    {"modifyInfo", nullptr, R"({"errcode": 0, "message": "修改成功", "quorvel_data": {}})"},
    {"agreement", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"is_agreement": 1}})"},
    {"getUserData", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "collection_num": 3, "praise_num": "12", "dowload_num": 25, "group_num": 2}})"},
    {"userExtend", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "offline_order_num": 0, "member_num": 5, "coupon_num": 0}})"},
    {"userSetup", nullptr, R"({"errcode": 0, "message": "设置成功", "quorvel_data": {}})"},
    {"OpenClient", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"groupMemberQuit", nullptr, R"({"errcode": 0, "message": "已退出团队", "quorvel_data": {}})"},

    // ---- favourites folders, tags, likes
    {"getMyTag", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"collect_version": "12", "tag": [
        {"id": 301, "tag_name": "喜欢的字体", "collect_name": "喜欢的字体", "fonts": [{id1}, {id2}], "font_num": 2,
         "is_publish": 0, "is_encrypt": 0, "is_default": 1},
        {"id": "302", "tag_name": "海报", "collect_name": "海报", "fonts": ["{id3}"], "font_num": "1",
         "is_publish": 2, "is_encrypt": 0, "is_default": 0}]}})"},
    {"getMyCollect", nullptr,
     R"({"errcode": 0, "message": "ok", "collect_version": "12", "quorvel_data": {"follow": [
        {"id": 502, "collect_name": "温柔手写", "tag_name": "温柔手写", "img": "{base}img/collect/502.png",
         "user_head": "{base}img/avatar/8.png", "user_name": "小楷", "user_id": 8, "visits": 860, "follow_num": 21,
         "font_num": 1, "add_time": "2023-05-14 08:00:00", "collect_desc": "手写风格合集", "fonts": [{font3}]}]}})"},
    {"checkCollectUpdate", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"is_new": 0}})"},
    {"createCollect", nullptr, R"({"errcode": 0, "message": "创建成功", "quorvel_data": {"id": 303}})"},
    {"modifyCollect", nullptr, R"({"errcode": 0, "message": "修改成功", "quorvel_data": {}})"},
    {"deleCollect", nullptr, R"({"errcode": 0, "message": "删除成功", "quorvel_data": {}})"},
    {"followCollect", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"addLike", nullptr, R"({"errcode": 0, "message": "收藏成功", "quorvel_data": {}})"},
    {"deleteLike", nullptr, R"({"errcode": 0, "message": "已移除", "quorvel_data": {}})"},
    {"getTagInfo", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"tag_info": [
        {"tag_id": "301", "fonts": [{font1}, {font2}]},
        {"tag_id": "302", "fonts": [{font3}]}]}})"},
    {"tagSort", "177", R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"tagSort", "180", R"({"errcode": 0, "message": "ok", "quorvel_data": {font1}})"},
    {"getMyPublishCollect", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"collection": [
        {"id": 601, "collect_name": "我的标题字", "img": "{base}img/collect/601.png", "fonts": [{id1}, {id2}],
         "visits": 42, "is_publish": 2, "is_encrypt": 0, "reason": ""},
        {"id": 602, "collect_name": "草稿", "img": "{base}img/collect/602.png", "fonts": [],
         "visits": "0", "is_publish": 3, "is_encrypt": 1, "reason": "封面图片不清晰"}]}})"},
    {"praise", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"praiseInfo", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"praise": [
        {"fontid": {id1}, "praise_num": 18, "is_praise": 1}]}})"},
    {"myPraise", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"fonts": [{id1}, "{id3}"]}})"},

    // ---- membership, enterprise, orders, purchases
    {"userTrial", nullptr,
     R"({"errcode": 0, "message": "会员领取成功", "quorvel_data": {"user_expire": "2099-12-31 23:59:59"}})"},
    {"userTrialActivity", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": [
        {"name": "member_trial", "day": 7, "title": "免费领取7天会员", "subTitle": "全部会员字体随心用", "alertImg": "{base}img/trial.png"},
        {"name": "font_new_coupon", "day": 3, "title": "新字体体验券"}]})"},
    {"eVipInfoV2", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "font_ids": "{id1},{id2}", "unfont_ids": "{id3}",
        "fonts": [{font4}],
        "unfonts": [{font5}],
        "company": "星河设计有限公司", "package_url": "{base}files/evip/package.zip"}})"},
    {"eVipTag", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"tags": [
        {"classname": "企业字体", "classkey": "evip", "line": 1, "data": [
          {"tagname": "已授权", "tagid": "901"}, {"tagname": "未授权", "tagid": "902"}]}]}})"},
    {"eVipInfo", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"fonts": [{font4}], "page": 1}})"},
    {"clickOrder", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"getUnpaid", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"num": 2}})"},
    {"getAllBrand", nullptr, kAuthAnswer},
    {"getAuth", nullptr, kAuthAnswer},
    {"getBrand", nullptr, R"({"errorcode": 0, "message": "ok", "quorvel_data": {"brand_data": [
        {"brand_id": 41, "brand_name": "墨韵字库", "auth_scope": "商业海报、包装、网页", "img_url": "{base}img/brand/41.png",
         "base_price": "199", "good_price": "399", "years": 1}]}})"},
    {"addCarts", nullptr, R"({"errcode": 0, "message": "已加入购物车", "quorvel_data": {}})"},
    {"getCarts", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"carts": []}})"},
    {"delCarts", nullptr, R"({"errcode": 0, "message": "删除成功", "quorvel_data": {}})"},
    {"getPrice", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "price": "398.00", "favorable_price": "0.00", "base_price": 199, "good_price": 399, "heart_price": "0",
        "activity_price": 0, "vip_price": "358.20"}})"},
    {"subOrder", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"carts_error": 0, "jump_url": "{base}web/pay?order=88001"}})"},

    // ---- uploads, recognition, reports, logs
    {"ossPassword", nullptr, kOssAnswer},
    {"myUpFonts", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {"fonts": [
        {"fontid": 2700001, "fontname": "我的手写体", "font_md5": "0cc175b9c0f1b6a831c399e269772661"}]}})"},
    {"uploadingList", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"fonts": [{"fontid": 2700002, "fontname": "上传中的字体"}]}})"},
    {"uploadingFont", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"isUpload", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"delLocalFonts", nullptr, R"({"errcode": 0, "message": "删除成功", "quorvel_data": {}})"},
    {"delUpFonts", nullptr, R"({"errcode": 0, "message": "删除成功", "quorvel_data": {}})"},
    {"aIFontImg", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {
        "ticket": "ai-ticket-0001", "result_url": "{base}static/ai/result.json", "expire": 30, "rate": 2}})"},
    {"aIFontResult", nullptr,
     R"({"errcode": 0, "message": "ok", "quorvel_data": {"status": 1, "result": []}})"},
    {"aIImgLog", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"clientError", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"brioInstall", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"brioView", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"brioDuration", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
    {"fontDuration", nullptr, R"({"errcode": 0, "message": "ok", "quorvel_data": {}})"},
};

// The server's root ("http://127.0.0.1:<port>/") for pictures, pages and files.
QString rootOf(const StandinServer& server) {
    // The result has to end in a slash, because the templates write "{base}img/..." with none of
    // their own.
    QString base = server.baseUrl();
    // The four characters cut are "api/", so the slash before them stays: a base ending in
    // ":8080/api/" becomes one ending in ":8080/". A base with another ending is returned
    // unchanged.
    if (base.endsWith(QLatin1String("api/"))) base.chop(4);
    return base;
}

// Text for a JSON string literal.
QString jsonText(QString text) {
    // Backslashes have to be doubled before quotes are escaped. The name a"b becomes a\"b; in the
    // other order the backslash just added would itself be doubled, and the quote would then close
    // the JSON string early.
    text.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return text;
}

// Builds one font object as template text, with {base} still in it, so each caller has to replace
// that token before parsing. The id goes in unquoted as "fontid" and therefore has to be a number
// in text form; it also names the two pictures and the download. All three values are passed to
// one arg() call, which fills them in a single pass, so a "%1" or "%2" inside a font name is left
// as it is.
QString fontRecord(const QString& id, const QString& name, const QString& psName) {
    return QStringLiteral(
               R"({"fontid": %1, "fontname": "%2", "ps_name": "%3", "image": "{base}img/font/%1.png",
        "night_image": "{base}img/font/%1_night.png", "download_url": "{base}files/fonts/%1.zip",
        "tags": ",3,12,", "language": ",1,2,", "type": 1, "is_install": 1, "status": 1})")
        .arg(id, jsonText(name), jsonText(psName));
}

// Replaces every match of pattern by what its first captured number gives.
void replaceNumbered(QString& text, const QRegularExpression& pattern,
                     const std::function<QString(int)>& by) {
    // Each replacement shifts the text behind it, so the search starts again from the beginning
    // instead of using old offsets. The loop ends when nothing matches, which requires that the
    // text returned by "by" never matches the pattern itself.
    for (QRegularExpressionMatch m = pattern.match(text); m.hasMatch(); m = pattern.match(text))
        text.replace(m.capturedStart(), m.capturedLength(), by(m.captured(1).toInt()));
}

// Turns a template into the map that is sent. The steps depend on their order: a replacement may
// bring in tokens that a later step fills, as {user} and the font records bring in {base}. A new
// token whose text contains other tokens has to be expanded before them. The work is done anew for
// each call, so the answer reflects the server's sample fonts and root at that moment.
QVariantMap answerFrom(const char* json, const StandinServer& server) {
    QString text = QString::fromUtf8(json);
    // Comes before the {base} step because the payload is full of {base} addresses of its own.
    text.replace(QLatin1String("{user}"), QString::fromUtf8(kUserPayload));
    const QList<StandinFont> samples = server.sampleFonts();
    // Token numbers count from 1 and list positions from 0. A number beyond the list is held to
    // the last sample: with three fonts, {font5} gives qBound(1, 5, 3) = 3, hence position 2. Rows
    // naming {font4} and {font5} thus still work with fewer samples, but repeat the same font.
    auto sample = [&samples](int n) { return samples.value(qBound(1, n, int(samples.size())) - 1); };
    // Takes exactly one digit right after "font", so {font1} matches while {font10} stays in the
    // text and breaks the parse below. The longer form has a space there and is left for the next
    // pattern. Being static, the expression is built once and reused by later calls.
    static const QRegularExpression sampleRecord(QStringLiteral(R"(\{font(\d)\})"));
    replaceNumbered(text, sampleRecord, [&](int n) {
        const StandinFont f = sample(n);
        return fontRecord(QString::number(f.id), f.name, f.psName);
    });
    // The three parts are separated by single spaces, so neither name may contain white space or a
    // closing brace: {font 12 Song Song-Regular} gives id 12, name Song and PostScript name
    // Song-Regular.
    static const QRegularExpression font(QStringLiteral(R"(\{font (\d+) ([^\s}]+) ([^\s}]+)\})"));
    for (QRegularExpressionMatch m = font.match(text); m.hasMatch(); m = font.match(text))
        text.replace(m.capturedStart(), m.capturedLength(),
                     fontRecord(m.captured(1), m.captured(2), m.captured(3)));
    // Matches inside strings as well as in place of a number, so one token serves lists such as
    // "{id1},{id2}", picture addresses like img/preview/{id1}.png and bare "fontid" values.
    static const QRegularExpression sampleId(QStringLiteral(R"(\{id(\d)\})"));
    replaceNumbered(text, sampleId, [&](int n) { return QString::number(sample(n).id); });
    static const QRegularExpression sampleName(QStringLiteral(R"(\{name(\d)\})"));
    // The name is escaped because this token stands inside a JSON string, where a quote in a
    // font's name would end the string; the ids above are digits and need no escaping.
    replaceNumbered(text, sampleName, [&](int n) { return jsonText(sample(n).name); });
    // Has to follow the user payload and the font records, since both add {base} addresses; run
    // earlier, it would leave those unfilled in the answer.
    text.replace(QLatin1String("{base}"), rootOf(server));
    QString error;
    const QVariant parsed = Json::parse(text.toUtf8(), &error);
    // Stops a build with assertions on at a template that does not parse to an object, showing the
    // parser's message. Without assertions the check is gone, and toMap() below turns any value
    // that is not a map into an empty map.
    Q_ASSERT_X(parsed.typeId() == QMetaType::QVariantMap, "stand-in answer", qPrintable(error));
    return parsed.toMap();
}

}  // namespace

// Gives the server one handler per path of the table, then the provider for pictures and pages,
// then the sign-in and object storage parts. The handlers and the provider hold a plain pointer to
// the server, so they must not be called after it is destroyed.
void registerDefaultAnswers(StandinServer& server) {
    // Group the answers of each path; a path with one answer serves every tag.
    QHash<QString, QList<const DefaultAnswer*>> byPath;
    // The server is given one handler for a path, so rows sharing a path have to be collected
    // first: both "tagSort" rows end up in one list, in table order. The lists hold addresses of
    // table rows, not copies.
    for (const DefaultAnswer& a : kDefaultAnswers) byPath[QString::fromUtf8(a.path)].append(&a);

    // The hash gives its paths in no particular order, which does no harm because each path occurs
    // once as a key. Order matters only within a path's list, and append keeps it.
    for (auto it = byPath.constBegin(); it != byPath.constEnd(); ++it) {
        const QList<const DefaultAnswer*> answers = it.value();
        StandinServer* s = &server;
        // The list of rows is captured by value because byPath is gone when this function returns,
        // while the handler runs later, on requests. The template is expanded inside the handler,
        // so sample fonts set after registration still appear in the answers.
        server.setDefaultAnswer(it.key(), [s, answers](const StandinRequest& request) {
            // A request without a tag gives an empty string here, which matches rows without a tag
            // but none of the numbered ones.
            const QString tag = request.form.value(QStringLiteral("tag")).toString();
            for (const DefaultAnswer* a : answers) {
                // The first fitting row wins. For "tagSort", tag 177 gives an empty success and
                // tag 180 the first sample font's record; any other tag runs through the list to
                // the 404 below.
                if (!a->tag || tag == QLatin1String(a->tag)) return answerFrom(a->json, *s);
            }
            // Reached only for paths whose rows all carry a tag. The message repeats the tag that
            // was asked for, so a test that sends an unlisted one can see which it was.
            return StandinServer::envelope(QVariantMap(), 404,
                                           QStringLiteral("no such endpoint tag: ") + tag);
        });
    }
    // Serves the addresses that {base} produces in the answers, so that the pictures and pages
    // they name can be fetched from the same server.
    server.setDownloadProvider([s = &server](const QString& name) { return standinSitePage(*s, name); });
    StandinSignIn::install(server);
    StandinObjectStorage::install(server);
}

// Gives the table's answer directly, without a request or a handler. It reads only the table, so
// an answer set on the server by other means does not show here.
QVariantMap defaultAnswerOf(const StandinServer& server, const QString& path, const QString& tag) {
    for (const DefaultAnswer& a : kDefaultAnswers) {
        if (path != QLatin1String(a.path)) continue;
        // Unlike the handlers, this accepts an empty tag as "whichever row comes first": "tagSort"
        // without a tag gives the row of tag 177, where a request without a tag would get a 404.
        // Reordering the rows of a path therefore changes this result.
        if (!a.tag || tag.isEmpty() || tag == QLatin1String(a.tag)) return answerFrom(a.json, server);
    }
    // Also reached when the path is in the table but none of its rows has the tag; the message
    // names the path in both cases.
    return StandinServer::envelope(QVariantMap(), 404, QStringLiteral("no such endpoint: ") + path);
}

namespace {

// A picture for an address the answers name: a tinted card with a band, its
// tint taken from the name so neighbouring pictures differ. Avatars and codes are square.
QByteArray placeholderPicture(const QString& name) {
    // The shape is chosen from the address text alone: img/avatar/7.png is 96 by 96,
    // img/collect/501.png is 480 by 270.
    const bool square = name.contains(QLatin1String("avatar")) || name.contains(QLatin1String("qqgroup"));
    QImage image(square ? 96 : 480, square ? 96 : 270, QImage::Format_RGB32);
    const uint hash = qHash(name);
    // The remainder is taken while the hash is still unsigned, so the hue lies between 0 and 359,
    // the range fromHsv accepts, and cannot turn negative in the cast. Equal names get equal
    // tints; different names can still meet on the same hue.
    const QColor tint = QColor::fromHsv(int(hash % 360), 90, 230);
    image.fill(tint);
    QPainter painter(&image);
    // The band starts two thirds down and is a sixth of the height: rows 180 to 224 of a 270-pixel
    // card, rows 64 to 79 of a 96-pixel square.
    painter.fillRect(QRect(0, image.height() * 2 / 3, image.width(), image.height() / 6), tint.darker(140));
    // Ends the drawing explicitly, so that no painter is still active on the image when it is
    // saved below.
    painter.end();
    QByteArray png;
    // The buffer writes straight into png and does not own it, so png is declared first and
    // outlives the buffer.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, because a buffer has no file name whose ending could tell it.
    image.save(&buffer, "PNG");
    return png;
}

// The recognition result: one line of text identified as each sample font.
QByteArray recognitionResult(const StandinServer& server) {
    // Becomes a JSON array at the top level, unlike the table's answers, which are objects. With
    // no sample fonts the list stays empty.
    QVariantList parts;
    int top = 20;
    for (const StandinFont& f : server.sampleFonts()) {
        // The same address fontRecord gives as a font's "image", so a font shows the same picture
        // in the recognition result as in its record. The two have to be changed together.
        const QString picture = rootOf(server) + QStringLiteral("img/font/%1.png").arg(f.id);
        // Each part is a box 200 wide and 40 high with a single candidate, the sample font itself,
        // so the recognised text and the name of the matched font are equal. The id stays a
        // number, as in the font records.
        parts << QVariantMap{
            {QStringLiteral("chinesestr"), f.name},
            {QStringLiteral("left"), 20},
            {QStringLiteral("top"), top},
            {QStringLiteral("right"), 220},
            {QStringLiteral("bottom"), top + 40},
            {QStringLiteral("fonts"), QVariantList{QVariantMap{{QStringLiteral("fontid"), f.id},
                                                               {QStringLiteral("fontname"), f.name},
                                                               {QStringLiteral("ai_image"), picture}}}},
            {QStringLiteral("recommend_data"), QVariantList()}};
        // The step is the box height of 40 plus a gap of 20, so boxes do not overlap: 20 to 60,
        // then 80 to 120, then 140 to 180.
        top += 60;
    }
    return Json::write(parts);
}

}  // namespace

// Gives the same record that a {fontN} token expands to, for a font the caller chooses. Going
// through fontRecord keeps the two alike when a field is added.
QVariantMap standinFontRecord(const StandinServer& server, const StandinFont& font) {
    QString text = fontRecord(QString::number(font.id), font.name, font.psName);
    // The one token fontRecord leaves in its text; a new token there would have to be filled here
    // as well as in answerFrom.
    text.replace(QLatin1String("{base}"), rootOf(server));
    return Json::parse(text.toUtf8()).toMap();
}

// Makes the content for a name relative to the server's root, without a leading slash. Nothing is
// read from disk: pictures are drawn, pages are filled from one template, and the recognition
// result is built from the current sample fonts.
std::optional<StandinDownload> standinSitePage(const StandinServer& server, const QString& name) {
    StandinDownload download;
    // Both the prefix and the ending have to fit, because the content is always PNG; a name such
    // as img/a.jpg falls through to nullopt.
    if (name.startsWith(QLatin1String("img/")) && name.endsWith(QLatin1String(".png"))) {
        download.data = placeholderPicture(name);
        download.contentType = "image/png";
    } else if (name.startsWith(QLatin1String("web/"))) {
        // Dropping the four characters of "web/" leaves the title: web/vip/manage becomes
        // "vip/manage". It is escaped because it goes into the markup as text, both in the title
        // and in the heading, where a "<" would otherwise begin a tag.
        const QString title = name.mid(4).toHtmlEscaped();
        download.data = QStringLiteral(
                            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                            "<body style=\"font-family:sans-serif;padding:24px;background:#fff\"><h2>%1</h2>"
                            "<p>本地服务的演示页面。</p></body></html>")
                            .arg(title)
                            .toUtf8();
        // The charset has to agree with toUtf8() above and the page's own meta line, as the body
        // text is Chinese.
        download.contentType = "text/html; charset=utf-8";
    } else if (name == QLatin1String("static/ai/result.json")) {
        // This is the address "aIFontImg" hands out as its "result_url", so the path here and the
        // one in that row have to stay equal.
        download.data = recognitionResult(server);
        download.contentType = "application/json";
    } else {
        // Tells the caller that the name is none of these, as for files/fonts/12.zip, instead of
        // returning an empty download.
        return std::nullopt;
    }
    // Each branch that gets here has set both the data and the content type; a new branch has to
    // do the same.
    return download;
}
