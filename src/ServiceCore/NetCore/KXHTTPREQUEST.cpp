/*
 * Sends form-encoded POST and GET requests that expect a JSON map, and downloads web files into
 * the download folder. A POST first gets the common parameters and a signature over all of them;
 * its answer goes to the caller's block and then through shared handling, which records errors,
 * announces a logout or shows an alert. Network work runs on the main thread, whichever thread
 * asks, while large answers are decoded on a pool thread. A download is registered by its address,
 * so the same address cannot be fetched twice at once, and each ending releases it. Error records
 * are written one after another on their own queue.
 */
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include "Platform/Clock/Clock.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/BoundedFetch.h"
#include "Platform/Fetch/ContentDisposition.h"
#include "Platform/Fetch/FileSink.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXAlertPresenter.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "ServiceCore/NetCore/KXDownloadTask.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "ServiceCore/NetCore/KXServiceAnswer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <optional>
#include <utility>
#include <variant>

namespace {

// Limits the silence between two pieces of data, not the whole transfer; answers and downloads
// both use it.
constexpr int kIdleTimeoutMs = 10000;
// Answers up to this size are decoded on the main thread at once; larger ones
// on a pool thread, so that the window goes on while they are read.
constexpr qsizetype kDecodeOnMainMaxBytes = 64 * 1024;
const QString kErrorRecordKey = QStringLiteral("httpServerError");
// Compared with QString::size(), so it counts UTF-16 code units, not bytes.
constexpr qsizetype kNestedErrorInfoMax = 8 * 1024;
const QString kDefaultSignText = QStringLiteral("Vq7rL2x9Kd");
const QString kDefaultBaseUrl = QStringLiteral("https://api.velvo.app/");

// Parameters that never go into the stored error record.
const QSet<QString> kSecretKeys = {QStringLiteral("token"), QStringLiteral("secret"),
                                   QStringLiteral("password"), QStringLiteral("code")};

// Compared with the type in lower case and without its parameters. An image type passes this test
// but still has to decode as a JSON map.
const QSet<QString> kAcceptedContentTypes = {QStringLiteral("text/plain"), QStringLiteral("application/json"),
                                             QStringLiteral("text/json"),  QStringLiteral("text/javascript"),
                                             QStringLiteral("text/html"),  QStringLiteral("image/png"),
                                             QStringLiteral("image/jpeg")};

// The description the platform gives an answer it cannot decode; the start-up
// sender of the error record recognises it by its first words.
const QString kCannotDecodeText = QStringLiteral("未能读取数据，因为它的格式不正确。");

// The one network manager of the main thread, shared by every transport.
QNetworkAccessManager* mainNetworkManager() {
    // The application owns the manager, so the pointer clears itself when the application goes,
    // and a later call makes a new manager instead of using a dead one.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Whoever receives a reply from this manager has to delete it.
        manager->setAutoDeleteReplies(false);
    }
    return manager;
}

// With a context, the caller's blocks are dropped once it is gone; the
// transport's own handling still runs.
void guardBlocks(const QObject* context, DictBlock& success, KXHTTPFailBlock& fail) {
    // Empty blocks stay empty, so the later tests for a missing block still hold.
    if (!context) return;
    if (success) success = Dispatch::bound(context, std::move(success));
    if (fail) fail = Dispatch::bound(context, std::move(fail));
}

// The same facts go into the fields and into userInfo, because the fail block of a download
// receives userInfo alone. A statusCode is present only when an HTTP status was received.
KXHTTPError makeError(int code, const QString& description, const QString& url, int status) {
    KXHTTPError e;
    e.code = code;
    e.localizedDescription = description;
    e.userInfo = {{QStringLiteral("localizedDescription"), description},
                  {QStringLiteral("code"), code},
                  {QStringLiteral("url"), url}};
    if (status > 0) e.userInfo.insert(QStringLiteral("statusCode"), status);
    return e;
}

KXHTTPError tooLargeError(const QString& url, qint64 maxBytes, int status) {
    return makeError(KXHTTPError::TooLarge,
                     QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes), url, status);
}

