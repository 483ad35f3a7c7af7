/*
 * Turns the application's calls into POST requests to the service. A method picks an endpoint and
 * its parameters; send leaves out the nil ones, sendMap adds the endpoint's tag and binds the
 * blocks to the context, and post hands the result to the transport, which it keeps alive until an
 * end block has run. Path and tag come from a table indexed by the endpoint. Most methods pass the
 * answer on untouched, while a few first store a version, forward tags or pick out one part. Null
 * and empty text differ throughout: a null value drops its key, an empty one is sent.
 */
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXServiceAnswer.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <cmath>

namespace {

// Indexed by the value of KXEndpoint, so the rows must stand in the order of the enumerators. The
// size is taken from fontDuration, which therefore has to stay the last one: an endpoint added
// after it would lie outside the table. Several rows share a path and differ in the tag alone, as
// the two "tagSort" rows do, and one tag may serve two paths, so neither identifies a request by
// itself. A row with an empty path posts to the base address, and nullptr means that no tag is
// added.
constexpr std::array<KXEndpointInfo, size_t(KXEndpoint::fontDuration) + 1> kEndpoints = {{
    // fonts, search, catalogue data, version
    {"getInfo", "163"},
    {"getFontsImg", "127"},
    {"fontDown", "103"},
    {"fontActivate", "195"},
    {"getSearch", "141"},
    {"searchCollection", "169"},
    {"searchRecommend", "168"},
    {"getCollectList", "143"},
    {"getCollectInfo", "144"},
    {"getTagV2", "166"},
    {"getTag", "129"},
    {"getUseFonts", "112"},
    {"getUseFonts", nullptr},
    {"sendLocalFonts", "171"},
    {"myFonts", "178"},
    {"", "100"},
    {"", "101"},
    {"", "142"},
    {"getBaseInfo", "130"},
    {"getBaseData", "131"},
    {"", "132"},
    {"version", "121"},
    // account, login, user
    {"login", "114"},
    {"getWxQrCode", "146"},
    {"checkWxLogin", "147"},
    {"getCode", "115"},
    {"register", "117"},
    {"modifyInfo", "119"},
    {"agreement", "118"},
    {"getUserData", "113"},
    {"userExtend", "194"},
    {"userSetup", "196"},
    {"OpenClient", "167"},
    {"groupMemberQuit", "197"},
    // favourites folders, tags, likes
    {"getMyTag", "172"},
    {"getMyCollect", "137"},
    {"checkCollectUpdate", "145"},
    {"createCollect", "133"},
    {"modifyCollect", "134"},
    {"deleCollect", "135"},
    {"followCollect", "138"},
    {"addLike", "105"},
    {"deleteLike", "104"},
    {"getTagInfo", "173"},
    {"tagSort", "177"},
    {"tagSort", "180"},
    {"getMyPublishCollect", "174"},
    {"", "136"},
    {"praise", "191"},
    {"praiseInfo", "190"},
    {"myPraise", "192"},
    // membership, enterprise, orders, purchases
    {"userTrial", "189"},
    {"userTrialActivity", "188"},
    {"eVipInfoV2", "184"},
    {"eVipTag", "185"},
    {"eVipInfo", "181"},
    {"clickOrder", "161"},
    {"getUnpaid", "160"},
    {"getAllBrand", "164"},
    {"getAuth", "156"},
    {"getBrand", "157"},
    {"addCarts", "153"},
    {"getCarts", "155"},
    {"delCarts", "154"},
    {"getPrice", "158"},
    {"subOrder", "159"},
    // uploads, recognition, reports, logs
    {"ossPassword", "176"},
    {"myUpFonts", "179"},
    {"uploadingList", "178"},
    {"uploadingFont", "183"},
    {"isUpload", "175"},
    {"delLocalFonts", "182"},
    {"delUpFonts", "180"},
    {"aIFontImg", "186"},
    {"aIFontResult", "187"},
    {"aIImgLog", "193"},
    {"clientError", "120"},
    {"brioInstall", "124"},
    {"brioView", "125"},
    {"brioDuration", "126"},
    {"fontDuration", "150"},
}};

// Guards g_tagsReceiver, which all KXHTTPBUSINESS objects share. It is held just long enough to
// set or copy the function, not while the function runs.
QMutex g_receiverMutex;
// There is one receiver for the whole process: setting another replaces it, and an empty function
// turns the forwarding off.
KXHTTPBUSINESS::TagsReceiver g_tagsReceiver;

// Writes the ids as one comma-separated text: {"12", "7"} gives "12,7". The empty list gives a
// text that is empty but not null, so send keeps the key. A method that wants the key left out for
// an empty list must pass a null QString itself, as uploadFontActivateStateWithAdd_fonts does.
QString joined(const QStringList& ids) {
    // An empty list still goes as the empty text, never as "nil".
    return ids.isEmpty() ? QStringLiteral("") : ids.join(QLatin1Char(','));
}

// Decides which parameters send leaves out. An invalid QVariant and a null QString count as
// absent; an empty but non-null text, the number 0 and false do not, and are sent. This is why
// callers choose with care between QString() and QStringLiteral("").
bool isNilValue(const QVariant& v) {
    if (!v.isValid()) return true;
    return v.typeId() == QMetaType::QString && v.toString().isNull();
}

qint64 errcodeOf(const QVariantMap& answer) {
    return KXServiceAnswer::errcode(answer);
}

// Shared by the two list requests whose answers carry a version. A missing version or a JSON null
// is handed to the settings as an invalid QVariant, so that the JSON null marker itself is not
// stored as a version.
void storeCollectVersion(const QVariant& version) {
    auto& defaults = UserDefaults::standard();
    // The settings' writer thread saves it: this runs on the main thread as a sign-in lands.
    defaults.setValue(QStringLiteral("collect_version"), Json::isNull(version) ? QVariant() : version);
}

// A login with an empty name is a login with the stored token; the transport
// sends the same token as its common parameter.
bool hasStoredLoginToken() {
    return !Keychain::shared().string(QStringLiteral("token")).isEmpty();
}

}  // namespace

