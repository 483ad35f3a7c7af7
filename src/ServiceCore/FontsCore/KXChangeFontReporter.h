#pragma once
// What a change-font task tells the service: how long the road of a font
// took (fontDuration) and the message of a failed script (clientError).
// Called on the main thread; answers are not looked at. The service's own
// reporter sends them through KXHTTPBUSINESS.

#include "Platform/Replaceable.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class KXChangeFontReporter : public Replaceable<KXChangeFontReporter> {
  public:
    virtual ~KXChangeFontReporter() = default;

    // total: milliseconds as text; extendInfo: the rest of the timing record.
    virtual void postChangeFontTime(const QString& total, const QString& clientName,
                                    const QVariantMap& extendInfo, int type) = 0;
    // Labelled with KXGlobalDataBase's current module and error tag as they are now.
    virtual void upLoadActivationError(const QString& errorInfo) = 0;

    // current() / setCurrent(): the service's reporter unless a test installs one.
    // Older names of the same.
    static KXChangeFontReporter& shared() { return current(); }
    static void setShared(KXChangeFontReporter* reporter) { setCurrent(reporter); }

  private:
    friend class Replaceable<KXChangeFontReporter>;
    static std::shared_ptr<KXChangeFontReporter> makeDefault();
};
