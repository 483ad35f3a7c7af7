#include "ServiceCore/FontsCore/KXAppChooser.h"

#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct NameTest {
    const char16_t* name;
    bool exact;
};

// Indexed by type.
constexpr NameTest kTests[] = {
    {u"Microsoft Word", false}, {u"Microsoft PowerPoint", false},
    {u"Photoshop", false},      {u"Adobe Illustrator", false},
    {u"InDesign", false},       {u"Sketch", false},
    {u"WPS Office", true},      {u"Keynote 讲演", false},
};

QMutex lastNameMutex;
QString lastName;

}  // namespace

KXAppChoice KXAppChooser::choose(const QStringList& ownerNamesFrontToBack) {
    for (const QString& owner : ownerNamesFrontToBack) {
        for (int type = 0; type < int(std::size(kTests)); ++type) {
            const QString name = QString::fromUtf16(kTests[type].name);
            if (kTests[type].exact ? owner == name : owner.contains(name)) return {type, owner};
        }
    }
    return {};
}

KXAppChoice KXAppChooser::chooseFrontmost() {
    const KXAppChoice choice = choose(Workspace::shared().windowOwnerNames());
    if (choice.type != KXAppTypeNone) {
        {
            QMutexLocker lock(&lastNameMutex);
            lastName = choice.ownerName;
        }
        KXLogDebug(QStringLiteral("----%1----%2").arg(choice.type).arg(choice.ownerName));
    }
    return choice;
}

QString KXAppChooser::lastApplicationName() {
    QMutexLocker lock(&lastNameMutex);
    return lastName;
}
