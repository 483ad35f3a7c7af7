/*
 * Registers one factory per page identifier with KXHomePageRegistry; each builds its widget on the
 * parent named in the request. The membership card and the agreement are also configured from the
 * request's info map before they are returned. The member gate's pages are not registered by
 * identifier but set as the current KXMemberGatePages.
 */
#include "Home/Membership/KXMembershipPagesSetup.h"

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/Membership/KXMembershipAgreementView.h"
#include "Home/Membership/KXMembershipGatePages.h"
#include "Home/Membership/KXVipAlertView.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Home/PersonalCenter/KXPersonalChangePwd.h"
#include "Home/PersonalCenter/KXPersonalFeedBack.h"
#include "Platform/Json/Json.h"

namespace KXMembershipPagesSetup {

void install() {
    namespace Id = KXHomePageIdentifier;
    KXHomePageRegistry::registerPage(Id::personalCenter, [](const KXHomePageRequest& r) -> QWidget* {
        return new KXPersonalCenterMyView(r.parent);
    });
    KXHomePageRegistry::registerPage(Id::feedback, [](const KXHomePageRequest& r) -> QWidget* {
        return new KXPersonalFeedBack(r.parent);
    });
    KXHomePageRegistry::registerPage(Id::changePassword, [](const KXHomePageRequest& r) -> QWidget* {
        return new KXPersonalChangePwd(r.parent);
    });
    KXHomePageRegistry::registerPage(Id::vipCard, [](const KXHomePageRequest& r) -> QWidget* {
        auto* card = new KXVipAlertView(r.parent);
        // Without userType the card is returned as its constructor left it. The fallback type 0
        // matches none of the card's designs, so no rule text is filled in.
        if (r.info.contains(QStringLiteral("userType")))
            card->showViewWithUserType(quint32(Json::toInt(r.info.value(QStringLiteral("userType")), 0)),
                                       r.info.value(QStringLiteral("content")).toString());
        return card;
    });
    KXHomePageRegistry::registerPage(Id::agreement, [](const KXHomePageRequest& r) -> QWidget* {
        auto* agreement = new KXMembershipAgreementView(r.parent);
        // 2 is the fallback view type for a request that names none.
        agreement->setViewType(Json::toInt(r.info.value(QStringLiteral("viewType")), 2));
        return agreement;
    });
    KXMemberGatePages::setCurrent(std::make_shared<KXMembershipGatePages>());
}

}  // namespace KXMembershipPagesSetup
