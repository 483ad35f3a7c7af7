#pragma once
// The service's recommendation document: which catalogue fonts the home list
// recommends and in which order. Holds the newest entry of the document, tells
// whether the service has published a new version, and says when the client
// may look for one (Tuesdays and Fridays, 12:00 to midnight of the service's
// time, eight hours ahead of UTC).
//
// The document is fetched without blocking the caller; answers arrive on the
// main thread. The getters are safe from any thread.

#include "Platform/Blocks.h"

#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

class KXRefreshDataCore {
  public:
    using DocumentBlock = std::function<void(const std::optional<QVariantMap>& document)>;

    static KXRefreshDataCore& sharedKXRefreshDataCore();
    KXRefreshDataCore(const KXRefreshDataCore&) = delete;
    KXRefreshDataCore& operator=(const KXRefreshDataCore&) = delete;

    // Fetches the document at "recommend_url"; done gets it, or nothing when it
    // cannot be read or is no JSON object, once, on the main thread.
    void recommendDicByFileUrl(DocumentBlock done);
    // Fetches the document; when its version differs from the held one, takes
    // its version and last entry and answers true. Otherwise false, and the
    // held state stays. done runs once, on the main thread.
    void hasNewData(BoolBlock done);
    void setHasNewData(bool value);

    // The held entry. While none is held it is empty and a fetch is started
    // that holds the document's last entry when it arrives.
    QVariantMap homeRecommendDic();
    // done runs on the main thread once an entry is held, or once the fetch
    // for it has ended without one (it has a time-out). At once when held.
    void whenHomeRecommendDicReady(std::function<void()> done);
    // Comma lists of font ids, and the insert position of the web-activated
    // ids as decimal text; "" while absent.
    QString recommend();
    QString recommend_font();
    QString cut_length();
    // Values kept beside the held entry; the getters above read the entry, not these.
    void setOpenRefresh(bool value);
    void setRecommend(const QString& value);
    void setRecommend_font(const QString& value);
    void setCut_length(const QString& value);

    // Seconds between refresh checks; 3600 when unset or not positive.
    int recommend_expire();
    void setRecommend_expire(int seconds);

    // Inside the refresh window (also lets the signed-in user schedule its nightly refresh).
    bool isopenRefresh();
    // The refresh window at a moment of the service's time.
    static bool isRefreshTime(const QDateTime& serviceTime);

    // The service's time in whole seconds since 1970 (UTC advanced by eight hours).
    static qint64 getCrurrentTime();
    // The JSON object of a text; nothing for no text or a parse error (logged).
    static std::optional<QVariantMap> jsonstrToDicWithJStr(const QString& text);

  private:
    KXRefreshDataCore() = default;
    QString entryValue(const char* key);
    // Starts the first-use fetch unless one runs; the caller holds no lock.
    void fetchEntry();

    mutable QMutex m_mutex;
    std::optional<QString> m_version;
    std::optional<QVariantMap> m_homeRecommendDic;
    bool m_fetchingEntry = false;
    std::vector<std::function<void()>> m_entryWaiters;
    bool m_hasNewData = false;
    bool m_openRefresh = false;
    QString m_recommend;
    QString m_recommend_font;
    QString m_cut_length;
    int m_recommend_expire = 0;
};
