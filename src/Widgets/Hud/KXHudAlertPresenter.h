#pragma once
// Shows the core services' messages as the HUD over the application's key window.

#include "ServiceCore/NetCore/KXAlertPresenter.h"

class KXHudAlertPresenter : public KXAlertPresenter {
  public:
    // type is the HUD kind (1 warning, 2 error, 3 success, 4 busy, else information).
    void showHudAlert(int type, const QString& message) override;
};

// Installs the HUD presenter for the process; the start-up calls it once the
// application object exists.
void installKXHudAlertPresenter();
