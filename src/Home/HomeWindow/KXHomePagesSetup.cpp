/*
 * Wires the main window's pages to the window. install() registers page factories, hands the
 * catalogue list its filter, search and purchase openers, sets the questionnaire hook, puts the
 * collection services in place and then runs the page areas' own installers. Small adapter objects
 * stand between a page and the list or controller: they watch their target through a QPointer and
 * forward the page's requests, or drop them once the target is gone.
 */
#include "Home/HomeWindow/KXHomePagesSetup.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/Filter/KXFilterView.h"
#include "Home/FontDetail/KXFontDetailView.h"
#include "Home/HomeGuide/KXDiversionGroupView.h"
#include "Home/HomeGuide/KXHomeAlertView.h"
#include "Home/HomeGuide/KXNewHomeUserGuideView.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindowHooks.h"
#include "Home/MemberFonts/KXMemberFontsPagesSetup.h"
#include "Home/Membership/KXMembershipOpeners.h"
#include "Home/Membership/KXMembershipPagesSetup.h"
#include "Home/MyCollections/KXMyCollectionsPagesSetup.h"
#include "Home/MyFonts/KXMyFontsPagesSetup.h"
#include "Home/MyFonts/KXMyFontsRoadLink.h"
#include "Home/Recognition/KXRecognitionPagesSetup.h"
#include "Home/Search/KXHomeSearchView.h"
#include "Home/Upload/KXFontUploadWindowController.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Alerts/KXUnopenedNotice.h"

#include <QChildEvent>
#include <QPointer>

namespace {

namespace Id = KXHomePageIdentifier;

// The filter view inside the panel the list drives; its choices go to the list.
class KXHomeListFilterAdapter : public KXHomeListFilterPanel, public KXFilterViewDelegate {
  public:
    // The object is both the panel the list drives and the delegate the filter view reports to:
    // calls from the list go down to m_view, and tag choices come back up through
    // filterViewTagsClick().
    explicit KXHomeListFilterAdapter(KXHomeListView* list) : KXHomeListFilterPanel(list), m_list(list) {
        setObjectName(QStringLiteral("KXFilterView"));
        m_view = new KXFilterView(QRect(), this);
        m_view->setDelegate(this);
        Layout::pinEdges(m_view);
    }
    void setTypeNum(int kind) override {
        // m_view can already be gone while the panel waits for its deferred deletion, so the calls
        // down check it.
        if (m_view) m_view->setTypeNum(kind);
    }
    void setDataArray(const QVariantList& tagGroups) override {
        if (m_view) m_view->setDataArray(tagGroups);
    }
    // From here on tag choices go to this list; with null they are dropped.
    void setListDelegate(KXHomeListView* list) override { m_list = list; }
    void selectedFilterType(int page) override {
        if (m_view) m_view->selectedFilterType(static_cast<unsigned int>(page));
    }
    void filterViewTagsClick(const QVariantMap& tags) override {
        if (m_list) m_list->filterViewTagsClick(tags);
    }

  protected:
    // The view's close and confirm buttons take the view out: the panel goes with it.
    void childEvent(QChildEvent* event) override {
        KXHomeListFilterPanel::childEvent(event);
        // Only the loss of the filter view itself ends the panel; other children may come and go.
        if (event->type() != QEvent::ChildRemoved || event->child() != m_view.data()) return;
        // hide() and setParent() take the panel off the list at once, while deletion waits for the
        // event loop: deleting here would destroy the panel in the middle of its own event.
        hide();
        setParent(nullptr);
        deleteLater();
    }

  private:
    QPointer<KXHomeListView> m_list;
    QPointer<KXFilterView> m_view;
};

// The search page's owner: the list it was opened from.
class KXSearchOwner : public QObject, public KXHomeSearchViewDelegate {
  public:
    // makeSearchPage() passes the page as parent, so this object is freed with the page; the list
    // is only watched, not owned.
    KXSearchOwner(KXHomeListView* list, QObject* parent) : QObject(parent), m_list(list) {}
    void loginClick() override {
        if (m_list) m_list->loginClick();
    }
    void memberButtonClicked() override {
        if (m_list) m_list->memberButtonClicked();
    }

  private:
    QPointer<KXHomeListView> m_list;
};

// The recommended collections page's owner: the main window's controller.
class KXRecommendOwner : public QObject, public KXHomeRecommendViewDelegate {
  public:
    // As with the search page, parent is the page served, so the delegate lasts as long as the
    // page that calls it.
    KXRecommendOwner(KXHomeViewController* home, QObject* parent) : QObject(parent), m_home(home) {}
    void loginClick() override {
        if (m_home) m_home->loginClick();
    }
    void KXMemberListViewOpenMemberClick() override {
        if (m_home) m_home->KXMemberListViewOpenMemberClick();
    }

