/*
 * Registers two factories with the page registry, one for the my-fonts page and one for its
 * first-run tip. A page requested with an owner also gets a small adapter, which passes the page's
 * login and membership requests on to the main window. The adapter and the login callback hold the
 * window through QPointer, so a request after the window is gone does nothing.
 */
#include "Home/MyFonts/KXMyFontsPagesSetup.h"

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/MyFonts/KXMyFontsFirstTipView.h"
#include "Home/MyFonts/KXMyFontsView.h"

#include <QPointer>

namespace {

// The main window as the page's delegate; lives as long as the page.
class KXMyFontsOwner : public QObject, public KXMyFontsViewDelegate {
  public:
    // The page becomes the QObject parent and deletes the adapter with itself; nobody else has to.
    KXMyFontsOwner(KXHomeViewController* owner, QObject* page) : QObject(page), m_owner(owner) {}
    void loginClick() override {
        if (m_owner) m_owner->loginClick();
    }
    void KXMyFontsViewOpenMemberClick() override {
        if (m_owner) m_owner->KXMemberListViewOpenMemberClick();
    }

  private:
    QPointer<KXHomeViewController> m_owner;
};

}  // namespace

namespace KXMyFontsPagesSetup {

void install() {
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::myFonts,
                                     [](const KXHomePageRequest& r) -> QWidget* {
                                         auto* page = new KXMyFontsView(r.parent);
                                         // Without an owner the page is still created, but with
                                         // neither a delegate nor a login callback.
                                         if (r.owner) {
                                             page->setMyFontDelegate(new KXMyFontsOwner(r.owner, page));
                                             page->LoginAndMemberBlock =
                                                 [owner = QPointer<KXHomeViewController>(r.owner)] {
                                                     if (owner) owner->loginClick();
                                                 };
                                         }
                                         return page;
                                     });
    KXHomePageRegistry::registerPage(
        KXHomePageIdentifier::myFontsFirstTip,
        [](const KXHomePageRequest& r) -> QWidget* { return new KXMyFontsFirstTipView(r.parent); });
}

}  // namespace KXMyFontsPagesSetup