KXHTTPBUSINESS::KXHTTPBUSINESS() = default;

KXHTTPBUSINESS::KXHTTPBUSINESS(const QObject* context) {
    setContext(context);
}

// The flag keeps "no context was ever given" apart from "the context is gone", since the pointer
// alone reads null in both cases. In the first case blocks run unbound, in the second they must
// not run. A new context counts for requests started afterwards; blocks already bound keep the one
// they had.
void KXHTTPBUSINESS::setContext(const QObject* context) {
    m_hasContext = context != nullptr;
    m_context = context;
}

template <typename Block>
Block KXHTTPBUSINESS::bound(Block block) const {
    // An empty block is returned as it is and not wrapped: the wrapper would itself be a callable
    // block, and the tests for an empty block further on, such as the one in post, would no longer
    // recognise it.
    if (!m_hasContext || !block) return block;
    // A context already gone binds to nothing: the block never runs.
    return Block(Dispatch::bound(m_context.data(), std::move(block)));
}
KXHTTPBUSINESS::~KXHTTPBUSINESS() = default;

// The value serves as the index without a conversion, so it has to be one of the enumerators up to
// fontDuration.
KXEndpointInfo KXHTTPBUSINESS::endpointInfo(KXEndpoint endpoint) {
    return kEndpoints[size_t(endpoint)];
}

// Base and path are joined without a separator, so the base address has to bring its own. For a
// row with an empty path the result is the base address itself, and the tag in the parameters
// tells such requests apart.
QString KXHTTPBUSINESS::urlOf(KXEndpoint endpoint) {
    return KXHTTPREQUEST::serviceBaseUrl() + QString::fromLatin1(endpointInfo(endpoint).path);
}

// Makes the transport on first use and returns the same one afterwards, so all requests of one
// object share it unless setREQUEST put another in its place. m_request is read and set without a
// lock: one object is meant for one thread at a time.
std::shared_ptr<KXHTTPREQUEST> KXHTTPBUSINESS::REQUEST() {
    if (!m_request) {
        // An object can be moved to another thread only from the thread it lives in. That holds
        // here, because the request has just been made on the calling thread; a move at some later
        // time could not rely on it.
        auto* request = new KXHTTPREQUEST;
        // Its last holder may be a finished request's block, and a business
        // object may be made on a pool thread: delete it on the main loop.
        if (QCoreApplication* app = QCoreApplication::instance(); app && request->thread() != app->thread())
            request->moveToThread(app->thread());
        // The deleter posts the deletion instead of deleting at once. The last reference may be
        // dropped by keepAlive->reset() in post, that is, inside a block called on behalf of this
        // very request, which must still exist when that block returns.
        m_request = std::shared_ptr<KXHTTPREQUEST>(request, [](KXHTTPREQUEST* r) {
            // Without the application no loop runs again. Its last holder is then
            // a block still queued for the main loop, deleted by the application's
            // end with that queue locked, where a post would wait on itself: the
            // request goes with the process.
            if (QCoreApplication::instance()) r->deleteLater();
        });
    }
    return m_request;
}

// Replaces the transport for later requests; those already running hold the earlier one through
// their keepAlive. After a null pointer, REQUEST() makes a new transport at its next call.
void KXHTTPBUSINESS::setREQUEST(std::shared_ptr<KXHTTPREQUEST> request) {
    m_request = std::move(request);
}

// The receiver is looked up when an answer arrives, not when the request starts. One set while
// getMyTopicWithTagversion is still waiting therefore gets the tags of that answer.
void KXHTTPBUSINESS::setMyfontFilterTagsReceiver(TagsReceiver receiver) {
    QMutexLocker lock(&g_receiverMutex);
    g_tagsReceiver = std::move(receiver);
}

// upLoadActivationErrorWithClientName searches an error text for exactly this line, run of spaces
// included, to tell a crash report from other errors. A change in the spacing would stop the
// match.
QString KXHTTPBUSINESS::crashReportIdentifierLine() {
    return QStringLiteral("Identifier:      com.quillonet.Velvo");
}

// ---------------------------------------------------------------- JSON helpers

QString KXHTTPBUSINESS::arrayToJsonString(const QVariant& array) {
    // Absent input gives empty text, not null, so a key filled from this method is still sent.
    // dicToJsonString differs on purpose of use: its null result tells the caller that there is
    // nothing to send.
    if (!array.isValid() || array.isNull()) return QStringLiteral("");
    const QString text = QString::fromUtf8(Json::write(array, true));
    // An empty text is replaced by one that is surely not null, because send would take a null
    // text for an absent parameter.
    return text.isEmpty() ? QStringLiteral("") : text;
}