// A failure of the transfer itself, or of its HTTP status.
std::optional<KXHTTPError> answerError(const BoundedFetch::Answer& answer, qint64 maxBytes, bool cancelled) {
    const QString url = answer.url.toString();
    const int status = answer.status;
    // The size is tested before the network error, so an answer carrying both is reported as too
    // large.
    if (answer.tooLarge) return tooLargeError(url, maxBytes, status);
    if (answer.error != QNetworkReply::NoError) {
        QString text = answer.errorString;
        // Both a cancellation and an idle time-out can end as OperationCanceledError. The flag set
        // by the cancelling side tells them apart: without it the text becomes the time-out one,
        // though the code stays the same.
        if (answer.error == QNetworkReply::OperationCanceledError && !cancelled)
            text = QStringLiteral("The request timed out.");
        return makeError(int(answer.error), text, url, status);
    }
    // Statuses 200 to 399 pass, and so does 0, which means no HTTP status. A 404 becomes "Request
    // failed: HTTP status 404".
    if (status >= 400 || (status > 0 && status < 200))
        return makeError(KXHTTPError::BadStatus, QStringLiteral("Request failed: HTTP status %1").arg(status),
                         url, status);
    return std::nullopt;
}

using AnswerResult = std::variant<QVariantMap, KXHTTPError>;
using AnswerBlock = std::function<void(const AnswerResult&)>;

// The body of a finished request with what its decoding needs to know.
struct ReceivedAnswer {
    QByteArray body;
    QString url;
    int status = 0;
};

// The body of a finished request, or why there is none.
std::variant<ReceivedAnswer, KXHTTPError> receiveAnswer(const BoundedFetch::Answer& answer, qint64 maxBytes,
                                                        bool cancelled) {
    // Transfer and status errors come first, so an HTML page sent with status 500 is reported as
    // status 500 and not as an undecodable answer.
    if (auto error = answerError(answer, maxBytes, cancelled)) return *error;
    ReceivedAnswer received{answer.body, answer.url.toString(), answer.status};
    // "Text/HTML; charset=utf-8" becomes "text/html".
    const QString mime =
        QString::fromLatin1(answer.header("Content-Type")).section(';', 0, 0).trimmed().toLower();
    // A body without a type is refused, whereas an empty body without a type goes on to decoding.
    if ((mime.isEmpty() && !received.body.isEmpty()) ||
        (!mime.isEmpty() && !kAcceptedContentTypes.contains(mime)))
        return makeError(KXHTTPError::UnacceptableContentType,
                         QStringLiteral("Request failed: unacceptable content-type: %1").arg(mime),
                         received.url, received.status);
    return received;
}

// Any thread.
AnswerResult decodeAnswer(const ReceivedAnswer& received) {
    // Valid JSON is not enough: a list or a bare number at the top level is an error as well,
    // because callers get a map.
    const QVariant json = Json::parse(received.body);
    if (json.typeId() != QMetaType::QVariantMap)
        return makeError(KXHTTPError::CannotDecode, kCannotDecodeText, received.url, received.status);
    return json.toMap();
}

// Whatever the server says, the caller has seen it; then the program reacts.
void applyCommonHandling(const QVariantMap& answer, const QVariantMap& parameter) {
    const qint64 errcode = KXServiceAnswer::errcode(answer);
    if (errcode == 0) return;
    const QString message = Json::toText(answer.value(QStringLiteral("message")));
    if (message.contains(QStringLiteral("参数错误"))) KXLogWarn(QStringLiteral("-----%1").arg(message));
    // Code 126 is left out of the error record but still reaches the alert below.
    if (errcode != 126) KXHTTPREQUEST::recordHttpServerError(message, parameter);
    // The logout notification takes the place of the alert, so the user does not get both. The
    // error has already been recorded by now.
    if (errcode == 122) {
        KXHomeNotification::post(KXHomeNotification::loginOutPayload());
        return;
    }
    // Answers with this tag are recorded but shown to nobody.
    if (Json::toText(answer.value(QStringLiteral("tag"))) == QStringLiteral("147")) return;
    KXAlertPresenter::current().showHudAlert(KXAlertPresenter::HudWarning, message);
}

// One download into the download folder: the answer is written chunk by chunk
// where it arrives into a temporary file beside the destination (the program's
// name for the address), which replaces the destination in one step once the
// transfer is complete. Lives on the main thread and deletes itself after its
// one result. Its task may cancel it, or suspend it: nothing is read (the
// server is held back), the idle time-out rests, and the end waits for the
// resumption.
class DownloadJob : public QObject {
  public:
    enum class Status { Saved, TransferFailed, WriteFailed, TooLarge };
    struct Result {
        Status status = Status::Saved;
        QString path;       // the saved file
        QString name;       // the server's name for it, as data only
        KXHTTPError error;  // why nothing was saved
    };
    using Ended = std::function<void(const Result&)>;

