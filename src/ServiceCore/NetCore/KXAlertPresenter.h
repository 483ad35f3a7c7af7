#pragma once
// How the core services show a message over the application's key window
// without depending on the widget kit: the widget kit installs a presenter at
// start; until then messages are only logged.

#include "Platform/Replaceable.h"

#include <QString>
#include <memory>

class KXAlertPresenter : public Replaceable<KXAlertPresenter> {
  public:
    // HUD kinds, as the widget kit's HUD knows them.
    enum HudType { HudInformation = 0, HudWarning = 1, HudError = 2, HudSuccess = 3, HudBusy = 4 };

    virtual ~KXAlertPresenter() = default;
    // Called on the main thread.
    virtual void showHudAlert(int type, const QString& message) = 0;

    // current() / setCurrent(): the presenter in use; the default only logs.
    // Installs a presenter (not owned); nullptr restores the logging default.
    static void install(KXAlertPresenter* presenter) { setCurrent(presenter); }

  private:
    friend class Replaceable<KXAlertPresenter>;
    static std::shared_ptr<KXAlertPresenter> makeDefault();
};
