#include "ServiceCore/FontsCore/KXChangeFontReporter.h"

#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <atomic>

namespace {

// Until the endpoint layer is part of the program the reports are logged.
class LoggingReporter : public KXChangeFontReporter {
  public:
    void postChangeFontTime(const QString& total, const QString& clientName, const QVariantMap& extendInfo,
                            int type) override {
        KXLogInfo(QStringLiteral("fontDuration type %1 total %2 client %3 %4")
                      .arg(type)
                      .arg(total, clientName, QString::fromUtf8(Json::write(extendInfo))));
    }
    void upLoadActivationError(const QString& errorInfo) override {
        KXLogWarn(QStringLiteral("clientError %1").arg(errorInfo));
    }
};

std::atomic<KXChangeFontReporter*> installed{nullptr};

}  // namespace

KXChangeFontReporter& KXChangeFontReporter::shared() {
    static LoggingReporter service;
    KXChangeFontReporter* reporter = installed.load();
    return reporter ? *reporter : service;
}

void KXChangeFontReporter::setShared(KXChangeFontReporter* reporter) {
    installed.store(reporter);
}