  private:
    QPointer<KXHomeViewController> m_home;
};

// The catalogue list of the main window that host lies in: a search page opened
// from a collection page asks it for sign-in, as one opened from the list does.
KXHomeListView* catalogueListOf(QWidget* host) {
    // The walk starts at host itself and goes up through its parents. A null host, or one outside
    // a main window, gives null, and the search page then gets no delegate.
    for (QWidget* w = host; w; w = w->parentWidget())
        if (auto* home = qobject_cast<KXHomeViewController*>(w)) return home->rightListview();
    return nullptr;
}

// Makes and fills the page but does not place it: showSearchPage() pins, shows and raises what it
// gets, while the list's maker in connectList() hands the page back to its caller. parent and
// owner differ for a collection page: the search page lies over that page but reports to the
// catalogue list.
QWidget* makeSearchPage(QWidget* parent, KXHomeListView* owner, int kind, const KXFontEntryList& rows) {
    auto* page = new KXHomeSearchView(parent);
    if (owner) page->setDelegate(new KXSearchOwner(owner, page));
    page->setTabTypeNum(kind);
    page->setDataA(rows);
    return page;
}

void openFontDetailPage(QWidget* host, const QVariantMap& payload) {
    auto* page = new KXFontDetailView(host);
    page->setInfoDic(payload);
    Layout::pinEdges(page);
    page->show();
    page->raise();
}

// The pages that exist today; the rest stays with the built-in services.
class KXHomeCollectionServices : public KXCollectionServices {
  public:
    void showSearchPage(QWidget* host, int tabTypeNum, const KXFontEntryList& rows) override {
        if (!host) return;
        QWidget* page = makeSearchPage(host, catalogueListOf(host), tabTypeNum, rows);
        Layout::pinEdges(page);
        page->show();
        page->raise();
    }
    void showFontDetail(QWidget* host, const KXFontBaseModelPtr& model) override {
        if (!host || !model) return;
        QPointer<QWidget> guard(host);
        // Both callbacks hold this pointer, so the request object outlives the method's return;
        // held only here, it would be destroyed before the answer came.
        auto business = std::make_shared<KXHTTPBUSINESS>(host);
        business->getFontDetailInfoByFontid(
            model->fontid,
            Dispatch::bound(host,
                            [guard, business](const QVariantMap& answer) {
                                // host may have been closed while the request ran. An answer
                                // without errcode reads as 0 and passes here, so it is the payload
                                // check below that turns an empty answer away.
                                if (!guard || answer.value(QStringLiteral("errcode")).toInt() != 0) return;
                                const QVariant payload = answer.value(QStringLiteral("quorvel_data"));
                                if (payload.typeId() != QMetaType::QVariantMap || payload.toMap().isEmpty())
                                    return;
                                openFontDetailPage(guard, payload.toMap());
                            }),
            [business](const KXHTTPError&) {});
    }
};

void registerPages() {
    KXHomePageRegistry::registerPage(Id::userGuide, [](const KXHomePageRequest& r) -> QWidget* {
        return new KXNewHomeUserGuideView(r.parent);
    });
    KXHomePageRegistry::registerPage(Id::diversionGroup, [](const KXHomePageRequest& r) -> QWidget* {
        return new KXDiversionGroupView(r.parent);
    });
    KXHomePageRegistry::registerPage(Id::recommend, [](const KXHomePageRequest& r) -> QWidget* {
        auto* page = new KXHomeRecommendView(r.parent);
        if (r.owner) page->setDelegate(new KXRecommendOwner(r.owner, page));
        return page;
    });
}

void connectList() {
    KXHomeListPanels::setFilterPanelMaker(&KXHomePagesSetup::makeFilterPanel);
    KXHomeListPanels::setSearchPageMaker([](KXHomeListView* list, int kind) -> QWidget* {
        // The list is both parent and owner, and its rows are read as the page is made, so the
        // search starts from what the list holds at that moment.
        return makeSearchPage(list, list, kind, list->dataArray());
    });
    // The list's member buttons and "立即续费": the purchase window, one at a time;
    // a renewal is reported once the window is sure to open.
    KXHomeListPanels::setPurchaseWindowOpener(
        [](const QString& url, KXHomeListPanels::PurchaseOpening opening) {
            KXMembershipOpeners::openPurchaseWindow(url, opening == KXHomeListPanels::PurchaseOpening::Renewal
                                                             ? KXMembershipOpeners::OpeningLog::Report
                                                             : KXMembershipOpeners::OpeningLog::None);
        });

    KXHomeWindowHooks& hooks = KXHomeWindowHooks::shared();
    // The questionnaire: shown while one is offered; a press marks it seen.
    hooks.alertBtnClick = [](KXHomeViewController* home) {
        if (!home || !KXHomeAlertView::questionnaireOffered()) return;
        // Seen: its dot goes with the first press.
        if (KXHomeAlertView::markQuestionnaireSeen() && home->alertBtn())
            if (QWidget* dot = home->alertBtn()->findChild<QWidget*>(QStringLiteral("questionnaireDot")))
                dot->deleteLater();
        KXHomeAlertView::showOver(home);
    };
}

}  // namespace

// The new panel reports to list until setListDelegate() names another.
KXHomeListFilterPanel* KXHomePagesSetup::makeFilterPanel(KXHomeListView* list) {
    return new KXHomeListFilterAdapter(list);
}

void KXHomePagesSetup::install() {
    registerPages();
    connectList();
    // Links and folders the desktop cannot open say so over the window.
    KXUnopenedNotice::install();
    // setCurrent() is given an address, so the object is static and stays valid after install()
    // returns.
    static KXHomeCollectionServices services;
    KXCollectionServices::setCurrent(&services);
    KXMyCollectionsPagesSetup::install();
    KXRecognitionPagesSetup::install();
    KXRecognitionPagesSetup::useStorageClient();
    KXMyFontsPagesSetup::install();
    KXMyFontsRoadLink::install();
    KXUploadPagesSetup::install();
    KXMembershipPagesSetup::install();
    // Wraps the member gate's pages installed just before.
    KXMemberFontsPagesSetup::install();
}
