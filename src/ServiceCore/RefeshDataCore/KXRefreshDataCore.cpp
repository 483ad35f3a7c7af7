/*
 * Fetches the recommendation document, keeps its last entry and version, and decides whether the
 * refresh window is open. Two paths fill the entry: hasNewData(), which compares versions, and
 * fetchEntry(), which serves the first use and leaves the version alone. Callers waiting in
 * m_entryWaiters are released by whichever path gets there first. m_mutex guards the shared
 * fields; it is not recursive, so callbacks and nested calls run after it is released.
 */
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"

#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/DocumentFetch.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QLocale>
#include <QMutexLocker>
#include <QUrl>

namespace {

constexpr qint64 kServiceOffsetSecs = 28800;
constexpr int kDefaultExpire = 3600;

// The last element of the document's "data", when it is an entry.
std::optional<QVariantMap> lastEntry(const QVariantMap& document) {
    const QVariantList data = document.value(QStringLiteral("data")).toList();
    // The emptiness test comes first because last() needs a non-empty list.
    if (data.isEmpty() || data.last().typeId() != QMetaType::QVariantMap) return std::nullopt;
    return data.last().toMap();
}

std::optional<QString> versionOf(const QVariantMap& document) {
    const QVariant v = document.value(QStringLiteral("version"));
    // A missing and a null version are treated alike; others are compared as text.
    if (Json::isNull(v)) return std::nullopt;
    return Json::toText(v);
}

}  // namespace

KXRefreshDataCore& KXRefreshDataCore::sharedKXRefreshDataCore() {
    static KXRefreshDataCore* core = new KXRefreshDataCore;  // lives as long as the process
    return *core;
}

void KXRefreshDataCore::recommendDicByFileUrl(DocumentBlock done) {
    // The time as query text asks every fetch for a fresh copy.
    const QString address = UserDefaults::standard().string(KXDefaultsKey::recommend_url) +
                            QStringLiteral("?%1").arg(getCrurrentTime());
    DocumentFetch::getText(QUrl(address), [done = std::move(done)](bool ok, const QByteArray& body) {
        // A failed fetch and a text that is no JSON object both reach done as nothing.
        done(ok ? jsonstrToDicWithJStr(QString::fromUtf8(body)) : std::nullopt);
    });
}

void KXRefreshDataCore::hasNewData(BoolBlock done) {
    recommendDicByFileUrl([this, done = std::move(done)](const std::optional<QVariantMap>& document) {
        bool isNew = false;
        std::vector<std::function<void()>> waiters;
        if (document) {
            const std::optional<QString> version = versionOf(*document);
            QMutexLocker lock(&m_mutex);
            // A document without a version counts as new every time.
            if (!version || version != m_version) {
                m_version = version;
                // The entry is replaced together with the version, so a new document without a
                // usable entry leaves none held.
                m_homeRecommendDic = lastEntry(*document);
                isNew = true;
            }
            // Without an entry the waiters stay queued for fetchEntry(), which releases them in
            // either case.
            if (m_homeRecommendDic) waiters.swap(m_entryWaiters);
        }
        // Run without the lock, because a waiter may call a getter that takes it.
        for (const auto& ready : waiters) ready();
        if (done) done(isNew);
    });
}

void KXRefreshDataCore::setHasNewData(bool value) {
    QMutexLocker lock(&m_mutex);
    m_hasNewData = value;
}

void KXRefreshDataCore::setOpenRefresh(bool value) {
    QMutexLocker lock(&m_mutex);
    m_openRefresh = value;
}

void KXRefreshDataCore::setRecommend(const QString& value) {
    QMutexLocker lock(&m_mutex);
    m_recommend = value;
}

void KXRefreshDataCore::setRecommend_font(const QString& value) {
    QMutexLocker lock(&m_mutex);
    m_recommend_font = value;
}

void KXRefreshDataCore::setCut_length(const QString& value) {
    QMutexLocker lock(&m_mutex);
    m_cut_length = value;
}

QVariantMap KXRefreshDataCore::homeRecommendDic() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_homeRecommendDic) return *m_homeRecommendDic;
    }
    // Called after the lock's block has ended, since fetchEntry() takes the same mutex.
    fetchEntry();
    return {};
}

