#pragma once
// The service's API as the rest of the program sees it: one operation per
// endpoint. Each operation builds the endpoint's own parameters next to its
// three-digit tag and hands them to the transport, which adds the common
// parameters and the signature. The success block sees every answer (also a
// non-zero errcode); the failure block gets the transport's error. Both run on
// the main thread, and exactly one of them runs for every request sent; the
// few operations that decide not to send call neither.
//
// Conventions of the arguments: a null QString is "nil" and leaves its key
// out; lists of ids are joined with ","; numbers go in as numbers.
//
// A business object may be dropped right after a call: the request keeps the
// transport alive until its blocks have run.
//
// A business object made for a context (a main-thread object such as a page)
// binds the caller's blocks of every request to it: once the context is gone
// they are dropped, while what the operation itself stores still happens. Such
// an object sends from the main thread:
//   KXHTTPBUSINESS(this).GetFontByFontID(ids, [this](const QVariantMap& a) { show(a); }, {});

#include "Platform/Blocks.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

// Every endpoint of the service: its path under the base URL (empty: the base
// URL itself) and its tag. Several operations share an endpoint.
enum class KXEndpoint {
    // fonts, search, catalogue data, version
    getInfo,
    getFontsImg,
    fontDown,
    fontActivate,
    getSearch,
    searchCollection,
    searchRecommend,
    getCollectList,
    getCollectInfo,
    getTagV2,
    getTag,
    getUseFonts,
    getUseFontsUntagged,
    sendLocalFonts,
    myFonts,
    fontsList,
    boughtFonts,
    fontidsByPage,
    getBaseInfo,
    getBaseData,
    moreData,
    version,
    // account, login, user
    login,
    getWxQrCode,
    checkWxLogin,
    getCode,
    registerUser,
    modifyInfo,
    agreement,
    getUserData,
    userExtend,
    userSetup,
    OpenClient,
    groupMemberQuit,
    // favourites folders, tags, likes
    getMyTag,
    getMyCollect,
    checkCollectUpdate,
    createCollect,
    modifyCollect,
    deleCollect,
    followCollect,
    addLike,
    deleteLike,
    getTagInfo,
    tagSort,
    tagSortFontInfo,
    getMyPublishCollect,
    publishCollect,
    praise,
    praiseInfo,
    myPraise,
    // membership, enterprise, orders, purchases
    userTrial,
    userTrialActivity,
    eVipInfoV2,
    eVipTag,
    eVipInfo,
    clickOrder,
    getUnpaid,
    getAllBrand,
    getAuth,
    getBrand,
    addCarts,
    getCarts,
    delCarts,
    getPrice,
    subOrder,
    // uploads, recognition, reports, logs
    ossPassword,
    myUpFonts,
    uploadingList,
    uploadingFont,
    isUpload,
    delLocalFonts,
    delUpFonts,
    aIFontImg,
    aIFontResult,
    aIImgLog,
    clientError,
    brioInstall,
    brioView,
    brioDuration,
    fontDuration,
};

struct KXEndpointInfo {
    const char* path;  // "" posts to the base URL
    const char* tag;   // nullptr: the operation adds no tag
};

class KXHTTPBUSINESS {
  public:
    KXHTTPBUSINESS();
    // Binds the blocks of every request to context; nullptr binds nothing.
    explicit KXHTTPBUSINESS(const QObject* context);
    virtual ~KXHTTPBUSINESS();
    KXHTTPBUSINESS(const KXHTTPBUSINESS&) = delete;
    KXHTTPBUSINESS& operator=(const KXHTTPBUSINESS&) = delete;

    static KXEndpointInfo endpointInfo(KXEndpoint endpoint);
    // Base URL followed directly by the endpoint's path.
    static QString urlOf(KXEndpoint endpoint);

    // The transport of this object; created on first use and kept.
    std::shared_ptr<KXHTTPREQUEST> REQUEST();
    void setREQUEST(std::shared_ptr<KXHTTPREQUEST> request);
    // Binds the blocks of later requests to context (nullptr: to nothing).
    void setContext(const QObject* context);

