/*
 * Runs the sidebar's two pop-ups, one for followed collections and one for the user's own folders,
 * and opens the pages and dialogs they lead to. Hovering fetches a list, stores it in the shared
 * user data and presents the pop-up; an application-wide event filter then watches the pointer and
 * schedules the closing. The pop-up reports clicks back here, where it is taken down before
 * anything else opens over the host view. Creating a folder can continue into adding a waiting
 * font to it. What lies in front is read from the host's child order, so new views must be raised.
 */
#include "Home/MyCollections/KXSidebarCollections.h"

#include "Home/Collections/KXFontManagerDetailView.h"
#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/MyCollections/KXCollectionDialogs.h"
#include "Home/MyCollections/KXCollectionRules.h"
#include "Home/MyCollections/KXMyfocusSetView.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Hud/MLHudAlert.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace Rules = KXCollectionRules;

namespace {

// Missing keys give an empty list, so this alone can't tell a refusal from a user with no
// collections; sidebarSucceeded does that.
QVariantList sidebarListOf(const QVariantMap& answer, const char* key) {
    return answer.value(QStringLiteral("quorvel_data")).toMap().value(QLatin1String(key)).toList();
}

// An answer of {} fails here although toInt would give 0 for it; only an errcode that is present
// and zero passes.
bool sidebarSucceeded(const QVariantMap& answer) {
    return answer.contains(QStringLiteral("errcode")) && answer.value(QStringLiteral("errcode")).toInt() == 0;
}

// Raising moves the view to the end of the host's children, which is where topmost looks for it.
void pin(QWidget* host, QWidget* view) {
    view->setParent(host);
    Layout::pinEdges(view);
    view->show();
    view->raise();
}

}  // namespace

KXSidebarCollections::KXSidebarCollections(Host host, QObject* parent)
    : QObject(parent), m_host(std::move(host)) {
    // Both delayed steps, closing a pop-up and adding a font to a new folder, go through this
    // function.
    m_scheduler = [](QObject* context, int ms, std::function<void()> fn) {
        Dispatch::after(context, ms, std::move(fn));
    };
    // The stored lists fill in until the first fetch answers.
    m_groupArray = user().groupsInfo();
    m_followArray = user().followsArray();
}

KXSidebarCollections::~KXSidebarCollections() {
    stopMonitor();
}

// Qt keeps children in stacking order with the front one last, so the search runs backwards.
// isHidden is used instead of isVisible so that a shown child still counts while the host's window
// itself is not on screen.
QWidget* KXSidebarCollections::topmost() const {
    if (!m_host.view) return nullptr;
    const QObjectList& children = m_host.view->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto* w = qobject_cast<QWidget*>(*it); w && !w->isHidden()) return w;
    return nullptr;
}

bool KXSidebarCollections::isTopmost(const QWidget* view) const {
    return view && topmost() == view;
}

// ---------------------------------------------------------------- the pop-up

void KXSidebarCollections::MouseOnMyFocus() {
    // While the folder dialog is in front, hovering must not lay a pop-up over it.
    if (qobject_cast<KXFontGroupCreate*>(topmost())) return;
    QPointer<KXSidebarCollections> self(this);
    KXHTTPBUSINESS(this).GetFocusGroupsListSuceess(
        [self](const QVariantMap& answer) {
            if (!self) return;
            // A refused answer holds no list: the stored follows stay and show.
            const QVariantList rows =
                sidebarSucceeded(answer) ? sidebarListOf(answer, "follow") : user().followsArray();
            user().setFollowsArray(rows);
            self->m_followArray = rows;
            self->present(true, rows);
        },
        {});
}

// Follows the same path as MouseOnMyFocus, with the list under "tag" and the stored folders as the
// fallback for a refused answer.
void KXSidebarCollections::MouseOnMyCollection() {
    if (qobject_cast<KXFontGroupCreate*>(topmost())) return;
    QPointer<KXSidebarCollections> self(this);
    KXHTTPBUSINESS(this).GetCollectGroupsListSuceess(
        [self](const QVariantMap& answer) {
            if (!self) return;
            const QVariantList rows =
                sidebarSucceeded(answer) ? sidebarListOf(answer, "tag") : user().groupsInfo();
            user().setGroupsInfo(rows);
            self->m_groupArray = rows;
            self->present(false, rows);
        },
        {});
}

