/*
 * Plays an object storage in memory, with one StorageState for each StandinServer, found by the
 * server's address. install creates the state and hands it to the server's request handler; handle
 * then splits the path, records the request, checks token and signature, and serves the object or
 * upload. The remaining functions let a test reach the same state to script failures, delays and
 * credentials or to read back what arrived. The lock on the map of states is released before a
 * state's own mutex is taken, so the two are not held together. For the service side, tokenAnswer
 * seals the current credentials and paths into the answer the program asks for.
 */
#include "standin/StandinObjectStorage.h"

#include "standin/StandinDemoAccount.h"
#include "standin/StandinSignIn.h"

#include "Platform/Config/AppConfig.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace StandinObjectStorage {
namespace {

// A multipart upload that has begun but is not complete. The parts are sorted by their number, so
// they join in the right order however they arrive, and a part sent again replaces the earlier
// one.
struct Upload {
    QString bucket;
    QString key;
    QString contentType;
    QMap<int, QByteArray> parts;
};

// What one server stores and how it is scripted to behave. The mutex guards all the other fields.
// The state is shared by pointer, so a handler still holding it keeps it alive after the map has
// moved on to a new one.
struct StorageState {
    QMutex mutex;
    Credentials creds{QStringLiteral("STS.standinKeyId7f3a"), QStringLiteral("standin-key-secret-5c1e90"),
                      QStringLiteral("standin-security-token-a8d2")};
    QHash<QString, StoredObject> objects;  // "bucket/key"
    QHash<QString, Upload> uploads;
    // Goes up and is not reset by forgetUploads, so a forgotten id is not given out again.
    int uploadCount = 0;
    QList<Request> requests;
    int failTimes = 0;
    int failStatus = 0;
    QString failCode;
    int delayMs = 0;
    std::optional<StandinStream> nextPutAnswer;
    QString folder;  // where the objects are kept as files too ("<bucket>/<key>"), when set
};

// Stores (or, without data, removes) an object; the state's lock is held.
void keep(StorageState& state, const QString& path, const std::optional<StoredObject>& object) {
    if (object)
        state.objects.insert(path, *object);
    else
        state.objects.remove(path);
    // A ".." segment could lead out of the folder, so such an object stays in memory only. The
    // test is by whole segment, and a name like "a..b" still gets its file.
    if (state.folder.isEmpty() || path.split(u'/').contains(QStringLiteral(".."))) return;
    const QString file = QDir(state.folder).filePath(path);
    if (!object) {
        QFile::remove(file);
        return;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile puts the file in place at commit, so a reader of the folder does not meet a
    // half-written object. It does not create directories, hence the mkpath before it.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(object->data);
        out.commit();
    }
}

QMutex g_statesMutex;
QHash<const StandinServer*, std::shared_ptr<StorageState>> g_states;

// Creates the state on first use, so the functions below also work before install. The pointer is
// returned by value, because the reference into the hash is good only while the lock is held.
std::shared_ptr<StorageState> storageStateOf(const StandinServer& server) {
    QMutexLocker lock(&g_statesMutex);
    std::shared_ptr<StorageState>& s = g_states[&server];
    if (!s) s = std::make_shared<StorageState>();
    return s;
}

StandinHttpResponse xmlError(int status, const QString& code, const QString& message) {
    StandinHttpResponse r;
    r.status = status;
    r.body = QStringLiteral(
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>%1</Code><Message>%2</Message>"
                 "</Error>")
                 .arg(code, message)
                 .toUtf8();
    return r;
}

// Makes exactly 16 bytes, the size of an AES-128 key and of its IV. Longer text is cut and shorter
// text filled with zero bytes: a 10-character ASCII secret with a 6-character suffix fits exactly,
// while a 12-character secret would lose the last two characters of the suffix.
QByteArray textBytes(const QString& text) {
    QByteArray bytes = text.toUtf8().left(16);
    bytes.append(QByteArray(16 - bytes.size(), '\0'));
    return bytes;
}

// The signature a request must carry, computed from what arrived.
QByteArray expectedSignature(const StandinHttpRequest& req, const QString& bucket, const QString& key,
                             const QString& subresource, const QString& secret) {
    // Header names are looked up in lower case. The order in which headers are iterated becomes
    // their order in the signed text, so the client must sign them in that same order.
    QByteArray canonicalHeaders;
    for (auto it = req.headers.cbegin(); it != req.headers.cend(); ++it)
        if (it.key().startsWith("x-oss-")) canonicalHeaders += it.key() + ':' + it.value().trimmed() + '\n';
    QByteArray resource = ('/' + bucket + '/' + key).toUtf8();
    // For the start of a multipart upload of a.ttf the resource reads
    // "/velvo-user-files/a.ttf?uploads".
    if (!subresource.isEmpty()) resource += '?' + subresource.toUtf8();
    const QByteArray toSign = req.method.toLatin1() + '\n' + req.headers.value("content-md5") + '\n' +
                              req.headers.value("content-type") + '\n' + req.headers.value("date") + '\n' +
                              canonicalHeaders + resource;
    return QMessageAuthenticationCode::hash(toSign, secret.toUtf8(), QCryptographicHash::Sha1).toBase64();
}

StandinHttpResponse handle(const std::shared_ptr<StorageState>& state, const StandinHttpRequest& req) {
    // The first slash ends the bucket, so "b/x/y.ttf" is bucket "b" with key "x/y.ttf". A path
    // without a slash is a bucket with an empty key.
    const qsizetype slash = req.path.indexOf('/');
    const QString bucket = slash < 0 ? req.path : req.path.left(slash);
    const QString key = slash < 0 ? QString() : req.path.mid(slash + 1);
    QStringList sub;
    // These query parameters are part of the signed resource, in this alphabetical order; others
    // are left out of the signature and of the record. A parameter without a value stands as its
    // bare name.
    for (const QString& name :
         {QStringLiteral("partNumber"), QStringLiteral("uploadId"), QStringLiteral("uploads")}) {
        if (!req.query.contains(name)) continue;
        const QString value = req.query.value(name);
        sub.append(value.isEmpty() ? name : name + '=' + value);
    }
    const QString subresource = sub.join('&');

    // Held until the answer is ready, apart from the wait of a delayed PUT, so requests to one
    // server are handled one after another.
    QMutexLocker lock(&state->mutex);
    Request seen;
    seen.method = req.method;
    seen.bucket = bucket;
    seen.key = key;
    seen.query = subresource;
    const QByteArray auth = req.headers.value("authorization");
    const QByteArray expected = "OSS " + state->creds.keyId.toUtf8() + ':' +
                                expectedSignature(req, bucket, key, subresource, state->creds.keySecret);
    seen.signatureValid = !auth.isEmpty() && auth == expected;
    seen.tokenValid = req.headers.value("x-oss-security-token") == state->creds.token.toUtf8();
    // Recorded before the checks, so a test also sees the refused requests and why they were
    // refused.
    state->requests.append(seen);

    if (!seen.tokenValid)
        return xmlError(403, QStringLiteral("InvalidSecurityToken"), QStringLiteral("bad token"));
    if (!seen.signatureValid)
        return xmlError(403, QStringLiteral("SignatureDoesNotMatch"), QStringLiteral("bad signature"));
    // Comes after the token and signature checks, so a badly signed request does not use up a
    // scripted failure.
    if (state->failTimes > 0) {
        --state->failTimes;
        return xmlError(state->failStatus, state->failCode, QStringLiteral("scripted failure"));
    }
    if (bucket != kBucket) return xmlError(404, QStringLiteral("NoSuchBucket"), bucket);

    const QString path = bucket + '/' + key;
    const QString contentType = QString::fromUtf8(req.headers.value("content-type"));
    if (req.method == QLatin1String("PUT")) {
        const int delay = state->delayMs;
        if (delay > 0) {
            // The wait runs without the lock, so other requests and the test's own calls go on
            // meanwhile. Uploads are looked up after the lock is taken again, because
            // forgetUploads may have run during the wait.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            lock.relock();
        }
        StandinHttpResponse ok;
        ok.headers.insert("ETag",
                          '"' + QCryptographicHash::hash(req.body, QCryptographicHash::Md5).toHex() + '"');
        if (req.query.contains(QStringLiteral("uploadId"))) {
            auto it = state->uploads.find(req.query.value(QStringLiteral("uploadId")));
            if (it == state->uploads.end()) return xmlError(404, QStringLiteral("NoSuchUpload"), key);
            // A part goes to its upload and becomes visible as an object only on completion. It
            // also leaves a scripted nextPutAnswer for the next plain PUT.
            it->parts.insert(req.query.value(QStringLiteral("partNumber")).toInt(), req.body);
            return ok;
        }
        keep(*state, path, StoredObject{req.body, contentType});
        // Takes the scripted stream and clears it, so it serves one PUT. The object is already
        // kept by then, whatever becomes of the answer.
        ok.stream = std::exchange(state->nextPutAnswer, std::nullopt);
        return ok;
    }
    if (req.method == QLatin1String("POST") && req.query.contains(QStringLiteral("uploads"))) {
        const QString id = QStringLiteral("standin-upload-%1").arg(++state->uploadCount);
        // The content type is taken from this first request, as the finished object gets its type
        // from the upload.
        state->uploads.insert(id, {bucket, key, contentType, {}});
        StandinHttpResponse r;
        r.body = QStringLiteral(
                     "<InitiateMultipartUploadResult><Bucket>%1</Bucket><Key>%2</Key><UploadId>%3</UploadId>"
                     "</InitiateMultipartUploadResult>")
                     .arg(bucket, key.toHtmlEscaped(), id)
                     .toUtf8();
        return r;
    }
    if (req.method == QLatin1String("POST") && req.query.contains(QStringLiteral("uploadId"))) {
        auto it = state->uploads.find(req.query.value(QStringLiteral("uploadId")));
        if (it == state->uploads.end()) return xmlError(404, QStringLiteral("NoSuchUpload"), key);
        QByteArray whole;
        for (const QByteArray& part : std::as_const(it->parts)) whole += part;
        keep(*state, path, StoredObject{whole, it->contentType});
        // Erased after keep, which still reads the content type through the iterator. Completing
        // the same upload a second time answers NoSuchUpload.
        state->uploads.erase(it);
        StandinHttpResponse r;
        r.body = "<CompleteMultipartUploadResult/>";
        return r;
    }
    if (req.method == QLatin1String("GET")) {
        auto it = state->objects.find(path);
        if (it == state->objects.end()) return xmlError(404, QStringLiteral("NoSuchKey"), key);
        StandinHttpResponse r;
        r.body = it->data;
        r.contentType =
            it->contentType.isEmpty() ? QByteArray("application/octet-stream") : it->contentType.toUtf8();
        return r;
    }
    if (req.method == QLatin1String("DELETE")) {
        // Removing a key that does not exist also answers 204.
        keep(*state, path, std::nullopt);
        StandinHttpResponse r;
        r.status = 204;
        return r;
    }
    return xmlError(405, QStringLiteral("MethodNotAllowed"), req.method);
}

}  // namespace