    // The signed-in user record takes the user's my-fonts tags from the tag
    // list answer; it installs its receiver here (main thread).
    using TagsReceiver = std::function<void(const QVariantList&)>;
    static void setMyfontFilterTagsReceiver(TagsReceiver receiver);

    // --- JSON helpers ---
    // Pretty-printed JSON of an array; "" for an invalid value. Never null.
    static QString arrayToJsonString(const QVariant& array);
    // Pretty-printed JSON of a dictionary whose keys and values are all turned
    // into text; a null QString for an invalid value or when it is no dictionary.
    static QString dicToJsonString(const QVariant& dictionary);
    // The decoded JSON value; invalid for a null text or undecodable JSON (logged).
    static QVariant JsonStringToDictionary(const QString& text);

    // --- fonts, search, catalogue data, version ---
    void getFontDetailInfoByFontid(int fontid, DictBlock suceess, KXHTTPFailBlock failure);
    void GetFontImgsByString(const QString& str, const QStringList& fids, DictBlock suceess,
                             KXHTTPFailBlock failure);
    // activation: records such as {"fid": "12", "num": "1"}.
    void upLoadAppUseInfoDownloadids(const QStringList& downloadids, const QVariantList& activation,
                                     DictBlock suceess, KXHTTPFailBlock failure);
    void GetFontByFontID(const QString& font_ids, DictBlock suceess, KXHTTPFailBlock failure);
    // Sends nothing (and calls no block) when both lists are empty.
    void uploadFontActivateStateWithAdd_fonts(const QStringList& add_fonts, const QStringList& un_add_fonts,
                                              DictBlock Suceess, KXHTTPFailBlock failure);
    void searchkeyWorld(const QString& str, const QString& page, DictBlock Suceess, KXHTTPFailBlock failure);
    void GetFontidsByParticipleword(const QString& word, const QString& page, DictBlock suceess,
                                    KXHTTPFailBlock failure);
    // The page is always sent as the empty text.
    void getSearchCollectionWithKeyStr(const QString& keyStr, const QString& page, DictBlock Suceess,
                                       KXHTTPFailBlock failure);
    void getSearchRecommendSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getRecommendDataGroupSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getRecommendDataByID(const QString& id, const QString& source, DictBlock suceess,
                              KXHTTPFailBlock failure);
    void getNewTagsSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    // Hands over quorvel_data.tags (invalid when absent) instead of the answer.
    void GetTagListSuceess(VariantBlock suceess, KXHTTPFailBlock failure);
    void getRecentUserDataSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    // Posts a copy of the caller's parameters without a tag.
    void EditFontToGroupWithByParameters(const QVariantMap& parameters, DictBlock suceess,
                                         KXHTTPFailBlock failure);
    void uploadLocalFontsInfo(const QString& fontInfoJson, DictBlock Suceess, KXHTTPFailBlock failure);
    void getmyFontsDBWithlocalDBVersion(const QString& version, DictBlock Suceess, KXHTTPFailBlock failure);
    void GetFontsListByParameters(const QVariantMap& parameters, DictBlock suceess, KXHTTPFailBlock failure);
    void GetBoughtFontsListSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void GetFontidsByPageNum(const QString& page, DictBlock suceess, KXHTTPFailBlock failure);
    // The version is not sent: the service reads the common data_version.
    void GetINITDataWithDataVersion(const QString& dataVersion, DictBlock suceess, KXHTTPFailBlock failure);
    void GetChangedDataWithDataVersion(const QString& dataVersion, DictBlock suceess,
                                       KXHTTPFailBlock failure);
    void updateMoreDataByDadaVersion(const QString& dataVersion, DictBlock suceess, KXHTTPFailBlock failure);
    void getNewAppVersionInfoSuceess(DictBlock suceess, KXHTTPFailBlock failure);

