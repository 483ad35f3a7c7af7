#pragma once
// The catalogue context kept in memory: values are set by whoever owns them
// (tests, or start-up code before the real services exist).

#include "ServiceCore/DataCore/KXCatalogueContext.h"

#include <QMutex>
#include <functional>
#include <vector>

class KXCatalogueMemoryContext : public KXCatalogueContext {
  public:
    bool islogin() const override;
    QString uid() const override;
    quint64 userType() const override;
    bool isMembership() const override;
    QStringList webActiveFontList() const override;
    QStringList webFamilyFontList() const override;
    void setWebFontLists(const QStringList& active, const QStringList& family) override;
    bool isRefreshWebFontList() const override;
    void setIsRefreshWebFontList(bool value) override;
    QVariantMap recommendInfo() const override;
    QVariantList myfontFilterTags() const override;
    QString recommend() const override;
    QString recommend_font() const override;
    QString cut_length() const override;
    QString memberFontPath(int fontid) const override;
    void rewriteDesignToolFile(bool withMemberFonts) override;

    // uid empty means signed out.
    void setUser(const QString& uid, quint64 userType, bool isMembership);
    void setRecommendInfo(const QVariantMap& value);
    void setMyfontFilterTags(const QVariantList& value);
    // Also ends a pending state: the waiters run on the calling thread.
    void setRecommendation(const QString& recommend, const QString& recommendFont, const QString& cutLength);
    // The recommendation is being fetched: readiness waits for setRecommendation.
    void setRecommendationPending();
    void whenRecommendationReady(std::function<void()> done) override;
    int designToolRewrites() const;

  private:
    mutable QMutex m_mutex;
    QString m_uid;
    quint64 m_userType = 1;
    bool m_isMembership = false;
    QStringList m_webActive;
    QStringList m_webFamily;
    bool m_refreshWebFontList = false;
    QVariantMap m_recommendInfo;
    QVariantList m_myfontFilterTags;
    QString m_recommend;
    QString m_recommendFont;
    QString m_cutLength;
    int m_designToolRewrites = 0;
    bool m_recommendationPending = false;
    std::vector<std::function<void()>> m_recommendationWaiters;
};
