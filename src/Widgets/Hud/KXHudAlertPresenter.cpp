#include "Widgets/Hud/KXHudAlertPresenter.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Windows/KeyWindow.h"
#include "Widgets/Hud/MLHudAlert.h"

void KXHudAlertPresenter::showHudAlert(int type, const QString& message) {
    // Promised on the main thread; hop there anyway rather than touch windows elsewhere.
    Dispatch::runOnMain([type, message] { MLHudAlert::alertWithWindow(keyWindow(), type, message); });
}

void installKXHudAlertPresenter() {
    static KXHudAlertPresenter presenter;
    KXAlertPresenter::install(&presenter);
}