// Gives the server a fresh state with the default credentials, replacing any state set up for it
// before. It therefore has to run before setCredentials, keepIn or the scripting calls, whose
// effect would be lost.
void install(StandinServer& server) {
    std::shared_ptr<StorageState> state = std::make_shared<StorageState>();
    {
        QMutexLocker lock(&g_statesMutex);
        g_states[&server] = state;  // a new server at an old address starts empty
    }
    server.setStorageHandler([state](const StandinHttpRequest& req) { return handle(state, req); });
    StandinServer* s = &server;
    // The program asks at start, signed in or not; a token of no account is refused.
    server.setDefaultAnswer(QStringLiteral("ossPassword"), [s](const StandinRequest& request) {
        if (StandinSignIn::accountsOnly(*s) && StandinDemoAccount::hasForeignToken(request))
            return StandinDemoAccount::refusal(request);
        // Built anew for each request, so credentials changed after install are handed out.
        return tokenAnswer(*s);
    });
}

Credentials credentials(const StandinServer& server) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    return state->creds;
}

void setCredentials(StandinServer& server, const Credentials& creds) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    state->creds = creds;
}

QVariantMap settings(const StandinServer& server) {
    // credentials takes the state's lock itself, and QMutex is not recursive, so settings must not
    // be called with that lock held.
    const Credentials creds = credentials(server);
    return {{QStringLiteral("endPoint"), server.storageEndpoint()},
            {QStringLiteral("bucket"), kBucket},
            {QStringLiteral("ossPath"), kOssPath},
            {QStringLiteral("aiFontPath"), kAiFontPath},
            {QStringLiteral("keyId"), creds.keyId},
            {QStringLiteral("keySecret"), creds.keySecret},
            {QStringLiteral("SecurityToken"), creds.token}};
}

