#pragma once
// The transport under every call to the service: common parameters, the
// `secret` signature, form-encoded POST with JSON answers, the common handling
// of server errors, and file downloads into the download folder.
//
// Requests may be issued from any thread. Answers, failures and the download
// end blocks run on the main thread; a large answer is decoded on a pool
// thread before it gets there. Answers and downloads are bounded in size where
// their bytes arrive (BoundedFetch): past the bound the transfer stops and
// fails, and a download's file is written there as it arrives.
// Exactly one of a request's blocks runs, unless the request names a context
// (a main-thread object such as a page): its blocks are dropped once the
// context is gone, while the transport's own handling still happens. Make such
// a request on the main thread, where the context is known to be alive.

#include "Platform/Blocks.h"
#include "Platform/Fetch/ReplySizeLimit.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class KXDownloadTask;
class QNetworkAccessManager;
class QNetworkReply;

// A transport failure: no connection, time-out, HTTP status of 400 or more,
// an answer or file over its size bound, an unacceptable content type or an
// answer that is not a JSON object.
struct KXHTTPError {
    // Codes of failures found after the transfer itself succeeded; other
    // codes are QNetworkReply::NetworkError values.
    enum : int {
        BadStatus = -1011,
        UnacceptableContentType = -1016,
        TooLarge = -1103,
        CannotDecode = 3840,
    };

    int code = 0;
    QString localizedDescription;
    // "localizedDescription", "code", "url" and, when an answer came, "statusCode".
    QVariantMap userInfo;
};

using KXHTTPFailBlock = std::function<void(const KXHTTPError&)>;

class KXHTTPREQUEST : public QObject {
    Q_OBJECT

  public:
    explicit KXHTTPREQUEST(QObject* parent = nullptr);
    ~KXHTTPREQUEST() override;

    // The largest answer of the service that is read; a longer one fails with
    // KXHTTPError::TooLarge, and no real answer comes near it.
    static constexpr qint64 kAnswerMaxBytes = ReplySizeLimit::kAnswerMaxBytes;
    // The largest file a download keeps, per kind of file: far above any real
    // file of that kind, so that only a broken or hostile answer reaches it.
    static constexpr qint64 kFontArchiveMaxBytes = qint64(256) << 20;
    static constexpr qint64 kPackageMaxBytes = qint64(1) << 30;  // catalogue data and update packages
    // In a download's failure: the folder whose disk had no room for the file.
    static inline const QString kNoRoomIn = QStringLiteral("noRoomIn");

    // Adds the common parameters and `secret` to parameter (in place), posts it
    // form-encoded to urlString, hands the decoded answer to success (may be
    // empty) and then applies the common error handling; transport failures are
    // stored and reach fail.
    void PostJsonWithURLString(const QString& urlString, QVariantMap& parameter, DictBlock success,
                               KXHTTPFailBlock fail, const QObject* context = nullptr);

    // GET twin: sends parameter unchanged as the query, no signature and no
    // error handling; each block only when given.
    void getJosonWithURLString(const QString& urlString, const QVariantMap& parameter, DictBlock success,
                               KXHTTPFailBlock fail, const QObject* context = nullptr);

    // Downloads url (http or https; any other address fails) into the download
    // folder under the program's name for the address
    // (KXDownloadFolder::fileForUrl). When a download of url is running
    // already it does nothing at all and answers false: the process-wide table
    // of running downloads is checked and claimed in one step. percent gets the
    // fraction done each time the whole percentage rises; sucess gets
    // {"path": file path, "name": the server's suggested name (data only)};
    // fail gets the error's userInfo. Exactly one end block runs and the
    // running-download entry is removed before it. A file of more than
    // maxBytes is not kept: the download stops as soon as its Content-Length
    // announces more, or once more has arrived, and fails (code TooLarge).
    bool downloadWithUrl(const QString& url, ProgressBlock percent, DictBlock sucess, DictBlock fail,
                         const QObject* context = nullptr, qint64 maxBytes = kPackageMaxBytes);
    // The same, handing back the download to cancel, suspend or resume it;
    // none when a download of url is running already.
    std::shared_ptr<KXDownloadTask> downloadTaskWithUrl(const QString& url, ProgressBlock percent,
                                                        DictBlock sucess, DictBlock fail,
                                                        const QObject* context = nullptr,
                                                        qint64 maxBytes = kPackageMaxBytes);

    // Aborts every running POST/GET of this transport (their fail blocks run).
    void cancelRequest();

    // `tag`, the common parameters and `secret`, for a request sent elsewhere.
    static QVariantMap getPostParamWithTag(const QString& tag);
    // Adds the common parameters and `secret` to parameter.
    static void addCommonParameters(QVariantMap& parameter);

    // The 32-character lower-case hex `secret` of a parameter dictionary.
    static QString dictionaryToMD5HexSting(const QVariantMap& dictionary);
    // Lower-case hex MD5 of the UTF-8 bytes; null for an empty text.
    static QString md5HexDigest(const QString& text);
    // A new substitute machine address, stored under "macAddress".
    static QString getFadeMacAddress();
    // The local time as "yyyy-MM-dd HH:mm:ss".
    static QString getCurrentTimes();
    // Updates the last HTTP error record ("httpServerError"); secrets in param are left out.
    // Reads and writes the file on the calling thread.
    static void writeHttpServerError(const QString& message, const QVariantMap& param);
    // The same on the error record's own queue, in the order asked: the transport's failures
    // (a report of thousands of fonts failing chunk by chunk offline) never wait for the disk
    // on the main thread. Any thread.
    static void recordHttpServerError(const QString& message, const QVariantMap& param);
    // Waits until every error asked for so far is in the record.
    static void httpServerErrorsRecorded();
    // Pretty-printed JSON of the dictionary with every key and value as text.
    static QString dicToJsonString(const QVariantMap& dictionary);
    // The download folder (KXDownloadFolder), ending in "/", created when missing. The argument is not used.
    static QString creatDirectoryWithSuggestName(const QString& suggestName);

    // Settings shared with the service.
    static QString serviceBaseUrl();
    static QString requestSignText();

    // How a parameter value is written into the form and into the signature.
    static QString formText(const QVariant& value);
    // The parameters as a URL-encoded form ("a=1&b=2"), in key order.
    static QByteArray formEncode(const QVariantMap& parameter);
    // A clean file name from a server-suggested one (last path component; no
    // empty, ".", ".." or control characters), else from the URL, else
    // "download". Kept as data: a download is never saved under it.
    static QString safeFileName(const QString& suggested, const QString& url);

    // The main thread's network manager that the transport uses; other plain
    // requests of the core share it. Main thread only.
    static QNetworkAccessManager* sharedNetworkManager();

  private:
    // at: the error's time as getCurrentTimes gives it.
    static void writeHttpServerErrorAt(const QString& at, const QString& message, const QVariantMap& param);

    struct Private;
    std::shared_ptr<Private> d;
};