// Replaces the pop-up in front, if there is one, and starts watching the pointer afresh. The mode
// and rows are copied into m_shownFrom and m_shownRows because the button report needs them after
// the pop-up has been taken down.
void KXSidebarCollections::present(bool followed, const QVariantList& rows) {
    if (!m_host.view) return;
    removePopupIfTopmost();
    stopMonitor();
    auto* popup = new KXGroupExtendView(m_host.view);
    popup->setDelegate(this);
    popup->setDataA(rows);
    popup->setFrom(followed ? kFollowedMode : KXGroupExtendView::kOwnMode);
    // Beside the navigation, at the height of its entry.
    QWidget* entry = followed ? m_host.focusEntry : m_host.foldersEntry;
    // This is the navigation's right edge in the host's coordinates: a navigation 200 wide at x 0
    // gives 200. mapTo requires the host view to be an ancestor of the navigation, and the same
    // holds for the entry below.
    const int left = m_host.navigation
                         ? m_host.navigation->mapTo(m_host.view, QPoint(m_host.navigation->width(), 0)).x()
                         : 0;
    const int top = entry ? entry->mapTo(m_host.view, QPoint(0, 0)).y() : 0;
    Layout::anchor(popup).left(left).top(top).size(KXGroupExtendView::kWidth, KXGroupExtendView::kHeight);
    popup->show();
    popup->raise();
    m_groupExtendView = popup;
    m_shownFrom = popup->from();
    m_shownRows = rows;
    startMonitor();
}

// A pop-up covered by a dialog or page is left alone here; the pointer watch can still close it.
void KXSidebarCollections::removePopupIfTopmost() {
    if (m_groupExtendView && isTopmost(m_groupExtendView)) removePopup();
}

// The pop-up may be the one calling, through a click report, so it is deleted later and not at
// once. Clearing the member and the parent first means neither this class nor topmost finds it in
// the meantime.
void KXSidebarCollections::removePopup() {
    stopMonitor();
    if (!m_groupExtendView) return;
    KXGroupExtendView* popup = m_groupExtendView;
    m_groupExtendView = nullptr;
    popup->hide();
    popup->setParent(nullptr);
    popup->deleteLater();
}

// A filter on the application sees the events of every object in the main thread, so it is
// installed only while a pop-up is up. The flag keeps the two calls paired.
void KXSidebarCollections::startMonitor() {
    if (m_monitoring) return;
    qApp->installEventFilter(this);
    m_monitoring = true;
}

void KXSidebarCollections::stopMonitor() {
    if (!m_monitoring) return;
    qApp->removeEventFilter(this);
    m_monitoring = false;
}

