/*
 * Gives pages one place to ask for pop-overs, dialogs, the login window and the browser. A page
 * calls current(), which returns the installed service or a built-in one, and then a virtual
 * method on it. The built-in methods create a widget inside the given host, fill it, attach its
 * callback and only then show it over the host. Adding to folders needs a signed-in user, so both
 * pop-over methods share a helper that may send the user to the login window instead.
 */
#include "Home/Collections/KXCollectionServices.h"

#include "Home/MyCollections/KXCollectionDialogs.h"
#include "Home/MyCollections/KXFontGroupAddView.h"
#include "Login/KXLoginWindowController.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QUrl>

namespace {

// Null stands for the built-in service. Whoever installs another one keeps ownership and must
// reset this before destroying it, or current() returns a dangling reference.
KXCollectionServices* g_current = nullptr;

void notYet(const char* what) {
    KXLogInfo(QStringLiteral("%1 is not available in this build").arg(QLatin1String(what)));
}

// Hands the popover's refreshes to the opener: its row, or the tags of its record.
class KXRowRefresher : public QObject, public KXFontGroupAddViewDelegate {
  public:
    // Each caller fills one of the two functions and leaves the other empty, which the overrides
    // skip. The parent passed in is the anchor, so the refresher lives as long as the anchor does.
    KXRowRefresher(std::function<void(int)> refresh, std::function<void(const QString&)> tags,
                   QObject* parent)
        : QObject(parent), m_refresh(std::move(refresh)), m_tags(std::move(tags)) {}
    void refreshowCell(int rowNum) override {
        if (m_refresh) m_refresh(rowNum);
    }
    void refreshTags(const QString& collectIds, int, int, const KXFontBaseModelPtr&) override {
        if (m_tags) m_tags(collectIds);
    }

  private:
    std::function<void(int)> m_refresh;
    std::function<void(const QString&)> m_tags;
};

// One popover per list; none for a signed-out user, who gets the login window.
KXFontGroupAddView* openFontGroupAdd(KXCollectionServices& services, QWidget* anchor, int fontid,
                                     int rowNum) {
    if (!anchor) return nullptr;
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) {
        // Called through the passed object, so a service that overrides showLoginWindow gets this
        // request too.
        services.showLoginWindow();
        return nullptr;
    }
    const QObjectList& children = anchor->children();
    // Qt keeps child widgets in stacking order, so the search starts at the top and the first
    // widget met decides. A visible pop-over there means one is already open and no second is
    // made; any other widget ends the search and a new pop-over follows. Children that are not
    // widgets, such as the refreshers, are passed over.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w) continue;
        if (qobject_cast<KXFontGroupAddView*>(w) && !w->isHidden()) return nullptr;
        break;
    }
    auto* popover = new KXFontGroupAddView(anchor);
    popover->setFontid(QString::number(fontid));
    popover->setRowNum(rowNum);
    return popover;
}

// Dialogs cover their host.
void pinOver(QWidget* view) {
    Layout::pinEdges(view);
    view->show();
    view->raise();
}

}  // namespace

KXCollectionServices& KXCollectionServices::current() {
    // Built on first use and kept until the program ends, so the returned reference stays usable
    // after another service is installed and removed.
    static KXCollectionServices builtIn;
    return g_current ? *g_current : builtIn;
}

void KXCollectionServices::setCurrent(KXCollectionServices* services) {
    g_current = services;
}

void KXCollectionServices::showSearchPage(QWidget*, int, const KXFontEntryList&) {
    notYet("the search page");
}

void KXCollectionServices::showFontGroupAdd(QWidget* anchor, int fontid, int rowNum,
                                            std::function<void(int)> refreshRow) {
    KXFontGroupAddView* popover = openFontGroupAdd(*this, anchor, fontid, rowNum);
    if (!popover) return;
    popover->setDelegate(new KXRowRefresher(std::move(refreshRow), {}, anchor));
    pinOver(popover);
}

void KXCollectionServices::showFontGroupAddForRecord(QWidget* anchor, const KXFontBaseModelPtr& model,
                                                     int rowNum,
                                                     std::function<void(const QString&)> tagsChanged) {
    if (!model) return;
    KXFontGroupAddView* popover = openFontGroupAdd(*this, anchor, model->fontid, rowNum);
    if (!popover) return;
    popover->setModel(model);
    popover->setDelegate(new KXRowRefresher({}, std::move(tagsChanged), anchor));
    pinOver(popover);
}

void KXCollectionServices::showFontDetail(QWidget*, const KXFontBaseModelPtr&) {
    notYet("the font detail page");
}

void KXCollectionServices::showFontGroupCreate(QWidget* host, const QString& title, const QVariant& groupid,
                                               Completion done) {
    if (!host) return;
    auto* dialog = new KXFontGroupCreate(host);
    // Only a valid, non-empty groupid makes this a rename, and only then is title used. Without
    // one the dialog keeps its own title and has no group id to work on.
    if (groupid.isValid() && !groupid.toString().isEmpty()) {
        dialog->setTitle(title);
        dialog->setGroupid(groupid.toString());
    }
    dialog->GroupBlock = std::move(done);
    pinOver(dialog);
}

void KXCollectionServices::showDeleteGroup(QWidget* host, const QVariant& groupID, Completion done) {
    if (!host) return;
    auto* dialog = new KXDeleteGroupView(host);
    dialog->setGroupID(groupID.toString());
    dialog->GroupBlock = std::move(done);
    pinOver(dialog);
}

void KXCollectionServices::showShareCollection(QWidget* host, const QVariant& groupID) {
    if (!host) return;
    auto* dialog = new KXShareCollectionGroupView(host);
    dialog->setGroupID(groupID.toString());
    pinOver(dialog);
}

void KXCollectionServices::showLoginWindow() {
    // A login window that exists but is hidden counts as none, and the request goes on to the
    // static method below.
    if (KXLoginWindowController* open = KXLoginWindowController::openLoginWindow();
        open && open->isVisible()) {
        open->raise();
        open->center();
        return;
    }
    KXLoginWindowController::showLoginWindow(0);
}

// Surrounding spaces are ignored and the scheme may be in capitals. A file address fails on its
// scheme and a web scheme without a host fails on the empty host, so neither reaches the browser.
bool KXCollectionServices::isWebAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void KXCollectionServices::openURL(const QString& address) {
    // Addresses come from the service: only web pages open.
    if (!isWebAddress(address)) {
        Workspace::reportRefused(address);
        return;
    }
    // Trimmed as in isWebAddress, so that the text opened is the text that was checked.
    Workspace::openURL(QUrl(address.trimmed()));
}
