#pragma once
// What the signed-in user record asks of its neighbours: membership rules and
// font look-ups in the catalogue, the member-font store, the design-tool file,
// the theme and the application shell's catalogue data check. The program
// installs an adapter over those services; until then (and in tests) the
// defaults answer nothing and do nothing. Members may be called from any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "Platform/Replaceable.h"

// A catalogue font as the enterprise-font registration needs it.
struct KXUserCatalogueFont {
    int fontid = 0;
    QString marketing;
};

class KXUserCenterServices : public Replaceable<KXUserCenterServices> {
  public:
    virtual ~KXUserCenterServices() = default;

    // Catalogue: the rule row of a membership kind ({"rule", "content"}), empty without one.
    virtual QVariantMap vipInfoByViptype(const QString& vipType);
    // Catalogue: the fonts a search for the word finds, families flattened.
    virtual QList<KXUserCatalogueFont> searchDataByword(const QString& word);

    // Member-font store: the ids of the cached member fonts.
    virtual QStringList memoryMemberFontsList();
    virtual void loadAllMemberFonts() {}
    virtual void unLoadAllMemberFonts() {}
    virtual void loadMemberFontWithPath(const QString& fontid) { Q_UNUSED(fontid); }
    virtual void unLoadMemberFontWithPath(const QString& fontid) { Q_UNUSED(fontid); }
    virtual void loadOtherFontWithPath(const QString& fontid) { Q_UNUSED(fontid); }

    // Design-tool activation file: forget its list and delete the file.
    virtual void removeJsDesignJsonfile() {}
    // Theme: apply the current day/night set again.
    virtual void reapplyTheme() {}
    // Application shell: ask the service for changed catalogue data and apply it.
    virtual void setUPINITData() {}

    // current(), currentShared() and setCurrent() come from Replaceable.

  private:
    friend class Replaceable<KXUserCenterServices>;
    static std::shared_ptr<KXUserCenterServices> makeDefault() { return std::make_shared<KXUserCenterServices>(); }
};
