#pragma once
// The object storage of the stand-in, under "/oss/<bucket>/<key>": it checks
// each request's signature (HMAC-SHA1 of the verb, Content-MD5, Content-Type,
// Date, the x-oss- headers and the resource, with the current key secret) and
// its security token, and keeps what it receives, so a test reads back
// exactly what was put. Puts, multipart uploads, gets and deletes; refused
// requests answer 403 with the storage's XML error document.
//
// The service side: the ossPassword answer carries the settings (endpoint,
// bucket, prefixes, credentials) sealed with a key derived from its secret_key.

#include "standin/StandinServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace StandinObjectStorage {

inline const QString kBucket = QStringLiteral("velvo-user-files");
inline const QString kOssPath = QStringLiteral("user-fonts/10086/");
inline const QString kAiFontPath = QStringLiteral("ai-font/10086/");
// At most 10 characters: the derived IV text (secret and suffix) fits 16 bytes.
inline const QString kSecretKey = QStringLiteral("st9b2c4e71");

struct Credentials {
    QString keyId;
    QString keySecret;
    QString token;
};

struct StoredObject {
    QByteArray data;
    QString contentType;
};

struct Request {
    QString method;
    QString bucket;
    QString key;
    QString query;  // the sub-resource, e.g. "uploads"
    bool signatureValid = false;
    bool tokenValid = false;
};

// Installs the endpoint and the ossPassword answer (registerDefaultAnswers calls it).
void install(StandinServer& server);

Credentials credentials(const StandinServer& server);
// Later requests are checked against these, and ossPassword hands them out.
void setCredentials(StandinServer& server, const Credentials& credentials);
// The settings dictionary the ossPassword answer carries, before sealing.
QVariantMap settings(const StandinServer& server);
// oss_info: the settings as JSON, AES-128-CBC with the key and IV derived from
// secret (with the two suffixes of the program's settings), in Base64.
QString sealSettings(const QVariantMap& settings, const QString& secret);
// The whole ossPassword answer.
QVariantMap tokenAnswer(const StandinServer& server);

std::optional<StoredObject> object(const StandinServer& server, const QString& key,
                                   const QString& bucket = kBucket);
QStringList keys(const StandinServer& server);
void putObject(StandinServer& server, const QString& key, const QByteArray& data);
QList<Request> requests(const StandinServer& server);
// The next `times` object requests are refused with status and the storage's code.
void failNext(StandinServer& server, int status, const QString& code, int times = 1);
// The objects are kept as files under folder ("<bucket>/<key>") too, and those there are served.
void keepIn(StandinServer& server, const QString& folder);
// Puts wait this long before they are answered.
void setDelayMs(StandinServer& server, int ms);
// The next put is kept and answered with stream (as a broken storage may answer without end).
void answerNextPut(StandinServer& server, const StandinStream& stream);
// Multipart uploads started so far are forgotten (NoSuchUpload afterwards).
void forgetUploads(StandinServer& server);

}  // namespace StandinObjectStorage