    DownloadJob(QString url, qint64 maxBytes, ProgressBlock percent, Ended ended,
                std::shared_ptr<KXDownloadTask> task)
        : m_url(std::move(url)),
          m_maxBytes(maxBytes),
          m_percent(std::move(percent)),
          m_ended(std::move(ended)),
          m_task(std::move(task)) {}

    void start() {
        // The clock also runs while the download is suspended, so the logged time includes the
        // pauses.
        m_clock.start();
        // Goes at the end of the program with its temporary file, should the transfer not end first.
        setParent(QCoreApplication::instance());
        m_path = KXDownloadFolder::fileForUrl(m_url);
        // The sink gets the folder, not the final name; the file takes the name in m_path only
        // when finish() moves it.
        m_file = std::make_shared<FileSink>(KXHTTPREQUEST::creatDirectoryWithSuggestName(QString()));
        BoundedFetch::Request request;
        request.url = QUrl(m_url);
        request.maxBytes = m_maxBytes;
        request.idleTimeoutMs = kIdleTimeoutMs;
        request.sink = m_file;
        // The fetch and the task may call back after the job has deleted itself, so their blocks
        // hold a pointer that clears itself, not a bare this.
        const QPointer<DownloadJob> job(this);
        request.downloadProgress = [job](qint64 received, qint64 total) {
            if (job) job->progress(received, total);
        };
        m_fetch = BoundedFetch::start(std::move(request), [job](const BoundedFetch::Answer& answer) {
            if (job) job->arrived(answer);
        });
        // Attached only after m_fetch is set, because taskChanged() aborts, suspends or resumes
        // that fetch.
        m_task->attach([job] {
            if (job) job->taskChanged();
        });
        // The caller may hold the task before this job starts on the main thread. A cancellation
        // or suspension made in between had no listener, so the state is looked at once by hand.
        taskChanged();
    }

  private:
    // Brings the fetch in line with the task's present state. It can be called repeatedly, and
    // does nothing once the job has ended.
    void taskChanged() {
        if (m_done) return;
        switch (m_task->state()) {
            case KXDownloadTask::State::Canceling:
                // Set before abort(), so the answer that the abort brings is not held back by a
                // suspension and is not described as a time-out.
                m_cancelled = true;
                if (m_arrived) {  // ended while suspended: it ends cancelled now
                    // The transfer had ended, so there is nothing left to abort. An answer marked
                    // as cancelled stands in for the held one, which makes finish() discard the
                    // file even if it had arrived completely.
                    BoundedFetch::Answer cancelled;
                    cancelled.url = m_arrived->url;
                    cancelled.error = QNetworkReply::OperationCanceledError;
                    cancelled.errorString = QStringLiteral("Operation canceled");
                    m_arrived.reset();
                    finish(cancelled);
                    return;
                }
                m_fetch->abort();
                break;
            case KXDownloadTask::State::Suspended:
                // Set before suspending, so an answer that still comes in is held by arrived().
                m_suspended = true;
                m_fetch->suspend();
                break;
            default:
                // Every other state lands here, the ordinary running one included. The exchange
                // lets only a real return from suspension go on, and only once per suspension.
                if (!std::exchange(m_suspended, false)) break;
                m_fetch->resume();
                if (m_arrived) {  // what ended meanwhile ends now
                    // Taken out of the member first, so the same ending cannot be delivered again.
                    const BoundedFetch::Answer answer = *std::exchange(m_arrived, std::nullopt);
                    finish(answer);
                }
        }
    }

    // Each rise of the whole percentage (never an error page's).
    void progress(qint64 received, qint64 total) {
        // Without a known total there is no percentage, so the block is not called.
        if (m_done || total <= 0) return;
        const float fraction = float(received) / float(total);
        // With a total of 1000, 512 bytes give 51 and are reported as 0.512; 515 bytes give 51
        // again and are skipped; 525 bytes give 52 and are reported. The block gets the fraction,
        // not the whole number.
        const int whole = int(fraction * 100);
        if (whole <= m_lastPercent) return;
        m_lastPercent = whole;
        if (m_percent) m_percent(fraction);
    }

    void arrived(const BoundedFetch::Answer& answer) {
        if (m_suspended && !m_cancelled) {
            m_arrived = answer;  // a resumption ends it
            return;
        }
        finish(answer);
    }

