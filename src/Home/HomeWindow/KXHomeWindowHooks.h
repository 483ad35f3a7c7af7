#pragma once
// Work the main window hands to other areas of the program, as replaceable
// functions: the integrator sets them once at start-up; until then each does
// nothing (or the small default noted). Every hook gets the controller; the
// controller's view is the parent of anything a hook lays over the window.
// Main thread only.

#include <QUrl>
#include <QVariantMap>
#include <functional>

class KXHomeViewController;
class KXHomeListView;
class KXHomeSidebarLists;
struct KXNotification;

struct KXHomeWindowHooks {
    using Step = std::function<void(KXHomeViewController* home)>;
    using Event = std::function<void(KXHomeViewController* home, const KXNotification& notification)>;
    using ListStep = std::function<void(KXHomeListView* list)>;

    static KXHomeWindowHooks& shared();

    // Website hand-over: acts on KXGlobalDataBase browserType and sets it back to 0.
    Step webBrowserhandel;
    // Web-activated fonts downloaded after start and when the window goes out of sight.
    Step downloadWebFontsList;
    // Hourly update check, and the update prompt when the window appears.
    Step checkIfNeedUpdateVersionEveryHour;
    Step showUpdateAlertView;
    // The update window: for "updateappnoti" (payload {"content", "version"}),
    // and brought to the front again (showAppUpdateWindow).
    Event upDateAppNoti;
    Step showAppUpdateWindow;
    // Recommendation refresh: the hourly step, and the re-sort of the catalogue.
    Step checkStartRefreshTime;
    Step upDateCloudFontA;
    // Cart and orders: the badges, "cellBuyCartsClick" and "buyCartsGoToOrder".
    Step upDateBuyCartState;
    Event cellBuyCartsClick;
    Event buyCartsGoToOrder;
    // Sidebar folders and followed collections: "createNewGroup",
    // "KXHomeRecomAttention", the hover pop-ups and the questionnaire button.
    Event addNewGroup;
    Event focusExpandNoti;
    Step MouseOnMyFocus;
    Step MouseOnMyCollection;
    Step alertBtnClick;
    // The window's folder and followed-collection lists with their dialogs,
    // for the column's tables (none: the tables stay empty).
    std::function<KXHomeSidebarLists*(KXHomeViewController* home)> sidebarLists;

    // Operations of the catalogue list the window calls; the defaults use what
    // the list offers today.
    std::function<void(KXHomeListView* list, const QVariantMap& vocabulary)> setFilterDataDic;
    ListStep refreshHomeListData;
    ListStep haveNewRecommentData;
    ListStep refreshLatestWordView;
    ListStep refreshMemberUIData;

    // Opens an address in the desktop's browser (default: openInDesktopBrowser).
    std::function<bool(const QUrl& url)> openURL;
    // The workspace's opener.
    static bool openInDesktopBrowser(const QUrl& url);

  private:
    KXHomeWindowHooks();
};
