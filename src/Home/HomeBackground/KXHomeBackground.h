#pragma once
// The main window's background services in one object the controller owns:
// the website hand-over, the hourly update check, the recommendation refresh
// and the unpaid orders with the cart hand-over, all talking to the window
// through its KXHomeBackgroundHost.
//
//   m_background = new KXHomeBackground(*this, this);     // when the view loads
//   m_background->start();                                // hourly update timer, order notifications
//   m_background->handover().webBrowserhandel();          // from KXBrowserHandoverTarget
//   m_background->refresh().checkStartRefreshTime();      // 1.5 s after load, no hand-over pending
//   m_background->updateCheck().showUpdateAlertView();    // each time the view is shown

#include "Home/HomeBackground/KXHomeBackgroundHost.h"
#include "Home/HomeBackground/KXHomeWebsiteHandover.h"
#include "Home/HomeBackground/KXHourlyUpdateCheck.h"
#include "Home/HomeBackground/KXRecommendationRefresh.h"
#include "Home/HomeBackground/KXUnpaidOrders.h"

#include <QObject>

class KXHomeBackground : public QObject {
    Q_OBJECT
  public:
    // host outlives this object.
    explicit KXHomeBackground(KXHomeBackgroundHost& host, QObject* parent = nullptr);

    // Starts the hourly update check and observes the order notifications.
    void start();

    KXHomeWebsiteHandover& handover() { return *m_handover; }
    KXHourlyUpdateCheck& updateCheck() { return *m_updateCheck; }
    KXRecommendationRefresh& refresh() { return *m_refresh; }
    KXUnpaidOrders& orders() { return *m_orders; }

  private:
    KXHomeWebsiteHandover* m_handover;
    KXHourlyUpdateCheck* m_updateCheck;
    KXRecommendationRefresh* m_refresh;
    KXUnpaidOrders* m_orders;
};