    // The single exit of the job: settles the task, works out the result, removes the partial file
    // unless it was saved, calls the ended block and schedules deletion.
    void finish(const BoundedFetch::Answer& answer) {
        if (m_done) return;
        // Set before complete(), so a state change signalled from there finds the job done and
        // does not act on it.
        m_done = true;
        m_task->complete();
        logTiming(answer);
        Result result;
        // Shared by the two ways the disk can fail: while chunks are written, and when the
        // finished file is moved into place.
        const auto writeFailed = [&] {
            result.status = Status::WriteFailed;
            result.error = makeError(int(QNetworkReply::UnknownContentError),
                                     QStringLiteral("Cannot write %1: %2").arg(m_path, m_file->error()),
                                     m_url, answer.status);
            // A full disk is marked by adding the folder under its own key, so the fail block can
            // tell it from other write errors.
            if (m_file->noRoom())
                result.error.userInfo.insert(KXHTTPREQUEST::kNoRoomIn, QFileInfo(m_path).absolutePath());
        };
        // The order decides which cause is named. A write failure comes first, so it is reported
        // even if the answer also carries a transfer error. The move comes last and is tried only
        // when nothing else failed, so a failed download leaves an earlier file at the destination
        // as it was.
        if (answer.sinkFailed) {
            writeFailed();
        } else if (answer.tooLarge) {
            result.status = Status::TooLarge;
            result.error = tooLargeError(m_url, m_maxBytes, answer.status);
        } else if (auto error = answerError(answer, m_maxBytes, m_cancelled)) {
            result.status = Status::TransferFailed;
            result.error = *error;
        } else if (!m_file->moveTo(m_path)) {
            writeFailed();
        } else {
            result.path = m_path;
            result.name = KXHTTPREQUEST::safeFileName(
                ContentDisposition::fileName(answer.header(QByteArrayLiteral("Content-Disposition"))), m_url);
        }
        if (result.status != Status::Saved) m_file->discard();  // removes the partial file
        if (m_ended) m_ended(result);
        // Not a plain delete, because this runs inside callbacks of the job's own fetch and task.
        deleteLater();
    }

    void logTiming(const BoundedFetch::Answer& answer) const {
        // An unknown length must not show as a negative size. The unit is a million bytes: 2500000
        // prints as 2.500M.
        const qint64 expected = std::max<qint64>(0, answer.announcedLength());
        const QString sizeText =
            QStringLiteral("下载操作，文件大小:%1M").arg(double(expected) / 1000000.0, 0, 'f', 3);
        KXLogDebug(QStringLiteral("*******************%1>>此次耗时Time: %2")
                       .arg(sizeText)
                       .arg(double(m_clock.nsecsElapsed()) / 1e9, 0, 'f', 4));
    }

    QString m_url;
    qint64 m_maxBytes;
    ProgressBlock m_percent;
    Ended m_ended;
    QElapsedTimer m_clock;
    std::shared_ptr<BoundedFetch> m_fetch;
    std::shared_ptr<FileSink> m_file;
    QString m_path;
    std::optional<BoundedFetch::Answer> m_arrived;  // the end, held while suspended
    // Starts below zero so that 0 percent is reported too.
    int m_lastPercent = -1;
    bool m_done = false;
    std::shared_ptr<KXDownloadTask> m_task;
    // Remembers that the fetch was suspended, so that a resumption can be told from other state
    // changes.
    bool m_suspended = false;
    bool m_cancelled = false;
};

}  // namespace

// Held by a shared pointer that each running request also keeps, so requests in flight can finish
// after the KXHTTPREQUEST that sent them is gone.
struct KXHTTPREQUEST::Private {
    // Main thread only.
    QList<std::shared_ptr<BoundedFetch>> running;
    // Fetches aborted by cancelRequest(). The pointers serve as marks for lookup, and each mark is
    // taken out when its answer arrives.
    QSet<const BoundedFetch*> cancelled;

