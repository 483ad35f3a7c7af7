#include "ServiceCore/FontsCore/KXChangeFontReporter.h"

#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"

namespace {

// The service's endpoints; every caller of the error report passes an empty
// client name and version and the platform "mac".
class ServiceReporter : public KXChangeFontReporter {
  public:
    void postChangeFontTime(const QString& total, const QString& clientName, const QVariantMap& extendInfo,
                            int type) override {
        KXHTTPBUSINESS business;
        business.postChangeFontTimeTotalTime(
            total, clientName, extendInfo, type, [](const QVariantMap&) {}, [](const KXHTTPError&) {});
    }
    void upLoadActivationError(const QString& errorInfo) override {
        KXHTTPBUSINESS business;
        business.upLoadActivationErrorWithClientName(
            QString(""), QString(""), QStringLiteral("mac"), errorInfo, [](const QVariantMap&) {},
            [](const KXHTTPError&) {});
    }
};

}  // namespace

std::shared_ptr<KXChangeFontReporter> KXChangeFontReporter::makeDefault() {
    return std::make_shared<ServiceReporter>();
}
