#pragma once
// Deployment values: the service address, the request-signing text, built-in
// keys. Read from resources/config.plist; an environment variable VELVO_<KEY>
// (key in upper case) overrides a value, and so does setOverride (tests).

#include <QString>
#include <QVariant>

class AppConfig {
  public:
    static QVariant value(const QString& key, const QVariant& fallback = {});
    static QString string(const QString& key, const QString& fallback = {});
    static void setOverride(const QString& key, const QVariant& value);  // invalid value clears
    static void reload();                                                // forget the cached config.plist
};
