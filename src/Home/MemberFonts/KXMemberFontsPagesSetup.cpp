/*
 * Registers three pages of the main window and wraps the member gate's pages so that the join and
 * trial offers appear over the key window. The registered functions build a page for each request
 * and tie its clicks to the main window through a QPointer, so a click after that window is gone
 * does nothing. KXMemberOfferGatePages lays its offers over the key window's content and looks at
 * the topmost visible child there to tell which dialog is open, passing other questions to the
 * pages it wraps.
 */
#include "Home/MemberFonts/KXMemberFontsPagesSetup.h"

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/MemberFonts/KXMemberAlertView.h"
#include "Home/MemberFonts/KXMemberJoinAlertView.h"
#include "Home/MemberFonts/KXMemberListView.h"
#include "Home/MemberFonts/KXSelectMemberAlertView.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/ContentView.h"
#include "Platform/UI/Windows/KeyWindow.h"

#include <QPointer>

namespace {

// The main window as the member page's owner.
class MainWindowOwner : public QObject, public KXMemberListViewDelegate {
  public:
    // The page is passed as the parent, so this forwarder lives exactly as long as the page it
    // serves unless deleted earlier.
    MainWindowOwner(KXHomeViewController* owner, QObject* parent) : QObject(parent), m_owner(owner) {}
    void KXMemberListViewLoginClick() override {
        if (m_owner) m_owner->KXMemberListViewLoginClick();
    }
    void KXMemberListViewOpenMemberClick() override {
        if (m_owner) m_owner->KXMemberListViewOpenMemberClick();
    }
    void loginClick() override {
        if (m_owner) m_owner->loginClick();
    }

  private:
    QPointer<KXHomeViewController> m_owner;
};

// The topmost child of the key window's content.
QWidget* keyContent() {
    // Null without a key window, which topmostChild() and both offers check for.
    QWidget* window = keyWindow();
    return window ? contentViewOf(window) : nullptr;
}

QWidget* topmostChild(QWidget* view) {
    if (!view) return nullptr;
    // Qt keeps child widgets in stacking order, the topmost last, so the list is searched from its
    // end and hidden children are skipped.
    const QList<QWidget*> children = view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isVisible()) return *it;
    return nullptr;
}

template <typename Popup>
Popup* layOver(QWidget* host) {
    // The host owns the popup. Raising it puts it last among the host's children, which is where
    // topmostDialog() finds it.
    auto* popup = new Popup(host);
    Layout::pinEdges(popup);
    popup->show();
    popup->raise();
    return popup;
}

}  // namespace

// A null argument is replaced by the base pages, so m_inner is never null and the forwarding
// methods need no check.
KXMemberOfferGatePages::KXMemberOfferGatePages(std::shared_ptr<KXMemberGatePages> inner)
    : m_inner(inner ? std::move(inner) : std::make_shared<KXMemberGatePages>()) {}

KXMemberGatePages::Dialog KXMemberOfferGatePages::topmostDialog() const {
    // Only the single topmost child is tested: an offer covered by another visible child is not
    // reported, and the wrapped pages answer instead.
    QWidget* top = topmostChild(keyContent());
    if (qobject_cast<KXMemberJoinAlertView*>(top)) return Dialog::JoinOffer;
    if (qobject_cast<KXSelectMemberAlertView*>(top)) return Dialog::TrialOffer;
    const Dialog inner = m_inner->topmostDialog();
    return inner;
}

void KXMemberOfferGatePages::showTrialOffer(const QVariantMap& info, VoidBlock accept) {
    QWidget* host = keyContent();
    // With no window to cover, the offer is not shown and accept is dropped without being called.
    if (!host) return;
    auto* offer = layOver<KXSelectMemberAlertView>(host);
    offer->trialMemberBlock = std::move(accept);
    offer->setInfo(info);
}

void KXMemberOfferGatePages::showJoinOffer(VoidBlock join) {
    QWidget* host = keyContent();
    if (!host) return;
    auto* prompt = layOver<KXMemberJoinAlertView>(host);
    // The join action is stored only once the prompt exists; without a host it is dropped here
    // too.
    prompt->joinBtnClickBlock = std::move(join);
}

// The wrapper takes the gate pages current at this moment as its inner ones. The guard at the end
// tests only the current pages, so a wrapper buried under other pages would not be noticed.
void KXMemberFontsPagesSetup::install() {
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::memberFonts, [](const KXHomePageRequest& r) {
        auto* page = new KXMemberListView(r.parent);
        auto* owner = new MainWindowOwner(r.owner, page);
        page->setDelegate(owner);
        return page;
    });
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::validUntil, [](const KXHomePageRequest& r) {
        auto* popup = new KXMemberAlertView(r.parent);
        // Without a picture and a date the popup keeps its own contents.
        if (!r.info.isEmpty()) popup->setInfo(r.info);
        return popup;
    });
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::trialOffer, [](const KXHomePageRequest& r) {
        auto* offer = new KXSelectMemberAlertView(r.parent);
        // Captured as a QPointer, since the offer may outlast the window that asked for it.
        QPointer<KXHomeViewController> owner = r.owner;
        offer->gotTempMemberBlock = [owner] {
            if (owner) owner->KXSelectMemberAlertViewgGotTempMemberClick();
        };
        offer->setInfo(r.info);
        return offer;
    });
    // Installing twice wraps once.
    if (!std::dynamic_pointer_cast<KXMemberOfferGatePages>(KXMemberGatePages::current()))
        KXMemberGatePages::setCurrent(std::make_shared<KXMemberOfferGatePages>(KXMemberGatePages::current()));
}