QString KXHTTPBUSINESS::dicToJsonString(const QVariant& dictionary) {
    // Only a QVariantMap is accepted. A list, a text or an invalid value gives a null QString,
    // which postChangeFontTimeTotalTime takes as the sign to send nothing.
    if (!dictionary.isValid() || dictionary.typeId() != QMetaType::QVariantMap) return {};
    return KXHTTPREQUEST::dicToJsonString(dictionary.toMap());
}

QVariant KXHTTPBUSINESS::JsonStringToDictionary(const QString& text) {
    // The parsed value is returned as it is, without a check that it is a dictionary, so a caller
    // has to test its type. Null text gives an invalid QVariant without a log line; text that does
    // not parse gives the same result but is logged.
    if (text.isNull()) return {};
    QString error;
    const QVariant value = Json::parse(text.toUtf8(), &error);
    if (!value.isValid()) {
        KXLogWarn(QStringLiteral("json解析失败：%1").arg(error));
        return {};
    }
    return value;
}

// ---------------------------------------------------------------- the road of every request

void KXHTTPBUSINESS::post(const QString& url, QVariantMap& parameters, DictBlock success,
                          KXHTTPFailBlock fail) {
    std::shared_ptr<KXHTTPREQUEST> request = REQUEST();
    // Each block keeps the transport alive until the request has ended, so a
    // business object may go away right after the call.
    auto keepAlive = std::make_shared<std::shared_ptr<KXHTTPREQUEST>>(request);
    // keepAlive is a pointer to a pointer so that both blocks share a single reference to the
    // transport. Whichever block runs releases it for both. With a plain shared_ptr copied into
    // each block, the one that did not run would go on holding the transport for as long as the
    // block itself existed.
    request->PostJsonWithURLString(
        url, parameters,
        [success = std::move(success), keepAlive](const QVariantMap& answer) {
            // The caller's block runs before the release, so the transport stays alive throughout
            // it, even if the block destroys the business object. The fail block keeps the same
            // order.
            if (success) success(answer);
            keepAlive->reset();
        },
        [fail = std::move(fail), keepAlive](const KXHTTPError& error) {
            if (fail) fail(error);
            keepAlive->reset();
        });
}

// Builds the parameter map from a list of pairs and leaves out the nil values. With {{"str",
// "abc"}, {"page", QString()}} only "str" goes into the map, while {"page", ""} would go in as
// well. Numbers stay numbers in the map. When a key is listed twice, the later value that is not
// nil wins.
void KXHTTPBUSINESS::send(KXEndpoint endpoint, std::initializer_list<Param> params, DictBlock success,
                          KXHTTPFailBlock fail, Success whose) {
    QVariantMap parameters;
    for (const Param& p : params) {
        if (!isNilValue(p.second)) parameters.insert(QString::fromLatin1(p.first), p.second);
    }
    sendMap(endpoint, std::move(parameters), std::move(success), std::move(fail), whose);
}

// The map is taken by value: the tag, and anything done to the map on the way through post, stays
// out of the caller's own copy. Nil values are not filtered here, that is done in send alone, so a
// method that passes a ready map sends it as it stands.
void KXHTTPBUSINESS::sendMap(KXEndpoint endpoint, QVariantMap parameters, DictBlock success,
                             KXHTTPFailBlock fail, Success whose) {
    const KXEndpointInfo info = endpointInfo(endpoint);
    // Inserted last, so the endpoint's tag replaces a "tag" the caller may have put into the map.
    // Where the table has no tag, the caller's own stays.
    if (info.tag) parameters.insert(QStringLiteral("tag"), QString::fromLatin1(info.tag));
    // Success::Operations marks a success block that belongs to the operation itself, for instance
    // one that stores a version. It must do its work even when the context is gone, so it is not
    // bound here; the operation binds the caller's block inside it. The fail block is the caller's
    // own in both cases and is bound below.
    if (whose == Success::Callers) success = bound(std::move(success));
    post(urlOf(endpoint), parameters, std::move(success), bound(std::move(fail)));
}

// ---------------------------------------------------------------- fonts, search, catalogue, version