    // Sends request, reads its answer bounded in size, and hands it to done
    // exactly once on the main thread; a large answer is decoded on a pool
    // thread meanwhile. Main thread.
    static void fetchAnswer(const std::shared_ptr<Private>& state, BoundedFetch::Request request,
                            AnswerBlock done) {
        // Both limits are set here, so values a caller put into the request are overwritten.
        request.maxBytes = kAnswerMaxBytes;
        request.idleTimeoutMs = kIdleTimeoutMs;
        // The callback needs the fetch that start() has yet to return, so it captures a holder
        // that is filled afterwards.
        auto fetch = std::make_shared<std::shared_ptr<BoundedFetch>>();
        *fetch = BoundedFetch::start(
            std::move(request), [state, fetch, done = std::move(done)](const BoundedFetch::Answer& answer) {
                // Empties the holder, so that the callback no longer keeps the fetch through it,
                // while self keeps the fetch alive for the two lookups below.
                const std::shared_ptr<BoundedFetch> self = std::exchange(*fetch, nullptr);
                state->running.removeAll(self);
                // Removing the mark also tells whether it was there. A mark left behind could
                // match a later fetch allocated at the same address.
                const bool cancelled = state->cancelled.remove(self.get());
                auto received = receiveAnswer(answer, kAnswerMaxBytes, cancelled);
                if (auto* error = std::get_if<KXHTTPError>(&received)) return done(*error);
                ReceivedAnswer& body = std::get<ReceivedAnswer>(received);
                if (body.body.size() <= kDecodeOnMainMaxBytes) return done(decodeAnswer(body));
                // The body is moved to the pool thread and nothing else of the request goes with
                // it but done, which is called back on the main thread.
                Dispatch::async(Dispatch::Priority::Default, [body = std::move(body), done] {
                    AnswerResult decoded = decodeAnswer(body);
                    Dispatch::onMain([done, decoded = std::move(decoded)] { done(decoded); });
                });
            });
        if (*fetch) state->running.append(*fetch);
    }
};

KXHTTPREQUEST::KXHTTPREQUEST(QObject* parent) : QObject(parent), d(std::make_shared<Private>()) {}

KXHTTPREQUEST::~KXHTTPREQUEST() = default;

QNetworkAccessManager* KXHTTPREQUEST::sharedNetworkManager() {
    return mainNetworkManager();
}

QString KXHTTPREQUEST::serviceBaseUrl() {
    return AppConfig::string(QStringLiteral("service_base_url"), kDefaultBaseUrl);
}

QString KXHTTPREQUEST::requestSignText() {
    return AppConfig::string(QStringLiteral("request_sign_text"), kDefaultSignText);
}

// Turns a value into the text used for the form body, for the signature and for the error record.
// Signature and body have to agree on it: were true sent as "1" but signed as "true", the two
// would no longer match.
QString KXHTTPREQUEST::formText(const QVariant& value) {
    if (Json::isNull(value)) return {};
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString();
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::QVariantMap:
        // Containers travel as one field holding their JSON text.
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return QString::fromUtf8(Json::write(value));
        default:
            return Json::toText(value);
    }
}

// The map {"a": true, "b": "x y"} becomes a=1&b=x%20y. The signature is made over the text before
// percent-encoding, here a=1&b=x y. An empty map gives an empty body.
QByteArray KXHTTPREQUEST::formEncode(const QVariantMap& parameter) {
    QByteArray body;
    for (auto it = parameter.cbegin(); it != parameter.cend(); ++it) {
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(formText(it.value()));
    }
    return body;
}

// Completes the map in place: drops absent values, sets the common fields over any the caller gave
// under the same names, and signs the result. May run on any thread, as PostJsonWithURLString()
// calls it before changing to the main thread.
void KXHTTPREQUEST::addCommonParameters(QVariantMap& parameter) {
    static QMutex macMutex;
    UserDefaults& defaults = UserDefaults::standard();
    // A setting that is missing also removes the caller's value of that name, so an empty field is
    // neither sent nor signed.
    auto put = [&](const QString& key, const QVariant& value) {
        if (Json::isNull(value))
            parameter.remove(key);
        else
            parameter.insert(key, value);
    };
    // Values the caller passed as absent are left out of the request.
    for (auto it = parameter.begin(); it != parameter.end();) {
        if (Json::isNull(it.value()))
            it = parameter.erase(it);
        else
            ++it;
    }
    // A map that was completed before still carries its old signature, which must not become part
    // of the text signed next.
    parameter.remove(QStringLiteral("secret"));

    put(QStringLiteral("UIID"), defaults.value(KXDefaultsKey::UIID));
    parameter.insert(QStringLiteral("token"), Keychain::shared().string(KXKeychainItem::token));
    put(QStringLiteral("system"), defaults.value(KXDefaultsKey::macType));
    parameter.insert(QStringLiteral("platform"), QStringLiteral("qz_mac"));
    QString mac;
    {
        // Finding no address and storing a new one has to be one step. Otherwise two first
        // requests at the same time could each make their own and send different values.
        QMutexLocker lock(&macMutex);
        mac = defaults.string(KXDefaultsKey::macAddress);
        if (mac.isEmpty()) mac = getFadeMacAddress();
    }
    parameter.insert(QStringLiteral("mac"), mac);
    put(QStringLiteral("source_type"), defaults.value(KXDefaultsKey::typeFrom));
    put(QStringLiteral("version"), defaults.value(KXDefaultsKey::appVersion));
    put(QStringLiteral("data_version"), defaults.value(KXDefaultsKey::dataVersion));
    put(QStringLiteral("SystemVersion"), defaults.value(KXDefaultsKey::SystemVersion));
    // Has to stay last, since the signature covers every other parameter. Anything added or
    // changed afterwards would not be covered.
    parameter.insert(QStringLiteral("secret"), dictionaryToMD5HexSting(parameter));
}

