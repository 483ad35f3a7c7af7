#pragma once
// The pages that the member-font gate opens: the login window, the purchase
// window and the dialogs laid over the key window's content (trial offer,
// offer to join, phone binding, membership agreement, refusal message). The
// pages themselves belong to the interface; they plug in here by installing
// an implementation. Until then nothing is shown. Main thread only.

#include "Platform/Blocks.h"
#include "Platform/Replaceable.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class KXMemberGatePages : public Replaceable<KXMemberGatePages> {
  public:
    // The gate's own dialogs, as the topmost view over the key window's content.
    enum class Dialog { None, TrialOffer, JoinOffer, Other };

    virtual ~KXMemberGatePages() = default;

    // Switches an open login page (the last found) to loginType; false when none is open.
    virtual bool switchOpenLoginPage(int loginType);
    // Opens a login window with loginType, in front and centred.
    virtual void openLoginWindow(int loginType);

    virtual bool isPurchasePageOpen() const;
    // Opens the purchase window on urlString, with a mask over the main window
    // that the purchase window removes when it closes.
    virtual void openPurchaseWindow(const QString& urlString);

    virtual Dialog topmostDialog() const;
    // The trial offer with {"alertImg", "title", "subTitle"}; accept runs when its button is pressed.
    virtual void showTrialOffer(const QVariantMap& info, VoidBlock accept);
    // The offer to join; join runs when its button is pressed.
    virtual void showJoinOffer(VoidBlock join);
    virtual void showPhoneBinding();
    // The membership agreement of viewType; it claims the trial itself when the user agrees.
    virtual void showAgreement(int viewType);
    // The service's message of a refused request.
    virtual void showRefusal(const QString& message);

    // The pages of the process, held while in use; setCurrent() installs them
    // (nullptr restores the silent defaults).
    static std::shared_ptr<KXMemberGatePages> current() { return currentShared(); }

  private:
    friend class Replaceable<KXMemberGatePages>;
    static std::shared_ptr<KXMemberGatePages> makeDefault() { return std::make_shared<KXMemberGatePages>(); }
};