QString sealSettings(const QVariantMap& settings, const QString& secret) {
    // The reader has to derive the same key and IV, so both sides need the same two suffixes. When
    // the encryption fails the result is an empty string.
    const QString keySuffix =
        AppConfig::string(QStringLiteral("aes_secret_key_suffix"), QStringLiteral("q7Lw2D"));
    const QString ivSuffix =
        AppConfig::string(QStringLiteral("aes_secret_iv_suffix"), QStringLiteral("8mZr4K"));
    // AES128DecryptWith encrypts with the raw key and IV bytes.
    const std::optional<QByteArray> sealed = KXAESCrypt::AES128DecryptWith(
        Json::write(settings), textBytes(secret + keySuffix), textBytes(secret + ivSuffix));
    return sealed ? QString::fromLatin1(sealed->toBase64()) : QString();
}

// The secret travels in the clear beside the sealed settings, because the receiver derives the key
// and IV from it.
QVariantMap tokenAnswer(const StandinServer& server) {
    return StandinServer::envelope(
        QVariantMap{{QStringLiteral("secret_key"), kSecretKey},
                    {QStringLiteral("oss_info"), sealSettings(settings(server), kSecretKey)}},
        0, QStringLiteral("ok"));
}

std::optional<StoredObject> object(const StandinServer& server, const QString& key, const QString& bucket) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    auto it = state->objects.constFind(bucket + '/' + key);
    if (it == state->objects.cend()) return std::nullopt;
    return *it;
}