// The result is already signed, so a further parameter calls for another addCommonParameters().
QVariantMap KXHTTPREQUEST::getPostParamWithTag(const QString& tag) {
    QVariantMap parameter{{QStringLiteral("tag"), tag}};
    addCommonParameters(parameter);
    return parameter;
}

// The caller's map is completed before this returns, and a copy of it is sent, so later changes to
// the map do not reach the request.
void KXHTTPREQUEST::PostJsonWithURLString(const QString& urlString, QVariantMap& parameter, DictBlock success,
                                          KXHTTPFailBlock fail, const QObject* context) {
    guardBlocks(context, success, fail);
    addCommonParameters(parameter);
    const QVariantMap sent = parameter;
    std::shared_ptr<Private> state = d;
    Dispatch::runOnMain([state, urlString, sent, success = std::move(success), fail = std::move(fail)] {
        BoundedFetch::Request request;
        request.url = QUrl(urlString);
        request.method = "POST";
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"},
                           {"Accept-Encoding", "identity"}};
        request.body = KXHTTPREQUEST::formEncode(sent);
        Private::fetchAnswer(state, std::move(request), [sent, success, fail](const AnswerResult& result) {
            if (auto* error = std::get_if<KXHTTPError>(&result)) {
                // Recorded before the fail block and whether or not there is one; a cancelled
                // request is recorded too.
                recordHttpServerError(error->localizedDescription, sent);
                if (fail) fail(*error);
                return;
            }
            const QVariantMap& answer = std::get<QVariantMap>(result);
            // The caller's block comes first, so it has dealt with the answer before a logout or
            // an alert follows.
            if (success) success(answer);
            applyCommonHandling(answer, sent);
        });
    });
}

// Unlike the POST, this adds no common parameters and no signature, and it neither records errors
// nor reacts to the service's error codes.
void KXHTTPREQUEST::getJosonWithURLString(const QString& urlString, const QVariantMap& parameter,
                                          DictBlock success, KXHTTPFailBlock fail, const QObject* context) {
    guardBlocks(context, success, fail);
    std::shared_ptr<Private> state = d;
    Dispatch::runOnMain([state, urlString, parameter, success = std::move(success), fail = std::move(fail)] {
        QUrl url(urlString);
        // Parameters replace a query already in the address; without parameters that query stays.
        if (!parameter.isEmpty()) url.setQuery(QString::fromLatin1(KXHTTPREQUEST::formEncode(parameter)));
        BoundedFetch::Request request;
        request.url = url;
        request.headers = {{"Accept-Encoding", "identity"}};
        Private::fetchAnswer(state, std::move(request), [success, fail](const AnswerResult& result) {
            if (auto* error = std::get_if<KXHTTPError>(&result)) {
                if (fail) fail(*error);
            } else if (success) {
                success(std::get<QVariantMap>(result));
            }
        });
    });
}

// Ends the requests of this object that are running when the block gets its turn on the main
// thread. Downloads are not in this list and are cancelled through their task.
void KXHTTPREQUEST::cancelRequest() {
    std::shared_ptr<Private> state = d;
    Dispatch::runOnMain([state] {
        // A copy, because an answer brought on by abort() removes its fetch from the original
        // list.
        const auto running = state->running;
        for (const std::shared_ptr<BoundedFetch>& fetch : running) {
            // Marked before the abort, so that the answer finds the mark and is not reported as a
            // time-out.
            state->cancelled.insert(fetch.get());
            fetch->abort();
        }
    });
}

