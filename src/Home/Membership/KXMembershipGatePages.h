#pragma once
// The pages the member-font gate opens, as the interface provides them: the
// login window, the purchase window and the dialogs laid over the main
// window's content. KXMembershipPagesSetup::install() makes it current.

#include "ServiceCore/FontsCore/KXMemberGatePages.h"

class KXMembershipGatePages : public KXMemberGatePages {
  public:
    bool switchOpenLoginPage(int loginType) override;
    void openLoginWindow(int loginType) override;
    bool isPurchasePageOpen() const override;
    void openPurchaseWindow(const QString& urlString) override;
    Dialog topmostDialog() const override;
    // The trial offer page comes from the page registry with the main window as
    // its owner; the block also rides along in info["accept"] (a VoidBlock).
    void showTrialOffer(const QVariantMap& info, VoidBlock accept) override;
    void showJoinOffer(VoidBlock join) override;
    void showPhoneBinding() override;
    void showAgreement(int viewType) override;
    void showRefusal(const QString& message) override;

    // The object name of the join offer, by which the gate finds it on top.
    static const QString joinOfferName;
};
