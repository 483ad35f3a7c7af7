/*
 * Places documents among the server's downloads and builds the addresses under which a client
 * finds them. A per-user document is stored under its folder, a slash and a name derived from user
 * id, key and IV. The base addresses end at that slash, so appending the same name reaches the
 * document. This works only while publisher and client use the same key and IV.
 */
#include "standin/StandinDocuments.h"

#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXBase64.h"

namespace StandinDocuments {

namespace {

QString folderUrl(const StandinServer& server, const QString& folder) {
    return server.downloadUrl(folder) + '/';
}

QString publishUserDocument(StandinServer& server, const QString& folder, const QString& uid,
                            const QString& key, const QString& iv, const QByteArray& body) {
    const QString name = userDocumentName(uid, key, iv);
    // An empty name means the cipher call failed; nothing is published then, and the caller gets
    // an empty string in place of a download name.
    if (name.isEmpty()) return {};
    StandinDownload download;
    download.data = body;
    // The name depends only on uid, key and IV, so publishing again for the same user reuses the
    // path.
    server.addDownload(folder + '/' + name, download);
    return folder + '/' + name;
}

}  // namespace

QString userDocumentName(const QString& uid, const QString& key, const QString& iv) {
    const std::optional<QByteArray> sealed =
        KXAESCrypt::AES128DecryptWith(uid.toUtf8(), key.toUtf8(), iv.toUtf8());
    if (!sealed) return {};
    // The client percent-encodes "+", "/" and "="; the server decodes the path before the name is looked up.
    return KXBase64::base64Encodings(*sealed) + QStringLiteral(".txt");
}

QString settingsBaseUrl(const StandinServer& server) {
    return folderUrl(server, kSettingsFolder);
}

QString activationBaseUrl(const StandinServer& server) {
    return folderUrl(server, kActivationFolder);
}

QString recommendationUrl(const StandinServer& server) {
    return server.downloadUrl(kRecommendationName);
}

QString publishUserSettings(StandinServer& server, const QString& uid, const QString& key, const QString& iv,
                            const QByteArray& body) {
    return publishUserDocument(server, kSettingsFolder, uid, key, iv, body);
}

QString publishWebActivationList(StandinServer& server, const QString& uid, const QString& key,
                                 const QString& iv, const QByteArray& body) {
    return publishUserDocument(server, kActivationFolder, uid, key, iv, body);
}

void publishRecommendation(StandinServer& server, const QByteArray& body) {
    StandinDownload download;
    download.data = body;
    server.addDownload(kRecommendationName, download);
}

}  // namespace StandinDocuments
