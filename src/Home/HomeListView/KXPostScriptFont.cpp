/*
 * Maps PostScript names to family names through a table that lasts for the whole run, and builds
 * each font from the system font with its family swapped.
 */
#include "Home/HomeListView/KXPostScriptFont.h"

#include "Platform/FontServices/FontServices.h"
#include "Platform/UI/Fonts/SystemFont.h"

#include <QFontDatabase>
#include <QHash>

namespace KXPostScriptFont {

QFont fontOfPostScriptName(const QString& psName, qreal size) {
    static QHash<QString, QString> families;
    QString family;
    if (!psName.isEmpty()) {
        auto it = families.constFind(psName);
        if (it == families.cend()) {
            QString found;
            if (auto face = FontServices::shared().fontWithPostScriptName(psName)) {
                const int id = QFontDatabase::addApplicationFont(face->path);
                const QStringList names =
                    id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
                if (!names.isEmpty()) found = names.first();
            }
            // A failed lookup is stored too, as an empty family, so the name is not searched for
            // again and the system font is returned unchanged.
            it = families.insert(psName, found);
        }
        family = *it;
    }
    QFont font = systemFontOfSize(size);
    if (!family.isEmpty()) font.setFamily(family);
    return font;
}

}  // namespace KXPostScriptFont
