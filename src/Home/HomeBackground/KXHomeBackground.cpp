#include "Home/HomeBackground/KXHomeBackground.h"

#include <QPointer>

KXHomeBackground::KXHomeBackground(KXHomeBackgroundHost& host, QObject* parent)
    : QObject(parent),
      m_handover(new KXHomeWebsiteHandover(host, this)),
      m_updateCheck(new KXHourlyUpdateCheck(host, this)),
      m_refresh(new KXRecommendationRefresh(host, this)),
      m_orders(new KXUnpaidOrders(host, this)) {
    QPointer<KXRecommendationRefresh> refresh(m_refresh);
    // "暂不切换" runs the start-up checks the hand-over held back, the refresh timer among them.
    m_handover->setStartRefreshTime([refresh] {
        if (refresh) refresh->checkStartRefreshTime();
    });
}

void KXHomeBackground::start() {
    m_updateCheck->checkIfNeedUpdateVersionEveryHour();
    m_orders->observeNotifications();
}
