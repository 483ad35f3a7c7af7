/*
 * Answers the catalogue's questions from plain fields that share one mutex. Getters return copies
 * made under the lock, so a value already handed out does not change when a setter runs later.
 * Callbacks that ask for the recommendation while it is pending are queued, and setRecommendation
 * runs them once the new texts are in place. Callbacks run with the mutex released, since they may
 * call back into this object.
 */
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"

#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMD5.h"

#include <QMutexLocker>

bool KXCatalogueMemoryContext::islogin() const {
    QMutexLocker lock(&m_mutex);
    // Sign-in has no flag of its own; it follows from the uid.
    return !m_uid.isEmpty();
}

QString KXCatalogueMemoryContext::uid() const {
    QMutexLocker lock(&m_mutex);
    return m_uid;
}

quint64 KXCatalogueMemoryContext::userType() const {
    QMutexLocker lock(&m_mutex);
    return m_userType;
}

bool KXCatalogueMemoryContext::isMembership() const {
    QMutexLocker lock(&m_mutex);
    return m_isMembership;
}

QStringList KXCatalogueMemoryContext::webActiveFontList() const {
    QMutexLocker lock(&m_mutex);
    return m_webActive;
}

QStringList KXCatalogueMemoryContext::webFamilyFontList() const {
    QMutexLocker lock(&m_mutex);
    return m_webFamily;
}

void KXCatalogueMemoryContext::setWebFontLists(const QStringList& active, const QStringList& family) {
    QMutexLocker lock(&m_mutex);
    m_webActive = active;
    m_webFamily = family;
}

bool KXCatalogueMemoryContext::isRefreshWebFontList() const {
    QMutexLocker lock(&m_mutex);
    return m_refreshWebFontList;
}

void KXCatalogueMemoryContext::setIsRefreshWebFontList(bool value) {
    QMutexLocker lock(&m_mutex);
    m_refreshWebFontList = value;
}

QVariantMap KXCatalogueMemoryContext::recommendInfo() const {
    QMutexLocker lock(&m_mutex);
    return m_recommendInfo;
}

QVariantList KXCatalogueMemoryContext::myfontFilterTags() const {
    QMutexLocker lock(&m_mutex);
    return m_myfontFilterTags;
}

QString KXCatalogueMemoryContext::recommend() const {
    QMutexLocker lock(&m_mutex);
    return m_recommend;
}

QString KXCatalogueMemoryContext::recommend_font() const {
    QMutexLocker lock(&m_mutex);
    return m_recommendFont;
}

QString KXCatalogueMemoryContext::cut_length() const {
    QMutexLocker lock(&m_mutex);
    return m_cutLength;
}

// Needs no lock, as it reads no field. The id is digested as decimal text, so font 12 gives the
// digest of "12". Nothing here checks that the file exists.
QString KXCatalogueMemoryContext::memberFontPath(int fontid) const {
    // The store names its files by a digest of the font id.
    return KXPaths::memberFontsDir() + "/" + KXMD5::md5String(QString::number(fontid));
}

// Writes no file: a request of either kind adds one to the count that designToolRewrites()
// returns.
void KXCatalogueMemoryContext::rewriteDesignToolFile(bool) {
    QMutexLocker lock(&m_mutex);
    ++m_designToolRewrites;
}

int KXCatalogueMemoryContext::designToolRewrites() const {
    QMutexLocker lock(&m_mutex);
    return m_designToolRewrites;
}

void KXCatalogueMemoryContext::setUser(const QString& uid, quint64 userType, bool isMembership) {
    QMutexLocker lock(&m_mutex);
    m_uid = uid;
    m_userType = userType;
    m_isMembership = isMembership;
}

void KXCatalogueMemoryContext::setRecommendInfo(const QVariantMap& value) {
    QMutexLocker lock(&m_mutex);
    m_recommendInfo = value;
}

void KXCatalogueMemoryContext::setMyfontFilterTags(const QVariantList& value) {
    QMutexLocker lock(&m_mutex);
    m_myfontFilterTags = value;
}

void KXCatalogueMemoryContext::setRecommendation(const QString& recommend, const QString& recommendFont,
                                                 const QString& cutLength) {
    std::vector<std::function<void()>> waiters;
    {
        QMutexLocker lock(&m_mutex);
        m_recommend = recommend;
        m_recommendFont = recommendFont;
        m_cutLength = cutLength;
        // Cleared under the same lock that takes the queue: a callback arriving now is either in
        // the queue taken here or finds nothing pending and runs at once, so none is left behind.
        m_recommendationPending = false;
        waiters.swap(m_recommendationWaiters);
    }
    // The mutex must be free here: QMutex is not recursive, and a waiter that calls recommend()
    // would otherwise deadlock.
    for (const auto& done : waiters) done();
}

// Leaves the old texts readable and the queue as it is, so a second call while pending changes
// nothing.
void KXCatalogueMemoryContext::setRecommendationPending() {
    QMutexLocker lock(&m_mutex);
    m_recommendationPending = true;
}

void KXCatalogueMemoryContext::whenRecommendationReady(std::function<void()> done) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_recommendationPending) {
            m_recommendationWaiters.push_back(std::move(done));
            return;
        }
    }
    done();
}
