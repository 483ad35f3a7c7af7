#pragma once
// The static documents the service publishes beside its API: the per-user
// settings file (the web-font display flag), the user's web-activation list
// and the recommendation document. They are served as downloads of the
// stand-in, so every fetch is counted (StandinServer::downloadCount) and a
// document not published answers 404. Query texts are ignored.

#include "standin/StandinServer.h"

#include <QByteArray>
#include <QString>

namespace StandinDocuments {

// Download names of the documents.
inline const QString kRecommendationName = QStringLiteral("recommend.json");
inline const QString kSettingsFolder = QStringLiteral("setup");
inline const QString kActivationFolder = QStringLiteral("activate");

// A per-user document's name inside its folder: the user id encrypted with the
// service's key and IV texts, in Base64, with ".txt" (empty when the key does not fit).
QString userDocumentName(const QString& uid, const QString& key, const QString& iv);

// The address to store as "setup_url" / "activate_url" (ends with "/").
QString settingsBaseUrl(const StandinServer& server);
QString activationBaseUrl(const StandinServer& server);
// The address to store as "recommend_url".
QString recommendationUrl(const StandinServer& server);

// Publish (or replace) a document; the per-user ones return their download name.
QString publishUserSettings(StandinServer& server, const QString& uid, const QString& key, const QString& iv,
                            const QByteArray& body);
QString publishWebActivationList(StandinServer& server, const QString& uid, const QString& key,
                                 const QString& iv, const QByteArray& body);
void publishRecommendation(StandinServer& server, const QByteArray& body);

}  // namespace StandinDocuments
