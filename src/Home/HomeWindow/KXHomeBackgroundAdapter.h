#pragma once
// The main window's side of its background services: one per controller, a
// child of it, made the first time a background hook runs for that controller
// (the controller's view loading). It answers the services' questions from
// the controller's navigation and page stack and lays the search page for a
// website hand-over.

#include "Home/HomeBackground/KXHomeBackground.h"
#include "Home/HomeBackground/KXHomeBackgroundHost.h"
#include "Home/Search/KXHomeSearchView.h"

#include <QObject>

class KXHomeViewController;

class KXHomeBackgroundAdapter : public QObject, public KXHomeBackgroundHost, public KXHomeSearchViewDelegate {
    Q_OBJECT
  public:
    // The controller's adapter, made on first use.
    static KXHomeBackgroundAdapter* of(KXHomeViewController* home);

    KXHomeBackground& background() { return *m_background; }

    // Starts the hourly update check once per controller.
    void startUpdateCheck();

    // KXHomeBackgroundHost
    QWidget* homeView() override;
    QWidget* applicationContentView() override;
    QString selectedNavigationTitle() override;
    void selectNavigationEntry(const QString& title) override;
    int currentPageCode() override;
    KXHomeTopPage topmostPage() override;
    void removeTopmostPage() override;
    void addPersonalCenterPage() override;
    void refreshPersonalCenterBadge() override;
    void refreshMemberListNotice() override;
    void addSearchPageWithFont(const KXFontBaseModelPtr& font) override;
    void refreshCurrentPageFromWebsite() override;
    void haveNewRecommentData() override;
    void loginClick() override;
    void logoutBussiness() override;
    void openSettingViewShowWebFontsList() override;
    void checkUserTrialActivity() override;
    void userTrialActivityBtnClick() override;
    void checkVipAvatarState() override;
    void showAppUpdateWindow() override;

    // KXHomeSearchViewDelegate
    void memberButtonClicked() override;

  private:
    explicit KXHomeBackgroundAdapter(KXHomeViewController* home);

    KXHomeViewController* m_home;
    KXHomeBackground* m_background;
    bool m_updateCheckStarted = false;
};
