#pragma once
// The choice of the first window by the application version the service
// offers (answer of the version endpoint).

#include <QString>
#include <QVariantMap>

class KXAppVersionCheck {
  public:
    enum class FirstWindow { Launch, Update };

    // <0, 0, >0 as a is older than, equal to or newer than b. Runs of digits
    // compare as numbers ("3.10.0" > "3.9.9"), everything else as text.
    static int compareVersions(const QString& a, const QString& b);

    // Decides the first window from a version answer and, when an update is
    // offered, records the offer: KXGlobalDataBase versionInfoDic and
    // switch_type, and "downLoadUrl" (the stored package of an earlier offer
    // is forgotten when the address changed). runningVersion is "appVersion".
    static FirstWindow applyVersionAnswer(const QVariantMap& answer, const QString& runningVersion);
};