    // --- account, login, user ---
    // With an empty name and no stored login token nothing is sent and no block runs.
    void LoginWithName(const QString& name, const QString& password, DictBlock suceess,
                       KXHTTPFailBlock failure);
    void getWeChatCodeSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void loginWithWeChatTicket(const QString& ticket, DictBlock suceess, KXHTTPFailBlock failure);
    void GetPhoneCodeWithPhone(const QString& phone, DictBlock suceess, KXHTTPFailBlock failure);
    void RegisterWithPhone(const QString& phone, const QString& code, const QString& password,
                           DictBlock suceess, KXHTTPFailBlock failure);
    void normalUserBindPhone(const QString& phone, const QString& phoneCode, DictBlock suceess,
                             KXHTTPFailBlock failure);
    void ReviseUserInfoWithSex(const QString& sex, const QString& city, const QString& head,
                               const QString& nickname, const QString& province, const QString& birthday,
                               const QString& introduce, DictBlock suceess, KXHTTPFailBlock failure);
    void agreementProtocolSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void GetUserDataSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getUsderExtendInfoSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void setUserSettingActivate(int activate, DictBlock Suceess, KXHTTPFailBlock failure);
    // The text handed over through the URL scheme, without its scheme prefix.
    void webBrowserOpenApplicationWithSecret(const QString& secret, DictBlock Suceess,
                                             KXHTTPFailBlock failure);
    void groupMemberQuit(DictBlock suceess, KXHTTPFailBlock failure);

    // --- favourites folders, tags, likes ---
    // Calls the success block only for errcode 0, after storing "collect_version".
    void GetCollectGroupsListSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    // For errcode 0 hands quorvel_data.tag to the user record first.
    void getMyTopicWithTagversion(const QString& tagversion, DictBlock Suceess, KXHTTPFailBlock failure);
    // Stores the answer's top-level "collect_version" (absent removes it).
    void GetFocusGroupsListSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    // The version as stored (text or number); an absent one goes as "(null)".
    void isUpdateGroupDataByCollectversion(const QVariant& collectversion, DictBlock suceess,
                                           KXHTTPFailBlock failure);
    void CreateGroupWithName(const QString& name, DictBlock suceess, KXHTTPFailBlock failure);
    void RenameGroupWithName(const QString& name, const QString& group_id, DictBlock suceess,
                             KXHTTPFailBlock failure);
    void DeleteGroupWithGroup_id(const QString& group_id, DictBlock suceess, KXHTTPFailBlock failure);
    void isAttentionGroup(const QString& collect_id, bool isAttention, DictBlock suceess,
                          KXHTTPFailBlock failure);
    void CollectFontWithFontid(const QString& fontid, const QStringList& collectids, DictBlock suceess,
                               KXHTTPFailBlock failure);
    void deleteTopicFontWithFontid(int fontid, const QString& topicid, DictBlock Suceess,
                                   KXHTTPFailBlock failure);
    void getTopicInfoWithTagid(const QStringList& tagids, const QString& page, DictBlock Suceess,
                               KXHTTPFailBlock failure);
    void pushTagSortWithTagid(const QStringList& tagids, DictBlock Suceess, KXHTTPFailBlock failure);
    void getLocalFontInfoWithFontid(const QString& fontid, DictBlock Suceess, KXHTTPFailBlock failure);
    void getMyPublishCollectSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    // Only the collection name reaches the service (as tag_name); the description goes nowhere.
    void publishCollection(const QString& collectionId, const QString& isEncrypt, const QString& encryptStr,
                           const QString& collectDesc, const QString& base64image, const QString& tagID,
                           const QString& tagName, const QString& imgSuffix, const QString& collectionName,
                           DictBlock suceess, KXHTTPFailBlock failure);
    void uploadFontPraiseStateWithFontid(int fontid, bool praisestate, DictBlock suceess,
                                         KXHTTPFailBlock failure);
    void getFontPriseInfoWithFontid(const QStringList& fontids, DictBlock suceess, KXHTTPFailBlock failure);
    void getMyPraiseListSuceess(DictBlock suceess, KXHTTPFailBlock failure);

