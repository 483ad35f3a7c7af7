/*
 * Forwards a my-fonts row's requests to shared singletons and keeps no state of its own:
 * activation and deactivation go to the font core, the member click to the task map, the marketing
 * lookup to the database manager. makeDefault supplies this forwarding object, and a double
 * overrides the same virtual methods.
 */
#include "Home/MyFonts/KXMyFontsCellCore.h"

#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"

std::shared_ptr<KXMyFontsCellCore> KXMyFontsCellCore::makeDefault() {
    return std::make_shared<KXMyFontsCellCore>();
}

// Both blocks are moved onward, so this object holds neither of them once the call returns.
void KXMyFontsCellCore::activate(const KXFontBaseModelPtr& model, bool isPurchased, DictBlock success,
                                 DictBlock fail) {
    KXFontsCore::sharedKXFontsCore().listCellActiveFontsWithFontModel(model, isPurchased, std::move(success),
                                                                      std::move(fail));
}

void KXMyFontsCellCore::deactivate(const KXFontBaseModelPtr& model, DictBlock success, DictBlock fail) {
    KXFontsCore::sharedKXFontsCore().listCellUnActiveFontsWithFontModel(model, std::move(success),
                                                                        std::move(fail));
}

void KXMyFontsCellCore::memberFontClick() {
    KXMemberFontTaskMap::sharedKXMemberFontTaskMap().memberFontClick();
}

QString KXMyFontsCellCore::marketingOf(int fontid) {
    return KXBaseDBManager::shareDBManager().marketingInfoByFontid(fontid);
}