bool KXSidebarCollections::eventFilter(QObject* watched, QEvent* event) {
    // Events pass on unchanged; only their place is looked at.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
            // Qt delivers a mouse event to the native window object as well as to the widget; only
            // the widget's copy is used.
            if (watched->isWidgetType())
                pointerAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        // Without mouse tracking a widget gets no moves while no button is held, so entering
        // another widget is what tells that the pointer has left.
        case QEvent::Enter:
            if (watched->isWidgetType())
                pointerAt(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::Wheel:
            pointerAt(static_cast<QWheelEvent*>(event)->globalPosition().toPoint());
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// The pop-up and both sidebar entries count as inside, so moving from an entry to its pop-up
// across their shared edge closes nothing. The first place outside them schedules the one close,
// marked by a property on the pop-up itself so that a newer pop-up starts unmarked.
void KXSidebarCollections::pointerAt(const QPoint& globalPos) {
    auto inside = [&globalPos](const QWidget* w) {
        // A missing or invisible widget counts as outside.
        return w && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(globalPos);
    };
    if (!m_groupExtendView || inside(m_groupExtendView) || inside(m_host.focusEntry) ||
        inside(m_host.foldersEntry))
        return;
    QPointer<KXGroupExtendView> popup = m_groupExtendView;
    if (popup->property("closing").toBool()) return;  // one close on its way is enough
    popup->setProperty("closing", true);
    QPointer<KXSidebarCollections> self(this);
    m_scheduler(this, kCloseDelayMs, [self, popup] {
        if (!self || !popup) return;
        // Another pop-up may have been presented during the delay. Then only the old one is
        // deleted, and the new one keeps its place and its event filter.
        if (popup == self->m_groupExtendView)
            self->removePopup();
        else
            popup->deleteLater();
    });
}

// ---------------------------------------------------------------- reports

void KXSidebarCollections::KXGroupExtendCellClik(const QVariantMap& record, const QString& from) {
    removePopupIfTopmost();
    if (!m_host.view) return;
    const int left = m_host.navigation
                         ? m_host.navigation->mapTo(m_host.view, QPoint(m_host.navigation->width(), 0)).x()
                         : 0;
    if (from == KXGroupExtendView::kOwnMode) {
        // The folder page is reused only when it is in front; if something covers it, a new page
        // is made on top. The cast also gives null when there is no page yet.
        auto* page = qobject_cast<KXFontManagerDetailView*>(m_detailView.data());
        if (!page || !isTopmost(page)) {
            page = new KXFontManagerDetailView(m_host.view);
            m_detailView = page;
            Layout::anchor(page).top(0).bottom(0).right(0).left(left);
            page->show();
            page->raise();
        }
        QStringList ids;
        for (const QVariant& f : record.value(QStringLiteral("fonts")).toList()) ids << f.toString();
        // Font ids 12 and 15 become "12,15", the form in which the catalogue read takes them.
        const QString joined = ids.join(QLatin1Char(','));
        QPointer<KXFontManagerDetailView> target(page);
        // The fonts arrive after the read, when the page may have been closed, hence the guarded
        // pointer. The list is shared with the worker so that its contents can be moved into the
        // page without a copy.
        auto open = Dispatch::bound(page, [target](std::shared_ptr<KXFontEntryList> fonts) {
            if (!target) return;
            target->setTabTypeNum(4);
            target->setDataArray(std::move(*fonts));
        });
        // The catalogue read blocks: off the main thread.
        Dispatch::async(Dispatch::Priority::Default, [joined, open] {
            auto fonts = std::make_shared<KXFontEntryList>();
            // An empty folder skips the read but still delivers an empty list, so a reused page
            // doesn't keep showing the previous folder's fonts.
            if (!joined.isEmpty()) *fonts = KXFilterData().recentDataWithIDs(joined);
            open(fonts);
        });
        return;
    }
    // A followed collection: its page over the followed collections.
    if (m_host.switchTo) m_host.switchTo(KXHomePageIdentifier::myFocus);
    if (auto* focusPage = qobject_cast<KXMyfocusSetView*>(topmost())) {
        focusPage->openDetail(record);
        return;
    }
    auto* detail = new KXHomeRecomDetailView(m_host.view);
    Layout::anchor(detail).top(0).bottom(0).left(left).width(310);
    detail->show();
    detail->raise();
    detail->setInfoDic(record);
}

// The flag means different things in the two modes. For own folders true deletes and false
// renames; for followed collections true shares and false asks whether to unfollow.
void KXSidebarCollections::KXGroupExtendBtnClik(const QVariantMap& record, bool fristBtnClick) {
    // The list that reported it may be gone already: its mode and rows are kept.
    const QString from = m_shownFrom;
    const QVariantList rows = m_shownRows;
    removePopupIfTopmost();
    if (!m_host.view) return;
    const QString id = Rules::collectionId(record);
    if (from == KXGroupExtendView::kOwnMode) {
        // The first row is the default folder, which may be neither renamed nor deleted. Whole
        // records are compared, so the rows must be the ones the pop-up was showing.
        if (!rows.isEmpty() && rows.first().toMap() == record)
            refuseDefaultFolder();
        else if (!fristBtnClick)
            openRenameDialog(record);
        else
            openDeleteDialog(record, {});
        return;
    }
    if (fristBtnClick) {
        auto* dialog = new KXShareCollectionGroupView(m_host.view);
        dialog->setGroupID(id);
        pin(m_host.view, dialog);
        return;
    }
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("添加/取消收藏错误"));
    // The dialog that deletes folders also serves for unfollowing; here it gets its texts and the
    // id through setInfo instead of setGroupID.
    auto* dialog = new KXDeleteGroupView(m_host.view);
    dialog->setInfo({{QStringLiteral("title"), QStringLiteral("取消关注的合集")},
                     {QStringLiteral("content"), QStringLiteral("是否取消关注该合集")},
                     {QStringLiteral("id"), id}});
    pin(m_host.view, dialog);
}

// The bottom button creates a folder in the own mode and leads to the recommended collections in
// the followed mode.
void KXSidebarCollections::KXGroupExtendBottomBtnClikFrom(const QString& from) {
    removePopupIfTopmost();
    if (from == KXGroupExtendView::kOwnMode)
        addNewGroup();
    else if (m_host.switchTo)
        m_host.switchTo(KXHomePageIdentifier::recommend);
}

// ---------------------------------------------------------------- folder dialogs

void KXSidebarCollections::refuseDefaultFolder() {
    if (m_host.view)
        MLHudAlert::alertWithWindow(m_host.view->window(), MLHudAlert::Warning, Rules::kDefaultFolderRefused);
}

// Renaming uses the same dialog as creating, given the existing folder's name and id before it is
// shown.
void KXSidebarCollections::openRenameDialog(const QVariantMap& folder) {
    if (!m_host.view) return;
    auto* dialog = new KXFontGroupCreate(m_host.view);
    dialog->setTitle(folder.value(QStringLiteral("tag_name")).toString());
    dialog->setGroupid(Rules::collectionId(folder));
    pin(m_host.view, dialog);
}

void KXSidebarCollections::openDeleteDialog(const QVariantMap& folder, std::function<void()> deleted) {
    if (!m_host.view) return;
    auto* dialog = new KXDeleteGroupView(m_host.view);
    dialog->setGroupID(Rules::collectionId(folder));
    // The callback is optional: with an empty one the dialog's block stays unset. The wrapper
    // drops the record the block is called with.
    if (deleted) dialog->GroupBlock = [deleted = std::move(deleted)](const QVariantMap&) { deleted(); };
    pin(m_host.view, dialog);
}

// ---------------------------------------------------------------- new collections

void KXSidebarCollections::addNewGroup(const QVariantMap& payload) {
    // The payload may carry a font waiting for the new folder, with its present folder ids in
    // tagid and its list row in rowNum. Without a fontid the work ends once the folder is stored.
    if (!m_host.view) return;
    auto* dialog = new KXFontGroupCreate(m_host.view);
    QPointer<KXSidebarCollections> self(this);
    dialog->GroupBlock = [self, payload](const QVariantMap& created) {
        if (!self) return;
        const QString newId = created.value(QStringLiteral("id")).toString();
        // Other pages may have fetched the list meanwhile: the new one goes after theirs.
        self->m_groupArray = user().groupsInfo();
        // The new folder is added to the stored list directly, so it is there without another
        // fetch.
        self->m_groupArray.append(
            QVariantMap{{QStringLiteral("id"), created.value(QStringLiteral("id"))},
                        {QStringLiteral("tag_name"), created.value(QStringLiteral("tag_name"))}});
        user().setGroupsInfo(self->m_groupArray);
        const QString fontid = payload.value(QStringLiteral("fontid")).toString();
        if (fontid.isEmpty()) return;
        const QString list =
            Rules::withNewCollection(payload.value(QStringLiteral("tagid")).toString(), newId);
        const int row = payload.value(QStringLiteral("rowNum")).toInt();
        // The values are captured by copy because the dialog and its block may be gone when the
        // delay ends.
        self->m_scheduler(self, kAddFontDelayMs, [self, list, fontid, row] {
            if (self) self->newTagID(list, fontid, row);
        });
    };
    pin(m_host.view, dialog);
}

void KXSidebarCollections::newTagID(const QString& collectIds, const QString& fontid, int rowNum) {
    // Splitting an empty string would give one empty id, so that case is handled apart. "3,8"
    // gives the two ids 3 and 8.
    const QStringList ids = collectIds.isEmpty() ? QStringList() : collectIds.split(QLatin1Char(','));
    QPointer<KXSidebarCollections> self(this);
    // No owner is passed, and the handlers reach this object only through self, so they can finish
    // after it is gone.
    KXHTTPBUSINESS(nullptr).CollectFontWithFontid(
        fontid, ids,
        [self, fontid, rowNum](const QVariantMap& answer) {
            KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
            // This goes out for every answer, a refused one included; a request that fails
            // outright posts nothing.
            center.post(QStringLiteral("newTagAddFontid"), {{QStringLiteral("fontid"), fontid}});
            if (!sidebarSucceeded(answer)) {
                KXLogDebug(QStringLiteral("---------CollectFontWithFontid 错误:%1")
                               .arg(answer.value(QStringLiteral("message")).toString()));
                return;
            }
            KXHTTPBUSINESS(nullptr).GetCollectGroupsListSuceess(
                [rowNum](const QVariantMap& tags) {
                    // The folders are stored before the notification below, so whoever redraws the
                    // row finds the new list.
                    user().setGroupsInfo(sidebarListOf(tags, "tag"));
                    KXLogDebug(
                        QStringLiteral("---------172最后信息%1--").arg(QString::fromUtf8(Json::write(tags))));
                    KXNotificationCenter::defaultCenter().post(QStringLiteral("refresHomefontViewCell"),
                                                               {{QStringLiteral("rowNum"), rowNum}});
                },
                [](const KXHTTPError& error) {
                    KXLogDebug(QStringLiteral("---------172错误%1--")
                                   .arg(QString::fromUtf8(Json::write(error.userInfo))));
                });
            // The kind falls back to 1 when this object is gone or the host gives no listKind.
            // Kinds 1 and 10 post nothing here, while a kind of 4 does, without waiting for the
            // folder list requested above.
            const int kind = self && self->m_host.listKind ? self->m_host.listKind() : 1;
            if (kind != 1 && kind != 10)
                center.post(QStringLiteral("refreshMyfontViewCell"), {{QStringLiteral("rowNum"), rowNum}});
        },
        [](const KXHTTPError& error) {
            KXLogDebug(
                QStringLiteral("---------错误%1--").arg(QString::fromUtf8(Json::write(error.userInfo))));
        });
}

// Renews just the stored follows; a pop-up already open keeps its rows. A refused answer changes
// nothing, so the earlier list survives.
void KXSidebarCollections::focusExpandNoti() {
    KXHTTPBUSINESS(this).GetFocusGroupsListSuceess(
        [](const QVariantMap& answer) {
            if (sidebarSucceeded(answer)) user().setFollowsArray(sidebarListOf(answer, "follow"));
        },
        {});
}