    // --- membership, enterprise, orders, purchases ---
    void getOldUserTrialActivitySuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getUserTrialActivitySuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getEnterpriseFontsSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getEnterpriseTagSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getEnterpriseFontsWithPage(const QString& page, DictBlock Suceess, KXHTTPFailBlock failure);
    void getMyOriderWithType(int type, DictBlock Suceess, KXHTTPFailBlock failure);
    void getUnpaidOriderSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getAllBrandSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getFirstAuthDataSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getSeconAuthDataWithAuthid(const QString& authid, DictBlock suceess, KXHTTPFailBlock failure);
    void addBuyCartsWithFids(const QString& fids, DictBlock suceess, KXHTTPFailBlock failure);
    void getBuyCartsDataSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void deleteBuyCartsWithFids(const QStringList& fids, DictBlock suceess, KXHTTPFailBlock failure);
    // info: the compact order JSON, or null to leave it out.
    void getBuyCartsPriceWithFids(const QStringList& fids, const QString& brandid, const QString& info,
                                  DictBlock suceess, KXHTTPFailBlock failure);
    void submitBuyCartsOriderWithFids(const QStringList& fids, const QString& brandid, const QString& info,
                                      DictBlock suceess, KXHTTPFailBlock failure);

    // --- uploads, recognition, reports, logs ---
    void getOssPasswordSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getAlreadyUploadFontSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void getUploadingFontslistSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void postUploadingFontslistWithFontIDs(const QStringList& fontids, DictBlock Suceess,
                                           KXHTTPFailBlock failure);
    void postAlreadyUploadFontWithFontIDs(const QString& fontid, DictBlock Suceess, KXHTTPFailBlock failure);
    void deleteWebFontWithFontIDs(const QStringList& fontids, DictBlock Suceess, KXHTTPFailBlock failure);
    void deleteUploadingFontWithFontIDs(const QStringList& fontids, DictBlock Suceess,
                                        KXHTTPFailBlock failure);
    // Sends the object's file name (last path component) of the stored picture.
    void uploadAiFontImage_url(const QString& image_url, DictBlock Suceess, KXHTTPFailBlock failure);
    void getAIFontResultWithTicket(const QString& ticket, DictBlock Suceess, KXHTTPFailBlock failure);
    void uploadAiFontImageLogWithSize(const QString& size, const QString& img_type, int width, int height,
                                      bool is_success, DictBlock Suceess, KXHTTPFailBlock failure);
    // error_tag and module come from the process-wide state; a crash report
    // of this program sets the error tag to "程序崩溃" first.
    void upLoadActivationErrorWithClientName(const QString& clientName, const QString& clientVersion,
                                             const QString& platform, const QString& errorInfo,
                                             DictBlock suceess, KXHTTPFailBlock failure);
    void appFirstLunchSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    void appFinishLunchSuceess(DictBlock suceess, KXHTTPFailBlock failure);
    // Whole seconds, cut (59.9 is sent as 59).
    void appUsedTime(double seconds, DictBlock suceess, KXHTTPFailBlock failure);
    // extend_info: a dictionary, or invalid for none. Types 1 and 5 send the
    // dictionary as a JSON object of texts, the others as a one-element array.
    // Sends nothing (and calls no block) without extra information.
    void postChangeFontTimeTotalTime(const QString& totalTime, const QString& client_name,
                                     const QVariant& extend_info, int type, DictBlock suceess,
                                     KXHTTPFailBlock failure);

    // The identifier line of a crash report of this program.
    static QString crashReportIdentifierLine();

  protected:
    // Hands one request to the transport. The single road of every operation;
    // a test double may watch the parameters here.
    virtual void post(const QString& url, QVariantMap& parameters, DictBlock success, KXHTTPFailBlock fail);

  private:
    using Param = std::pair<const char*, QVariant>;
    // Whose is the success block handed to send: the caller's, or the
    // operation's own that stores something and then calls the caller's
    // (already bound with bound()).
    enum class Success { Callers, Operations };
    // Builds the parameters (tag first, null texts left out) and posts them.
    void send(KXEndpoint endpoint, std::initializer_list<Param> params, DictBlock success,
              KXHTTPFailBlock fail, Success whose = Success::Callers);
    void sendMap(KXEndpoint endpoint, QVariantMap parameters, DictBlock success, KXHTTPFailBlock fail,
                 Success whose = Success::Callers);
    // The block, dropped once the context is gone; unchanged without a context.
    template <typename Block>
    Block bound(Block block) const;

    std::shared_ptr<KXHTTPREQUEST> m_request;
    bool m_hasContext = false;
    QPointer<const QObject> m_context;
};
