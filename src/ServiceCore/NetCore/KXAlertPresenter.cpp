/*
 * Supplies the presenter used by default, which writes a HUD message to the log as a warning, its
 * type number in front.
 */
#include "ServiceCore/NetCore/KXAlertPresenter.h"

#include "ServiceCore/DataCore/KXMLog.h"

namespace {

class LoggingPresenter : public KXAlertPresenter {
  public:
    void showHudAlert(int type, const QString& message) override {
        KXLogWarn(QStringLiteral("HUD(%1): %2").arg(type).arg(message));
    }
};

}  // namespace

std::shared_ptr<KXAlertPresenter> KXAlertPresenter::makeDefault() {
    return std::make_shared<LoggingPresenter>();
}
