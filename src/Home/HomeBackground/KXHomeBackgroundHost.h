#pragma once
// What the main window's background services need of the window's controller.
// The controller implements it and hands itself to KXHomeBackground; every
// call is made on the main thread, so the navigation and page stack are read
// where they live.

#include "Home/HomeData/KXFontBaseModel.h"

#include <QString>

class QWidget;

// The pages the background services look for on top of the controller's view.
enum class KXHomeTopPage {
    Other,
    Cart,            // KXFontsSaleList
    PersonalCenter,  // KXPersonalCenterMyView
    Settings,        // KXSettingUpadateView
    MemberList,      // KXMemberListView
};

class KXHomeBackgroundHost {
  public:
    // Navigation titles the services switch to.
    static inline const QString kAllFontsEntry = QStringLiteral("全部字体");
    static inline const QString kMemberFontsEntry = QStringLiteral("会员商用");

    virtual ~KXHomeBackgroundHost() = default;

    // The controller's view: sheets and the cart dot are laid over it.
    virtual QWidget* homeView() = 0;
    // The content of the application's main window (AppDelegate::showWindow),
    // where the ready-to-restart notice goes; nullptr when there is none.
    virtual QWidget* applicationContentView() = 0;

    // --- navigation and pages ---
    // Title of the selected navigation entry ("全部字体", "会员商用", ...).
    virtual QString selectedNavigationTitle() = 0;
    // Selects the entry with that title as a click would (tabViewTouched:).
    virtual void selectNavigationEntry(const QString& title) = 0;
    // The current page code (20 settings, 21 personal centre, ...).
    virtual int currentPageCode() = 0;
    virtual KXHomeTopPage topmostPage() = 0;
    // Removes the topmost page laid over the base list.
    virtual void removeTopmostPage() = 0;
    // Adds a personal centre page filling the controller's view.
    virtual void addPersonalCenterPage() = 0;
    // Refreshes the unpaid-orders badge of the personal centre page on top, in
    // place: its dialogs, scroll position and data stay.
    virtual void refreshPersonalCenterBadge() = 0;
    // Shows the expiry notice of the member fonts page on top.
    virtual void refreshMemberListNotice() = 0;
    // Adds a search page over the base list that shows font.
    virtual void addSearchPageWithFont(const KXFontBaseModelPtr& font) = 0;
    // Refreshes the current page as after a website hand-over.
    virtual void refreshCurrentPageFromWebsite() = 0;
    // Tells the catalogue list that new recommendation data arrived.
    virtual void haveNewRecommentData() = 0;

    // --- account and membership ---
    virtual void loginClick() = 0;
    virtual void logoutBussiness() = 0;
    // Switches the show-activated setting on, locally and on the service.
    virtual void openSettingViewShowWebFontsList() = 0;
    virtual void checkUserTrialActivity() = 0;
    virtual void userTrialActivityBtnClick() = 0;
    virtual void checkVipAvatarState() = 0;

    // Hides the main window and opens the update window.
    virtual void showAppUpdateWindow() = 0;
};
