#pragma once
// What a my-fonts row asks of the rest of the program: activation and
// deactivation of a font on the service, the member gate, and the catalogue's
// marketing text of a font. The default goes to the font core, the gate and
// the catalogue; tests install a double.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/Blocks.h"
#include "Platform/Replaceable.h"

#include <QStringList>

class KXMyFontsCellCore : public Replaceable<KXMyFontsCellCore> {
  public:
    virtual ~KXMyFontsCellCore() = default;
    static std::shared_ptr<KXMyFontsCellCore> makeDefault();

    // Exactly one block runs, on any thread.
    virtual void activate(const KXFontBaseModelPtr& model, bool isPurchased, DictBlock success,
                          DictBlock fail);
    virtual void deactivate(const KXFontBaseModelPtr& model, DictBlock success, DictBlock fail);
    // A members' font was clicked by a user without membership.
    virtual void memberFontClick();
    // The catalogue's marketing text of a font ("" when none).
    virtual QString marketingOf(int fontid);
};
