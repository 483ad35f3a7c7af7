#include "ServiceCore/NetCore/KXAlertPresenter.h"

#include "ServiceCore/DataCore/KXMLog.h"

#include <atomic>

namespace {

class LoggingPresenter : public KXAlertPresenter {
  public:
    void showHudAlert(int type, const QString& message) override {
        KXLogWarn(QStringLiteral("HUD(%1): %2").arg(type).arg(message));
    }
};

std::atomic<KXAlertPresenter*> g_presenter{nullptr};

}  // namespace

KXAlertPresenter& KXAlertPresenter::current() {
    static LoggingPresenter fallback;
    KXAlertPresenter* p = g_presenter.load();
    return p ? *p : fallback;
}

void KXAlertPresenter::install(KXAlertPresenter* presenter) {
    g_presenter.store(presenter);
}