// True means that the download was accepted, not that it succeeded; the blocks tell how it ended.
bool KXHTTPREQUEST::downloadWithUrl(const QString& url, ProgressBlock percent, DictBlock sucess,
                                    DictBlock fail, const QObject* context, qint64 maxBytes) {
    return bool(
        downloadTaskWithUrl(url, std::move(percent), std::move(sucess), std::move(fail), context, maxBytes));
}

// Returns null, without calling any block, when the address is already being downloaded. Otherwise
// the address stays registered until the ended block below runs, so each path from here has to
// reach that block once.
std::shared_ptr<KXDownloadTask> KXHTTPREQUEST::downloadTaskWithUrl(const QString& url, ProgressBlock percent,
                                                                   DictBlock sucess, DictBlock fail,
                                                                   const QObject* context, qint64 maxBytes) {
    // Registering is the test: of two callers racing for one URL exactly one wins.
    if (!KXGlobalDataBase::sharedKXGlobalDataBase().registerDownLoadTask(url)) return nullptr;
    auto task = std::make_shared<KXDownloadTask>();
    if (context) {
        if (percent) percent = Dispatch::bound(context, std::move(percent));
        if (sucess) sucess = Dispatch::bound(context, std::move(sucess));
        if (fail) fail = Dispatch::bound(context, std::move(fail));
    }
    Dispatch::runOnMain([url, maxBytes, task, percent = std::move(percent), sucess = std::move(sucess),
                         fail = std::move(fail)]() mutable {
        auto ended = [url, sucess = std::move(sucess),
                      fail = std::move(fail)](const DownloadJob::Result& result) {
            KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
            if (result.status != DownloadJob::Status::Saved) {
                global.setCurrentModule(QStringLiteral("数据迁移错误"));
                global.setError_tag(QStringLiteral("安装包下载"));
                // Released before the fail block is called, so the block can start the same
                // address again at once. The success path keeps the same order.
                global.removeDownLoadTask(url);
                if (fail) fail(result.error.userInfo);
                return;
            }
            global.removeDownLoadTask(url);
            if (sucess)
                sucess({{QStringLiteral("path"), result.path}, {QStringLiteral("name"), result.name}});
        };
        // A file:// (or any other) address from the service would copy a local file
        // into the cache and on to the desktop: only the web is downloaded from.
        const QString scheme = QUrl(url).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            DownloadJob::Result refused;
            refused.status = DownloadJob::Status::TransferFailed;
            refused.error = makeError(int(QNetworkReply::ProtocolUnknownError),
                                      QStringLiteral("Only http and https addresses are downloaded"), url, 0);
            // No job exists to do this, so the task is completed and the ended block called here,
            // in the order finish() uses; without that the address would stay registered.
            task->complete();
            ended(refused);
            return;
        }
        (new DownloadJob(url, maxBytes, std::move(percent), std::move(ended), task))->start();
    });
    return task;
}

// Joins the parameters as key=value pairs, hashes them, appends the sign text to the hex digest
// and hashes again. {"b": 2, "a": true} is joined as a=1&b=2, whatever order the keys were
// inserted in.
QString KXHTTPREQUEST::dictionaryToMD5HexSting(const QVariantMap& dictionary) {
    // QVariantMap iterates its keys by UTF-16 code unit, case-sensitive: the order the service signs in.
    QString joined;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (!joined.isEmpty() || it != dictionary.cbegin()) joined += '&';
        joined += it.key() + '=' + formText(it.value());
    }
    return md5HexDigest(md5HexDigest(joined) + requestSignText());
}