void KXRefreshDataCore::fetchEntry() {
    {
        QMutexLocker lock(&m_mutex);
        // The flag is tested and set under one lock, so calls made at the same time start a single
        // fetch.
        if (m_homeRecommendDic || m_fetchingEntry) return;
        m_fetchingEntry = true;
    }
    // The fetch hops to the main thread; it may be asked for from any thread.
    Dispatch::runOnMain([this] {
        recommendDicByFileUrl([this](const std::optional<QVariantMap>& document) {
            std::vector<std::function<void()>> waiters;
            {
                QMutexLocker lock(&m_mutex);
                m_fetchingEntry = false;
                // hasNewData may have taken a newer entry meanwhile.
                if (document && !m_homeRecommendDic) m_homeRecommendDic = lastEntry(*document);
                // Released even after a failed fetch, so that nobody waits for ever. With the flag
                // cleared, the next request fetches again.
                waiters.swap(m_entryWaiters);
            }
            for (const auto& done : waiters) done();
        });
    });
}

void KXRefreshDataCore::whenHomeRecommendDicReady(std::function<void()> done) {
    {
        QMutexLocker lock(&m_mutex);
        // Testing and queuing under one lock means an entry arriving in between cannot be missed.
        // Clearing done marks it as queued for the code below.
        if (!m_homeRecommendDic) {
            m_entryWaiters.push_back(std::move(done));
            done = nullptr;
        }
    }
    if (done) {
        Dispatch::runOnMain(std::move(done));
        return;
    }
    fetchEntry();
}

QString KXRefreshDataCore::entryValue(const char* key) {
    // Reading a value while no entry is held also starts the fetch and gives the text of an absent
    // value.
    return Json::toText(homeRecommendDic().value(QString::fromLatin1(key)));
}

QString KXRefreshDataCore::recommend() {
    return entryValue("recommend");
}

QString KXRefreshDataCore::recommend_font() {
    return entryValue("recommend_font");
}

QString KXRefreshDataCore::cut_length() {
    return entryValue("cut_length");
}

int KXRefreshDataCore::recommend_expire() {
    QMutexLocker lock(&m_mutex);
    // The default is written back, so 0 or -5 becomes 3600 in the field too.
    if (m_recommend_expire <= 0) m_recommend_expire = kDefaultExpire;
    return m_recommend_expire;
}

void KXRefreshDataCore::setRecommend_expire(int seconds) {
    QMutexLocker lock(&m_mutex);
    m_recommend_expire = seconds;
}

bool KXRefreshDataCore::isopenRefresh() {
    KXUserCenterConfig::sharedKXUserCenterConfig().updateLoginInfo();
    // The moment stays marked as UTC but shows the service's clock: Tuesday 04:00 UTC becomes
    // Tuesday 12:00 and is inside, Tuesday 16:00 UTC becomes Wednesday 00:00 and is outside.
    return isRefreshTime(Clock::current().now().toUTC().addSecs(kServiceOffsetSecs));
}

bool KXRefreshDataCore::isRefreshTime(const QDateTime& serviceTime) {
    // The C locale gives English day names whatever the system language; the search for "Tue" and
    // "Fri" depends on that.
    const QString dateText =
        QLocale::c().toString(serviceTime, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    KXLogDebug(QStringLiteral("-----检查时间 阿里时间字符串：%1  -----").arg(dateText));
    if (!dateText.contains(QStringLiteral("Tue")) && !dateText.contains(QStringLiteral("Fri"))) {
        KXLogDebug(QStringLiteral("-----非周二周五 阿里时间字符串：%1  -----").arg(dateText));
        return false;
    }
    // "HH:mm" runs to 23:59, so the upper bound of "24:00" always holds.
    if (serviceTime.time().hour() < 12) {
        KXLogDebug(QStringLiteral("-----非12-24点 阿里时间字符串：%1  -----").arg(dateText));
        return false;
    }
    KXLogDebug(QStringLiteral("-----开启刷新 阿里时间字符串：%1  ----—-").arg(dateText));
    return true;
}

qint64 KXRefreshDataCore::getCrurrentTime() {
    // Not a true epoch value: 1000 seconds UTC gives 29800.
    return Clock::current().secsSinceEpoch() + kServiceOffsetSecs;
}

std::optional<QVariantMap> KXRefreshDataCore::jsonstrToDicWithJStr(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QString error;
    const QVariant value = Json::parse(text.toUtf8(), &error);
    if (!value.isValid()) {
        KXLogError(QStringLiteral("json解析失败：%1").arg(error));
        return std::nullopt;
    }
    // A valid JSON array or number ends here, without a log line.
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return value.toMap();
}
