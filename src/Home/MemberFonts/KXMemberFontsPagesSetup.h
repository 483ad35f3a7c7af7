#pragma once
// Plugs this area's pages into the program: the member fonts page and the
// valid-until and trial-offer popups as pages of the main window, and the
// member gate's offers (join prompt, trial offer) over the key window. The
// gate's other pages (login, purchase window, agreement...) stay whatever was
// installed before install() ran: call it after the installers of those.

#include "ServiceCore/FontsCore/KXMemberGatePages.h"

#include <memory>

namespace KXMemberFontsPagesSetup {
void install();
}  // namespace KXMemberFontsPagesSetup

// The gate's pages with this area's offers; everything else goes to the pages it wraps.
class KXMemberOfferGatePages : public KXMemberGatePages {
  public:
    explicit KXMemberOfferGatePages(std::shared_ptr<KXMemberGatePages> inner);

    bool switchOpenLoginPage(int loginType) override { return m_inner->switchOpenLoginPage(loginType); }
    void openLoginWindow(int loginType) override { m_inner->openLoginWindow(loginType); }
    bool isPurchasePageOpen() const override { return m_inner->isPurchasePageOpen(); }
    void openPurchaseWindow(const QString& urlString) override { m_inner->openPurchaseWindow(urlString); }
    Dialog topmostDialog() const override;
    void showTrialOffer(const QVariantMap& info, VoidBlock accept) override;
    void showJoinOffer(VoidBlock join) override;
    void showPhoneBinding() override { m_inner->showPhoneBinding(); }
    void showAgreement(int viewType) override { m_inner->showAgreement(viewType); }
    void showRefusal(const QString& message) override { m_inner->showRefusal(message); }

  private:
    std::shared_ptr<KXMemberGatePages> m_inner;
};
