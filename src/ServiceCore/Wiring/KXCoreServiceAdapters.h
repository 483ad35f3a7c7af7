#pragma once
// Connects the core services to each other. Several services reach their
// neighbours through small interfaces (so each can be built and tested alone);
// the program calls installCoreServiceAdapters() once at start to put the real
// services behind those interfaces.

#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "UserCenter/KXUserCenterServices.h"

// The catalogue data layer over the signed-in user, the recommendation refresh,
// the member-font store and the design-tool file.
class KXCatalogueServicesContext : public KXCatalogueContext {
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
    void whenRecommendationReady(std::function<void()> done) override;
    QString memberFontPath(int fontid) const override;
    void rewriteDesignToolFile(bool withMemberFonts) override;
};

// The signed-in user's neighbours: catalogue, member-font store, design-tool
// file and theme. The application shell's data check belongs to the shell,
// which subclasses this to add it.
class KXUserCenterCoreServices : public KXUserCenterServices {
  public:
    QVariantMap vipInfoByViptype(const QString& vipType) override;
    QList<KXUserCatalogueFont> searchDataByword(const QString& word) override;
    QStringList memoryMemberFontsList() override;
    void loadAllMemberFonts() override;
    void unLoadAllMemberFonts() override;
    void loadMemberFontWithPath(const QString& fontid) override;
    void unLoadMemberFontWithPath(const QString& fontid) override;
    void loadOtherFontWithPath(const QString& fontid) override;
    void removeJsDesignJsonfile() override;
    void reapplyTheme() override;
    void setUPINITData() override;
};

// Installs the adapters above and the hooks of the endpoint layer and the
// font-name reader. userServices replaces the user-centre adapter (the
// application passes a subclass with the data-check step).
void installCoreServiceAdapters(std::shared_ptr<KXUserCenterServices> userServices = nullptr);
