/*
 * Runs a slow timer that switches a faster one on and off. The hourly step handles an ended
 * membership, then compares the store's refresh window with s_refreshTimerRunning and starts or
 * cancels the refresh timer. That timer's step asks the store for new data and either tells the
 * visible list or prepares a sorted catalogue in the user configuration for later.
 */
#include "Home/HomeBackground/KXRecommendationRefresh.h"

#include "Home/HomeBackground/KXHomeBackgroundScheduler.h"
#include "Home/HomeData/KXSortingData.h"
#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QPointer>

namespace {

constexpr int kHourSecs = 3600;


KXRefreshDataCore& store() {
    return KXRefreshDataCore::sharedKXRefreshDataCore();
}

}  // namespace

KXRecommendationRefresh::KXRecommendationRefresh(KXHomeBackgroundHost& host, QObject* parent)
    : QObject(parent), m_host(host) {}

void KXRecommendationRefresh::checkStartRefreshTime() {
    KXLogDebug(QStringLiteral("-------开启一小时循环---------"));
    auto step = Dispatch::bound(this, [this] { setUpNewRcommentDataTimer(); });
    KXHomeBackgroundScheduler::current().execTask(step, 0, kHourSecs, true, kHourlyTimerName);
}

void KXRecommendationRefresh::setUpNewRcommentDataTimer() {
    KXLogDebug(QStringLiteral("-------一小f时循环---------"));
    KXUserCenterConfig& config = user();
    // The end mark is cleared together with the logout, so the next hourly step does not log out
    // again and pull the user back to the all-fonts entry.
    if (config.isMemberLastDay() && config.isEndMember()) {
        config.logOutMember();
        config.setEndMember(false);
        m_host.checkVipAvatarState();
        m_host.selectNavigationEntry(KXHomeBackgroundHost::kAllFontsEntry);
    }
    if (config.isMemberLastDay() &&
        m_host.selectedNavigationTitle() == KXHomeBackgroundHost::kMemberFontsEntry &&
        m_host.topmostPage() == KXHomeTopPage::MemberList)
        m_host.refreshMemberListNotice();

    // Asking also lets the signed-in user start its nightly refresh.
    const bool open = store().isopenRefresh();
    KXHomeBackgroundScheduler& scheduler = KXHomeBackgroundScheduler::current();
    // Acts just on a change: open with no timer starts it, closed with a timer cancels it, and
    // otherwise the timer is left alone. The period is therefore read at the start, and a new
    // recommend_expire() value takes effect when the timer is next started.
    if (open && !s_refreshTimerRunning) {
        s_refreshTimerRunning = true;
        const int every = store().recommend_expire();
        KXLogDebug(QStringLiteral("-------开启推荐刷新-%1--------").arg(every));
        auto step = Dispatch::bound(this, [this] { checkNewRcommentData(); });
        scheduler.execTask(step, 0, every, true, kRefreshTimerName);
    } else if (!open && s_refreshTimerRunning) {
        KXLogDebug(QStringLiteral("-------关闭推荐刷新---------"));
        s_refreshTimerRunning = false;
        scheduler.cancelTask(kRefreshTimerName);
    }
}

void KXRecommendationRefresh::checkNewRcommentData() {
    KXLogDebug(QStringLiteral("-------检查是否有更新数据---------"));
    QPointer<KXRecommendationRefresh> self(this);
    store().hasNewData([self](bool isNew) {
        if (!isNew || !self) return;
        // The selection is read when the answer arrives, not when the question was asked, as the
        // user may have moved on in between.
        if (self->m_host.selectedNavigationTitle() == KXHomeBackgroundHost::kAllFontsEntry) {
            store().setHasNewData(false);
            self->m_host.haveNewRecommentData();
        } else {
            self->upDateCloudFontA();
        }
    });
}

void KXRecommendationRefresh::upDateCloudFontA() {
    // The store's flag stays set: the list re-sorts itself when it is shown again.
    KXSortingData().soringDataBySortType(0, [](KXFontEntryList entries) {
        if (entries.empty()) return;
        user().setCloudFontsA(cloudFontsFromEntries(entries));
    });
}

QVariantList KXRecommendationRefresh::cloudFontsFromEntries(const KXFontEntryList& entries) {
    QVariantList list;
    list.reserve(qsizetype(entries.size()));
    for (const KXFontEntry& entry : entries) list.append(QVariant::fromValue(entry));
    return list;
}

// Elements that do not hold an entry are skipped, so the result can be shorter than the input:
// three elements with one foreign value give two entries, in the same order.
KXFontEntryList KXRecommendationRefresh::entriesOfCloudFonts(const QVariantList& cloudFonts) {
    KXFontEntryList entries;
    entries.reserve(size_t(cloudFonts.size()));
    for (const QVariant& v : cloudFonts)
        if (v.canConvert<KXFontEntry>()) entries.push_back(v.value<KXFontEntry>());
    return entries;
}
