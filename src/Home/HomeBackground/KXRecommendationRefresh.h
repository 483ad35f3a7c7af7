#pragma once
// The hourly recommendation step of the main window: it keeps a faster
// refresh timer running only inside the service's refresh window (Tuesday and
// Friday, 12:00 to 24:00 of the service's clock), ends a membership that ran
// out, and lets the signed-in user's nightly refresh start. The refresh timer
// asks the recommendation store for new data: the all-fonts list is told at
// once when it is showing, otherwise the catalogue in home order is prepared
// in the background (KXUserCenterConfig cloudFontsA).
//
// Both timers fire on a background queue; each step runs on the main thread,
// bound to this object, so the navigation is read where it lives.

#include "Home/HomeBackground/KXHomeBackgroundHost.h"
#include "Home/HomeData/KXFontEntry.h"

#include <QObject>
#include <QVariantList>
#include <atomic>

class KXRecommendationRefresh : public QObject {
    Q_OBJECT
  public:
    static inline const QString kHourlyTimerName = QStringLiteral("checkStartRefreshTime");
    static inline const QString kRefreshTimerName = QStringLiteral("checkNewRcommentData");

    explicit KXRecommendationRefresh(KXHomeBackgroundHost& host, QObject* parent = nullptr);

    // Starts (or restarts) the hourly step: the first at once.
    void checkStartRefreshTime();
    // The hourly step.
    void setUpNewRcommentDataTimer();
    // The refresh step.
    void checkNewRcommentData();
    // Re-sorts the catalogue in home order in the background; an empty result
    // keeps the previous one.
    void upDateCloudFontA();

    // The refresh timer runs (process-wide, like the timer itself).
    static bool isRefreshTimerRunning() { return s_refreshTimerRunning.load(); }
    // The entries of cloudFontsA: each element holds one KXFontEntry.
    static QVariantList cloudFontsFromEntries(const KXFontEntryList& entries);
    static KXFontEntryList entriesOfCloudFonts(const QVariantList& cloudFonts);

  private:
    KXHomeBackgroundHost& m_host;
    static inline std::atomic<bool> s_refreshTimerRunning{false};
};