void KXHTTPBUSINESS::getFontDetailInfoByFontid(int fontid, DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getInfo, {{"fontid", fontid}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetFontImgsByString(const QString& str, const QStringList& fids, DictBlock suceess,
                                         KXHTTPFailBlock failure) {
    send(KXEndpoint::getFontsImg, {{"str", str}, {"fids", joined(fids)}}, std::move(suceess),
         std::move(failure));
}

// Uses the same endpoint as GetFontByFontID, tag included, so the two requests differ only in
// their keys: "activation" and "download_ids" here, "font_ids" there. Both keys go out even for
// empty lists, since neither helper returns null for one.
void KXHTTPBUSINESS::upLoadAppUseInfoDownloadids(const QStringList& downloadids,
                                                 const QVariantList& activation, DictBlock suceess,
                                                 KXHTTPFailBlock failure) {
    send(KXEndpoint::fontDown,
         {{"activation", arrayToJsonString(activation)}, {"download_ids", joined(downloadids)}},
         std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetFontByFontID(const QString& font_ids, DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::fontDown, {{"font_ids", font_ids}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::uploadFontActivateStateWithAdd_fonts(const QStringList& add_fonts,
                                                          const QStringList& un_add_fonts, DictBlock Suceess,
                                                          KXHTTPFailBlock failure) {
    // With nothing to report no request is made and neither block runs, so a caller that waits for
    // one of them has to test for this case itself.
    if (add_fonts.isEmpty() && un_add_fonts.isEmpty()) return;
    // Here an empty side is passed as a null text and its key is left out. Adding {"5"} and
    // removing nothing sends add_fonts "5" and no un_add_fonts; joined alone would have sent the
    // second key with an empty value.
    send(KXEndpoint::fontActivate,
         {{"add_fonts", add_fonts.isEmpty() ? QString() : joined(add_fonts)},
          {"un_add_fonts", un_add_fonts.isEmpty() ? QString() : joined(un_add_fonts)}},
         std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::searchkeyWorld(const QString& str, const QString& page, DictBlock Suceess,
                                    KXHTTPFailBlock failure) {
    send(KXEndpoint::getSearch, {{"str", str}, {"page", page}}, std::move(Suceess), std::move(failure));
}

// Sends the same request as searchkeyWorld, with the same endpoint and keys; a change to one of
// them concerns the other too.
void KXHTTPBUSINESS::GetFontidsByParticipleword(const QString& word, const QString& page, DictBlock suceess,
                                                KXHTTPFailBlock failure) {
    send(KXEndpoint::getSearch, {{"str", word}, {"page", page}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getSearchCollectionWithKeyStr(const QString& keyStr, const QString& /*page*/,
                                                   DictBlock Suceess, KXHTTPFailBlock failure) {
    // The page argument is ignored. The key still goes out, with empty text, because the value is
    // not null.
    send(KXEndpoint::searchCollection, {{"str", keyStr}, {"page", QStringLiteral("")}}, std::move(Suceess),
         std::move(failure));
}

void KXHTTPBUSINESS::getSearchRecommendSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::searchRecommend, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getRecommendDataGroupSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getCollectList, {}, std::move(suceess), std::move(failure));
}

// A null id or source is left out of the request, while an empty one is sent as empty text.
void KXHTTPBUSINESS::getRecommendDataByID(const QString& id, const QString& source, DictBlock suceess,
                                          KXHTTPFailBlock failure) {
    send(KXEndpoint::getCollectInfo, {{"id", id}, {"source", source}}, std::move(suceess),
         std::move(failure));
}

void KXHTTPBUSINESS::getNewTagsSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getTagV2, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetTagListSuceess(VariantBlock suceess, KXHTTPFailBlock failure) {
    // Picks the tags out of the answer before the caller sees it. When quorvel_data is not a
    // dictionary, or "tags" is missing or a JSON null, suceess still runs, with an invalid
    // QVariant, so the caller has one form of "no tags" to test for. This block only passes data
    // on and has no work of its own, so it is bound to the context as a whole.
    send(
        KXEndpoint::getTag, {},
        [suceess = std::move(suceess)](const QVariantMap& answer) {
            const QVariant data = answer.value(QStringLiteral("quorvel_data"));
            const QVariant tags = data.typeId() == QMetaType::QVariantMap
                                      ? data.toMap().value(QStringLiteral("tags"))
                                      : QVariant();
            if (suceess) suceess(Json::isNull(tags) ? QVariant() : tags);
        },
        std::move(failure));
}

void KXHTTPBUSINESS::getRecentUserDataSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getUseFonts, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::EditFontToGroupWithByParameters(const QVariantMap& parameters, DictBlock suceess,
                                                     KXHTTPFailBlock failure) {
    // The map bypasses the nil filter in send: what the caller puts in goes to the transport. This
    // endpoint shares its path with getRecentUserDataSuceess but adds no tag, so a "tag" in
    // parameters is kept.
    sendMap(KXEndpoint::getUseFontsUntagged, parameters, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::uploadLocalFontsInfo(const QString& fontInfoJson, DictBlock Suceess,
                                          KXHTTPFailBlock failure) {
    send(KXEndpoint::sendLocalFonts, {{"font_info", fontInfoJson}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::getmyFontsDBWithlocalDBVersion(const QString& version, DictBlock Suceess,
                                                    KXHTTPFailBlock failure) {
    // The transport's common "version" replaces it.
    send(KXEndpoint::myFonts, {{"version", version}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetFontsListByParameters(const QVariantMap& parameters, DictBlock suceess,
                                              KXHTTPFailBlock failure) {
    // The caller's map goes out unfiltered here too, but this endpoint has a tag, which replaces
    // one given in parameters.
    sendMap(KXEndpoint::fontsList, parameters, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetBoughtFontsListSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::boughtFonts, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetFontidsByPageNum(const QString& page, DictBlock suceess, KXHTTPFailBlock failure) {
    // The key "encrypt" carries its own name as its value; only the page varies from call to call.
    send(KXEndpoint::fontidsByPage, {{"encrypt", QStringLiteral("encrypt")}, {"page", page}},
         std::move(suceess), std::move(failure));
}

// The argument is not sent. The version the service sees is the transport's common "data_version",
// as it is for GetChangedDataWithDataVersion.
void KXHTTPBUSINESS::GetINITDataWithDataVersion(const QString& /*dataVersion*/, DictBlock suceess,
                                                KXHTTPFailBlock failure) {
    send(KXEndpoint::getBaseInfo, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetChangedDataWithDataVersion(const QString& /*dataVersion*/, DictBlock suceess,
                                                   KXHTTPFailBlock failure) {
    send(KXEndpoint::getBaseData, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::updateMoreDataByDadaVersion(const QString& dataVersion, DictBlock suceess,
                                                 KXHTTPFailBlock failure) {
    // The transport's common "data_version" replaces it.
    send(KXEndpoint::moreData, {{"data_version", dataVersion}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getNewAppVersionInfoSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::version, {}, std::move(suceess), std::move(failure));
}

// ---------------------------------------------------------------- account, login, user

void KXHTTPBUSINESS::LoginWithName(const QString& name, const QString& password, DictBlock suceess,
                                   KXHTTPFailBlock failure) {
    // A login needs a name or a stored token. With neither, the call ends after a log line: no
    // request is made, and neither suceess nor failure runs. The password is not looked at here.
    if (name.isEmpty() && !hasStoredLoginToken()) {
        KXLogWarn(QStringLiteral("登录信息不全，阻止网络请求"));
        return;
    }
    // For a login by token, a null name and password are left out of the request, while an empty
    // but non-null name is still sent as empty text.
    send(KXEndpoint::login, {{"name", name}, {"password", password}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getWeChatCodeSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getWxQrCode, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::loginWithWeChatTicket(const QString& ticket, DictBlock suceess,
                                           KXHTTPFailBlock failure) {
    send(KXEndpoint::checkWxLogin, {{"ticket", ticket}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetPhoneCodeWithPhone(const QString& phone, DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getCode, {{"phone", phone}}, std::move(suceess), std::move(failure));
}

// The number goes under "phone" here, as it does in GetPhoneCodeWithPhone.
void KXHTTPBUSINESS::RegisterWithPhone(const QString& phone, const QString& code, const QString& password,
                                       DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::registerUser, {{"phone", phone}, {"code", code}, {"password", password}},
         std::move(suceess), std::move(failure));
}

// Posts to the same endpoint as ReviseUserInfoWithSex. The number's key is "telephone" in this
// request, not "phone" as at registration, so the two cannot be exchanged.
void KXHTTPBUSINESS::normalUserBindPhone(const QString& phone, const QString& phoneCode, DictBlock suceess,
                                         KXHTTPFailBlock failure) {
    send(KXEndpoint::modifyInfo, {{"telephone", phone}, {"code", phoneCode}}, std::move(suceess),
         std::move(failure));
}

void KXHTTPBUSINESS::ReviseUserInfoWithSex(const QString& sex, const QString& city, const QString& head,
                                           const QString& nickname, const QString& province,
                                           const QString& birthday, const QString& introduce,
                                           DictBlock suceess, KXHTTPFailBlock failure) {
    // Null arguments are left out, so a caller can send just the fields it wants to change: with
    // city "Oslo" and null for the rest, only "city" goes out beside the tag. An empty but
    // non-null text is sent as a value and is not the same as leaving the field out.
    send(KXEndpoint::modifyInfo,
         {{"sex", sex},
          {"city", city},
          {"head", head},
          {"nick_name", nickname},
          {"province", province},
          {"birthday", birthday},
          {"introduce", introduce}},
         std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::agreementProtocolSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::agreement, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::GetUserDataSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getUserData, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getUsderExtendInfoSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::userExtend, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::setUserSettingActivate(int activate, DictBlock Suceess, KXHTTPFailBlock failure) {
    // The number is sent for 0 as well, since only an invalid value or a null text counts as
    // absent.
    send(KXEndpoint::userSetup, {{"activate", activate}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::webBrowserOpenApplicationWithSecret(const QString& secret, DictBlock Suceess,
                                                         KXHTTPFailBlock failure) {
    send(KXEndpoint::OpenClient, {{"parameter", secret}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::groupMemberQuit(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::groupMemberQuit, {}, std::move(suceess), std::move(failure));
}

// ---------------------------------------------------------------- favourites folders, tags, likes

void KXHTTPBUSINESS::GetCollectGroupsListSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    // The block passed here is the operation's own: it stores the version even if the context has
    // gone by the time the answer lands. The caller's block inside it is bound separately and then
    // simply does not run.
    send(
        KXEndpoint::getMyTag, {},
        [suceess = bound(std::move(suceess))](const QVariantMap& answer) {
            // An answer with an error code ends here: no version is stored and suceess does not
            // run.
            if (errcodeOf(answer) != 0) return;
            // The version lies inside quorvel_data in this answer. If a level is missing, the
            // chain of toMap() and value() yields an invalid QVariant instead of failing. It is
            // stored before the caller's block is called, so that the block comes after the new
            // version.
            storeCollectVersion(answer.value(QStringLiteral("quorvel_data"))
                                    .toMap()
                                    .value(QStringLiteral("collect_version")));
            if (suceess) suceess(answer);
        },
        std::move(failure), Success::Operations);
}

// Shares its endpoint with GetCollectGroupsListSuceess and differs by the "tag_version" key. A
// null version is turned into empty text, because send would otherwise drop the key.
void KXHTTPBUSINESS::getMyTopicWithTagversion(const QString& tagversion, DictBlock Suceess,
                                              KXHTTPFailBlock failure) {
    // The key always goes out: an empty version asks for the whole list.
    send(
        KXEndpoint::getMyTag, {{"tag_version", tagversion.isNull() ? QStringLiteral("") : tagversion}},
        [Suceess = bound(std::move(Suceess))](const QVariantMap& answer) {
            // The error code decides only whether the tags are forwarded. The caller's block gets
            // the answer in either case, unlike in GetCollectGroupsListSuceess, where an error
            // code stops it.
            if (errcodeOf(answer) == 0) {
                // A missing or differently typed "tag" becomes an empty list, and the receiver is
                // still called with it.
                const QVariantList tags = answer.value(QStringLiteral("quorvel_data"))
                                              .toMap()
                                              .value(QStringLiteral("tag"))
                                              .toList();
                // The function is copied under the lock and called after it. A receiver that sets
                // a new receiver from inside its own call would otherwise wait for the mutex its
                // caller holds.
                TagsReceiver receiver;
                {
                    QMutexLocker lock(&g_receiverMutex);
                    receiver = g_tagsReceiver;
                }
                // Runs before the caller's block and does not depend on the context, since the
                // receiver belongs to the process and not to the object that started the request.
                if (receiver) receiver(tags);
            }
            if (Suceess) Suceess(answer);
        },
        std::move(failure), Success::Operations);
}

void KXHTTPBUSINESS::GetFocusGroupsListSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(
        KXEndpoint::getMyCollect, {{"type", QStringLiteral("1")}},
        [suceess = bound(std::move(suceess))](const QVariantMap& answer) {
            // This answer carries the version at its top level, not inside quorvel_data as in
            // GetCollectGroupsListSuceess. Storing it does not depend on the context, only the
            // caller's block does.
            storeCollectVersion(answer.value(QStringLiteral("collect_version")));
            if (suceess) suceess(answer);
        },
        std::move(failure), Success::Operations);
}

void KXHTTPBUSINESS::isUpdateGroupDataByCollectversion(const QVariant& collectversion, DictBlock suceess,
                                                       KXHTTPFailBlock failure) {
    // The service expects the text an absent version formats to.
    const QString text =
        Json::isNull(collectversion) ? QStringLiteral("(null)") : KXHTTPREQUEST::formText(collectversion);
    send(KXEndpoint::checkCollectUpdate, {{"collect_version", text}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::CreateGroupWithName(const QString& name, DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::createCollect, {{"name", name}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::RenameGroupWithName(const QString& name, const QString& group_id, DictBlock suceess,
                                         KXHTTPFailBlock failure) {
    // "collect_img" goes out empty with every rename; the value is not null, so the key stays in
    // the request.
    send(KXEndpoint::modifyCollect, {{"id", group_id}, {"name", name}, {"collect_img", QStringLiteral("")}},
         std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::DeleteGroupWithGroup_id(const QString& group_id, DictBlock suceess,
                                             KXHTTPFailBlock failure) {
    send(KXEndpoint::deleCollect, {{"id", group_id}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::isAttentionGroup(const QString& collect_id, bool isAttention, DictBlock suceess,
                                      KXHTTPFailBlock failure) {
    // The flag is sent as the text "1" or "0", not as a boolean or a number.
    send(KXEndpoint::followCollect,
         {{"collect_id", collect_id}, {"type", isAttention ? QStringLiteral("1") : QStringLiteral("0")}},
         std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::CollectFontWithFontid(const QString& fontid, const QStringList& collectids,
                                           DictBlock suceess, KXHTTPFailBlock failure) {
    // Puts one font into several folders with one request: fontid "8" with collectids {"3", "4"}
    // sends font_ids "8" and collect_id "3,4".
    send(KXEndpoint::addLike, {{"font_ids", fontid}, {"collect_id", joined(collectids)}}, std::move(suceess),
         std::move(failure));
}

void KXHTTPBUSINESS::deleteTopicFontWithFontid(int fontid, const QString& topicid, DictBlock Suceess,
                                               KXHTTPFailBlock failure) {
    // The font's key is the singular "font_id" here, where CollectFontWithFontid uses "font_ids".
    // The number is turned into text first.
    send(KXEndpoint::deleteLike, {{"font_id", QString::number(fontid)}, {"collect_id", topicid}},
         std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::getTopicInfoWithTagid(const QStringList& tagids, const QString& page, DictBlock Suceess,
                                           KXHTTPFailBlock failure) {
    // The list of tags goes under the singular key "tag_id", while pushTagSortWithTagid sends its
    // list as "tag_ids".
    send(KXEndpoint::getTagInfo, {{"tag_id", joined(tagids)}, {"page", page}}, std::move(Suceess),
         std::move(failure));
}

void KXHTTPBUSINESS::pushTagSortWithTagid(const QStringList& tagids, DictBlock Suceess,
                                          KXHTTPFailBlock failure) {
    send(KXEndpoint::tagSort, {{"tag_ids", joined(tagids)}}, std::move(Suceess), std::move(failure));
}

// Posts to the same path as pushTagSortWithTagid; the endpoint's tag and the key tell the two
// requests apart.
void KXHTTPBUSINESS::getLocalFontInfoWithFontid(const QString& fontid, DictBlock Suceess,
                                                KXHTTPFailBlock failure) {
    send(KXEndpoint::tagSortFontInfo, {{"font_id", fontid}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::getMyPublishCollectSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getMyPublishCollect, {}, std::move(suceess), std::move(failure));
}

// The image is passed on as the text it was given in, with its suffix under a key of its own;
// nothing is encoded here. Arguments that are null are left out of the request.
void KXHTTPBUSINESS::publishCollection(const QString& collectionId, const QString& isEncrypt,
                                       const QString& encryptStr, const QString& /*collectDesc*/,
                                       const QString& base64image, const QString& tagID,
                                       const QString& /*tagName*/, const QString& imgSuffix,
                                       const QString& collectionName, DictBlock suceess,
                                       KXHTTPFailBlock failure) {
    // The service's keys for the tag name and the description are not settled;
    // "tag_name" carries the collection's name.
    send(KXEndpoint::publishCollect,
         {{"id", collectionId},
          {"is_encrypt", isEncrypt},
          {"encrypt_str", encryptStr},
          {"img", base64image},
          {"tag_id", tagID},
          {"tag_name", collectionName},
          {"suffix", imgSuffix}},
         std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::uploadFontPraiseStateWithFontid(int fontid, bool praisestate, DictBlock suceess,
                                                     KXHTTPFailBlock failure) {
    // The id goes under one of two keys and the other key is sent empty: fontid 42 with
    // praisestate true gives praise_ids "42" and un_praise_ids "", and false gives the reverse.
    // Both keys go out each time, unlike in uploadFontActivateStateWithAdd_fonts, which leaves out
    // an empty side.
    const QString id = QString::number(fontid);
    const QString none = QStringLiteral("");
    send(KXEndpoint::praise,
         {{"praise_ids", praisestate ? id : none}, {"un_praise_ids", praisestate ? none : id}},
         std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getFontPriseInfoWithFontid(const QStringList& fontids, DictBlock suceess,
                                                KXHTTPFailBlock failure) {
    send(KXEndpoint::praiseInfo, {{"font_ids", joined(fontids)}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getMyPraiseListSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::myPraise, {}, std::move(suceess), std::move(failure));
}

// ---------------------------------------------------------------- membership, enterprise, orders, purchases

void KXHTTPBUSINESS::getOldUserTrialActivitySuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::userTrial, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getUserTrialActivitySuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::userTrialActivity, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getEnterpriseFontsSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::eVipInfoV2, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getEnterpriseTagSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::eVipTag, {}, std::move(suceess), std::move(failure));
}

// Uses an endpoint of its own, separate from that of getEnterpriseFontsSuceess, which takes no
// page.
void KXHTTPBUSINESS::getEnterpriseFontsWithPage(const QString& page, DictBlock Suceess,
                                                KXHTTPFailBlock failure) {
    send(KXEndpoint::eVipInfo, {{"page", page}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::getMyOriderWithType(int type, DictBlock Suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::clickOrder, {{"type", type}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::getUnpaidOriderSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getUnpaid, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getAllBrandSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getAllBrand, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getFirstAuthDataSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getAuth, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getSeconAuthDataWithAuthid(const QString& authid, DictBlock suceess,
                                                KXHTTPFailBlock failure) {
    send(KXEndpoint::getBrand, {{"auth_id", authid}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::addBuyCartsWithFids(const QString& fids, DictBlock suceess, KXHTTPFailBlock failure) {
    // The ids arrive as finished text and are sent unchanged, so a caller with several has to join
    // them. deleteBuyCartsWithFids takes a list and joins it with commas under the same key.
    send(KXEndpoint::addCarts, {{"fids", fids}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getBuyCartsDataSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::getCarts, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::deleteBuyCartsWithFids(const QStringList& fids, DictBlock suceess,
                                            KXHTTPFailBlock failure) {
    send(KXEndpoint::delCarts, {{"fids", joined(fids)}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getBuyCartsPriceWithFids(const QStringList& fids, const QString& brandid,
                                              const QString& info, DictBlock suceess,
                                              KXHTTPFailBlock failure) {
    // An empty list of ids is still sent, as empty text, while a null brandid or info is left out.
    send(KXEndpoint::getPrice, {{"brand_id", brandid}, {"fids", joined(fids)}, {"info", info}},
         std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::submitBuyCartsOriderWithFids(const QStringList& fids, const QString& brandid,
                                                  const QString& info, DictBlock suceess,
                                                  KXHTTPFailBlock failure) {
    // The same three keys as in getBuyCartsPriceWithFids, under another endpoint. A change to how
    // the ids or info are written has to be made in both, or the price and the order would be
    // described differently.
    send(KXEndpoint::subOrder, {{"brand_id", brandid}, {"fids", joined(fids)}, {"info", info}},
         std::move(suceess), std::move(failure));
}

// ---------------------------------------------------------------- uploads, recognition, reports, logs

void KXHTTPBUSINESS::getOssPasswordSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::ossPassword, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getAlreadyUploadFontSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::myUpFonts, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::getUploadingFontslistSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::uploadingList, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::postUploadingFontslistWithFontIDs(const QStringList& fontids, DictBlock Suceess,
                                                       KXHTTPFailBlock failure) {
    // Takes a list, while postAlreadyUploadFontWithFontIDs takes a single text; both use the key
    // "font_ids".
    send(KXEndpoint::uploadingFont, {{"font_ids", joined(fontids)}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::postAlreadyUploadFontWithFontIDs(const QString& fontid, DictBlock Suceess,
                                                      KXHTTPFailBlock failure) {
    send(KXEndpoint::isUpload, {{"font_ids", fontid}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::deleteWebFontWithFontIDs(const QStringList& fontids, DictBlock Suceess,
                                              KXHTTPFailBlock failure) {
    // Differs from deleteUploadingFontWithFontIDs in the endpoint alone. The key and the form of
    // the ids are the same, so picking the wrong method still gives a well-formed request.
    send(KXEndpoint::delLocalFonts, {{"font_ids", joined(fontids)}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::deleteUploadingFontWithFontIDs(const QStringList& fontids, DictBlock Suceess,
                                                    KXHTTPFailBlock failure) {
    send(KXEndpoint::delUpFonts, {{"font_ids", joined(fontids)}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::uploadAiFontImage_url(const QString& image_url, DictBlock Suceess,
                                           KXHTTPFailBlock failure) {
    // Keeps what follows the last slash: "a/b/pic.png" gives "pic.png", and a text without a slash
    // stays whole. A null address is passed on as null, so that "img_url" is left out.
    const QString name = image_url.isNull() ? QString() : image_url.section(QLatin1Char('/'), -1);
    send(KXEndpoint::aIFontImg, {{"img_url", name}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::getAIFontResultWithTicket(const QString& ticket, DictBlock Suceess,
                                               KXHTTPFailBlock failure) {
    send(KXEndpoint::aIFontResult, {{"ticket", ticket}}, std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::uploadAiFontImageLogWithSize(const QString& size, const QString& img_type, int width,
                                                  int height, bool is_success, DictBlock Suceess,
                                                  KXHTTPFailBlock failure) {
    // The flag is sent as the number 1 or 0. Width and height go out as numbers too, 0 included,
    // while a null size or img_type is left out.
    send(KXEndpoint::aIImgLog,
         {{"size", size},
          {"img_type", img_type},
          {"width", width},
          {"height", height},
          {"is_success", is_success ? 1 : 0}},
         std::move(Suceess), std::move(failure));
}

void KXHTTPBUSINESS::upLoadActivationErrorWithClientName(const QString& clientName,
                                                         const QString& clientVersion,
                                                         const QString& platform, const QString& errorInfo,
                                                         DictBlock suceess, KXHTTPFailBlock failure) {
    auto& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    // The tag has to be set before error_tag() is read below, so that this report already carries
    // it. It is set on the shared object, not just for this request, and this method does not put
    // the former value back.
    if (errorInfo.contains(crashReportIdentifierLine())) global.setError_tag(QStringLiteral("程序崩溃"));
    const QString errorTag = global.error_tag();
    const QString module = global.currentModule();
    // An empty error tag or module is turned into a null text, so its key is left out and not sent
    // empty. The other texts go as given: an empty one is sent, a null one is not.
    send(KXEndpoint::clientError,
         {{"platform", platform},
          {"error_info", errorInfo},
          {"client_name", clientName},
          {"error_tag", errorTag.isEmpty() ? QString() : errorTag},
          {"module", module.isEmpty() ? QString() : module},
          {"client_version", clientVersion}},
         std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::appFirstLunchSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::brioInstall, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::appFinishLunchSuceess(DictBlock suceess, KXHTTPFailBlock failure) {
    send(KXEndpoint::brioView, {}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::appUsedTime(double seconds, DictBlock suceess, KXHTTPFailBlock failure) {
    // The fraction is cut off, not rounded: 59.9 gives 59. NaN and the infinities become 0,
    // because converting them to an integer has no defined result.
    const qint64 whole = std::isfinite(seconds) ? qint64(std::trunc(seconds)) : 0;
    send(KXEndpoint::brioDuration, {{"duration", whole}}, std::move(suceess), std::move(failure));
}

void KXHTTPBUSINESS::postChangeFontTimeTotalTime(const QString& totalTime, const QString& client_name,
                                                 const QVariant& extend_info, int type, DictBlock suceess,
                                                 KXHTTPFailBlock failure) {
    // Without extra information there is nothing to record, whatever the type.
    if (Json::isNull(extend_info)) return;
    // For types 1 and 5 the information is written as a JSON object of its own; for other types it
    // is wrapped in a list with one element. A dictionary {"a": 1} thus goes out as {"a":1} with
    // type 1 and as [{"a":1}] with type 2.
    const QString json = (type == 1 || type == 5) ? dicToJsonString(extend_info)
                                                  : arrayToJsonString(QVariantList{extend_info});
    // arrayToJsonString does not return null, so this concerns types 1 and 5, for instance when
    // extend_info is not a dictionary. Nothing is sent then, and neither block runs, just as when
    // extend_info is absent.
    if (json.isNull()) return;
    send(KXEndpoint::fontDuration,
         {{"client_name", client_name}, {"total", totalTime}, {"extend_info", json}, {"type", type}},
         std::move(suceess), std::move(failure));
}
