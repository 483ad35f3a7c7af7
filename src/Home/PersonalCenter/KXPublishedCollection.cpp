/*
 * Derives display values from collection records and company names, keeping no state between
 * calls. Pictures and counts are read from a record with defaults for absent fields, while the
 * badge functions work on a name alone.
 */
#include "Home/PersonalCenter/KXPublishedCollection.h"

#include "Platform/Json/Json.h"

#include <cmath>

namespace KXPublishedCollection {

QString statePicture(const QVariantMap& record) {
    // A record without is_publish counts as 0 and shows the waiting picture.
    const qint64 state = Json::toInt(record.value(QStringLiteral("is_publish")), 0);
    const bool encrypted = Json::toInt(record.value(QStringLiteral("is_encrypt")), 0) != 0;
    switch (state) {
        case 0:
            return QStringLiteral("fontManagerStateWait");
        case 1:
            return QStringLiteral("fontManagerStateChecking");
        case 3:
            return QStringLiteral("fontManagerStateNoPass");
        // Takes 2 and also values outside the known states.
        default:
            return encrypted ? QStringLiteral("fontManagerStatehalfPub")
                             : QStringLiteral("fontManagerStateallPub");
    }
}

int fontCount(const QVariantMap& record) {
    return int(record.value(QStringLiteral("fonts")).toList().size());
}

QString fontCountText(const QVariantMap& record) {
    return QStringLiteral("共%1款").arg(fontCount(record));
}

QString companyNameText(const QString& name) {
    // Whole characters, never half of a surrogate pair.
    const QList<uint> characters = name.toUcs4();
    // A name of 12 characters stays whole; one of 13 becomes 11 and the dots.
    if (characters.size() < 13) return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), 11) +
           QStringLiteral("...");
}

int companyBadgeWidth(const QString& name, qreal nameWidth, int currentWidth) {
    if (name.isEmpty()) return 68;
    // A name 100.2 wide gives 101 + 68 = 169; one 162 wide reaches 230 and keeps the current
    // width.
    const int width = int(std::ceil(nameWidth)) + 68;
    return width < 230 ? width : currentWidth;
}

}  // namespace KXPublishedCollection