// Cuts the bucket off, so "velvo-user-files/a/b.ttf" is listed as "a/b.ttf". The hash has no fixed
// order; sorting gives tests a stable list.
QStringList keys(const StandinServer& server) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    QStringList out;
    for (auto it = state->objects.cbegin(); it != state->objects.cend(); ++it)
        out.append(it.key().mid(it.key().indexOf('/') + 1));
    out.sort();
    return out;
}

// Puts the object straight into the map, with no signature check and no entry in requests.
void putObject(StandinServer& server, const QString& key, const QByteArray& data) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    state->objects.insert(kBucket + '/' + key, {data, QStringLiteral("application/octet-stream")});
}

QList<Request> requests(const StandinServer& server) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    return state->requests;
}

void failNext(StandinServer& server, int status, const QString& code, int times) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    // Replaces a count still running instead of adding to it; 0 ends the scripted failures.
    state->failTimes = times;
    state->failStatus = status;
    state->failCode = code;
}

void keepIn(StandinServer& server, const QString& folder) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    state->folder = folder;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            state->objects.insert(QDir(folder).relativeFilePath(file), {in.readAll(), QString()});
    }
}

void setDelayMs(StandinServer& server, int ms) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    // A PUT already waiting keeps the delay it started with; 0 or less means no wait.
    state->delayMs = ms;
}

void answerNextPut(StandinServer& server, const StandinStream& stream) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    state->nextPutAnswer = stream;
}

void forgetUploads(StandinServer& server) {
    auto state = storageStateOf(server);
    QMutexLocker lock(&state->mutex);
    state->uploads.clear();
}

}  // namespace StandinObjectStorage