// Empty text gives an empty string, not the MD5 of nothing.
QString KXHTTPREQUEST::md5HexDigest(const QString& text) {
    if (text.isEmpty()) return {};
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString KXHTTPREQUEST::getCurrentTimes() {
    return Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Builds 32 hex digits from the time and a random number. The value is stored at once, so later
// requests read it back instead of making another; addCommonParameters() holds its lock around
// this call.
QString KXHTTPREQUEST::getFadeMacAddress() {
    const QString mac = md5HexDigest(getCurrentTimes() + QString::number(Random::current().bounded(9999)));
    UserDefaults::standard().setValue(KXDefaultsKey::macAddress, mac);
    UserDefaults::standard().synchronize();
    return mac;
}

namespace {

// Never destroyed: a record asked for at exit is still written.
Dispatch::SerialQueue& errorRecordQueue() {
    static auto* queue = new Dispatch::SerialQueue(QStringLiteral("httpServerError"));
    return *queue;
}

}  // namespace

// Returns without waiting for the disk. The queue is serial, so records are written in the order
// they were asked for.
void KXHTTPREQUEST::recordHttpServerError(const QString& message, const QVariantMap& param) {
    // The time of the error, not of the write.
    errorRecordQueue().async(
        [at = getCurrentTimes(), message, param] { writeHttpServerErrorAt(at, message, param); });
}

// The empty block gets its turn only after the records queued before it, so returning from sync()
// means that those have been processed.
void KXHTTPREQUEST::httpServerErrorsRecorded() {
    errorRecordQueue().sync([] {});
}

// Writes on the calling thread, past the queue.
void KXHTTPREQUEST::writeHttpServerError(const QString& message, const QVariantMap& param) {
    writeHttpServerErrorAt(getCurrentTimes(), message, param);
}

void KXHTTPREQUEST::writeHttpServerErrorAt(const QString& at, const QString& message,
                                           const QVariantMap& param) {
    // Queued and direct writes can meet here. Reading the record, extending it and writing it back
    // has to happen under one lock, or one of two errors would be lost.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    KXFileManager& files = KXFileManager::sharedKXFileManager();
    const std::optional<QVariantMap> stored = files.returnDecryptDataByPathKey(kErrorRecordKey);
    if (!stored) {
        files.writeEncryptDataWithDictionary({{QStringLiteral("errorinfo"), QString()}}, kErrorRecordKey);
        return;
    }
    QVariantMap clean = param;
    for (const QString& key : kSecretKeys) clean.remove(key);
    // Starts from the stored map, so keys other than the two set here are kept.
    QVariantMap record = *stored;
    record.insert(QStringLiteral("param"), clean);
    // Each record nests the one before it as escaped JSON, which doubles its
    // escapes: unbounded, a run of errors (a QR code polled 300 times) grows the
    // record exponentially. The nested part keeps only its newest characters'
    // worth, so the record stays small and still starts with the latest errors.
    const QString previous = record.value(QStringLiteral("errorinfo")).toString();
    // The newest error stands at the front, so cutting at the end drops the oldest text.
    if (previous.size() > kNestedErrorInfoMax)
        record.insert(QStringLiteral("errorinfo"), previous.left(kNestedErrorInfoMax));
    QString info = QStringLiteral("%1:%2\n").arg(at, message);
    // Has to be made while the record still holds the previous errorinfo. If that was "A" and
    // error B comes at time T, the new text is "T:B", a line break, and the JSON in which
    // errorinfo is still "A".
    const QString json = dicToJsonString(record);
    if (!json.isNull()) info += json;
    record.insert(QStringLiteral("errorinfo"), info);
    files.writeEncryptDataWithDictionary(record, kErrorRecordKey);
}

// Every value becomes text first: true turns into "1", and a nested map into a string holding its
// JSON, with the quotes escaped.
QString KXHTTPREQUEST::dicToJsonString(const QVariantMap& dictionary) {
    QVariantMap texts;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        texts.insert(it.key(), formText(it.value()));
    const QByteArray json = Json::write(texts, true);
    // A null string tells the caller that there is no JSON, so that it appends nothing.
    if (json.isEmpty()) return {};
    return QString::fromUtf8(json);
}

// The suggested name has no effect; the result is always the download folder with a slash at its
// end.
QString KXHTTPREQUEST::creatDirectoryWithSuggestName(const QString& suggestName) {
    Q_UNUSED(suggestName);
    return KXDownloadFolder::path() + "/";
}

// Reduces a name given by the server to a plain file name without any folder part. Tries the
// suggestion first, then the last part of the address, then a fixed word, so the result is never
// empty.
QString KXHTTPREQUEST::safeFileName(const QString& suggested, const QString& url) {
    auto clean = [](const QString& text) -> QString {
        // Both kinds of slash count, on every platform: "a/b\c.pkg" gives "c.pkg". Without a slash
        // the index is -1 and the whole text is kept; "dir/" leaves nothing and counts as no name.
        const qsizetype cut = std::max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
        const QString name = text.mid(cut + 1);
        if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return {};
        // One control character rejects the whole name instead of being cut out of it.
        for (const QChar c : name)
            if (c.category() == QChar::Other_Control) return {};
        return name;
    };
    QString name = clean(suggested);
    // QUrl::fileName() leaves out the query, so a path ending in /x/app.dmg?v=2 gives app.dmg.
    if (name.isEmpty()) name = clean(QUrl(url).fileName());
    return name.isEmpty() ? QStringLiteral("download") : name;
}
