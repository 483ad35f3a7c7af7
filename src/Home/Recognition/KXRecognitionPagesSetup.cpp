#include "Home/Recognition/KXRecognitionPagesSetup.h"

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/Recognition/KXAIFontRecognitionView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"

namespace KXRecognitionPagesSetup {

void install() {
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::recognition, [](const KXHomePageRequest& r) {
        // The day look (the flag's name reads the other way); the page puts
        // the stored theme back when it goes.
        KXThemeManager::themeManager().setIsNight(true);
        return new KXAIFontRecognitionView(r.parent);
    });
}

}  // namespace KXRecognitionPagesSetup
