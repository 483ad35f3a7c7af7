#pragma once
// What the catalogue data layer reads from and tells its neighbours: the
// signed-in user, the recommendation refresh, the member-font store and the
// design-tool file. The program installs an
// adapter over those services; until then (and in tests) an in-memory
// KXCatalogueMemoryContext answers. Every member is safe from any thread.

#include "Platform/Replaceable.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class KXCatalogueContext : public Replaceable<KXCatalogueContext> {
  public:
    virtual ~KXCatalogueContext() = default;

    // Signed-in user.
    virtual bool islogin() const = 0;
    virtual QString uid() const = 0;
    virtual quint64 userType() const = 0;  // 16: enterprise account
    virtual bool isMembership() const = 0;
    virtual QStringList webActiveFontList() const = 0;  // font ids as decimal text
    virtual QStringList webFamilyFontList() const = 0;
    // Replaces both lists at once, so a reader sees the old pair or the new one.
    virtual void setWebFontLists(const QStringList& active, const QStringList& family) = 0;
    virtual bool isRefreshWebFontList() const = 0;
    virtual void setIsRefreshWebFontList(bool value) = 0;
    virtual QVariantMap recommendInfo() const = 0;
    virtual QVariantList myfontFilterTags() const = 0;  // {"id": tag id, "fonts": [font ids]}

    // Recommendation refresh: comma lists of font ids and the insert position.
    virtual QString recommend() const = 0;
    virtual QString recommend_font() const = 0;
    virtual QString cut_length() const = 0;
    // done runs (on the main thread, or at once) when the recommendation is
    // held or its first fetch has ended; lists ordered by it wait for this.
    virtual void whenRecommendationReady(std::function<void()> done) { done(); }

    // Member-font store: the file of a member font (absolute path).
    virtual QString memberFontPath(int fontid) const = 0;
    // Design-tool file: reload its font lists and write it (on the main thread).
    virtual void rewriteDesignToolFile(bool withMemberFonts) = 0;

    // current() / currentShared() / setCurrent(): the context of the process;
    // nullptr restores a fresh in-memory one.

  private:
    friend class Replaceable<KXCatalogueContext>;
    static std::shared_ptr<KXCatalogueContext> makeDefault();
};
