#include "Home/Recognition/KXRecognitionDayLook.h"

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"

KXRecognitionDayLook::KXRecognitionDayLook() {
    ++s_holders;
    // The flag's name reads the other way: true is the day look.
    KXThemeManager::themeManager().setIsNight(true);
}

KXRecognitionDayLook::~KXRecognitionDayLook() {
    if (--s_holders > 0) return;
    // "1" is the stored night look.
    const bool night = UserDefaults::standard().value(KXDefaultsKey::the).toString() == QLatin1String("1");
    KXThemeManager::themeManager().setIsNight(!night);
}
