/*
 * Turns the text carried by a link into one decision about what the program does next. isLink
 * recognises the argument and textOfLink strips the scheme; evaluate then takes the decoded text,
 * decrypts and parses it, and compares it with the user's state. Nothing is kept between calls:
 * keys, token state and user id all come in as arguments.
 */
#include "App/KXURLHandover.h"

#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"

#include <QVariantMap>

QString KXURLHandover::textOfLink(const QString& link) {
    QString text = link;
    text.remove(QLatin1String(kScheme));
    return text;
}

bool KXURLHandover::isLink(const QString& argument) {
    return argument.startsWith(QLatin1String("darodivivur:"), Qt::CaseInsensitive);
}

// Brings numbers and text to one type, so a uid sent as the number 42 equals a stored uid of " 42
// ". Text that is not wholly an integer, such as "42a", or that overflows 64 bits gives 0.
qint64 KXURLHandover::integerOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return Json::toInt(value);
        case QMetaType::QString: {
            bool ok = false;
            const qint64 n = value.toString().trimmed().toLongLong(&ok);
            return ok ? n : 0;
        }
        default:
            return 0;
    }
}

// Decryption comes before the sign-in test, so a text that does not decrypt gives Nothing even
// when no token is stored. The size limit is checked first, before any work is spent on the text.
KXURLHandover::Result KXURLHandover::evaluate(const QString& decodedText, const QVariant& keyMaterial,
                                              bool hasToken, const QString& storedUid) {
    Result result;
    if (decodedText.isEmpty() || decodedText.size() > kMaxTextLength) return result;
    if (keyMaterial.typeId() != QMetaType::QVariantMap) return result;
    const QVariantMap keys = keyMaterial.toMap();
    const QString key = Json::toText(keys.value(QStringLiteral("key")));
    const QString iv = Json::toText(keys.value(QStringLiteral("iv")));
    if (key.isEmpty() || iv.isEmpty()) return result;

    const std::optional<QString> plain = KXAESCrypt::AES128DecryptWithCiphertext(decodedText, key, iv);
    if (!plain) return result;
    // A text that is not a JSON object counts as an object without fields.
    const QVariant parsed = Json::parse(plain->toUtf8());
    const QVariantMap object = parsed.typeId() == QMetaType::QVariantMap ? parsed.toMap() : QVariantMap();

    if (!hasToken) {
        result.kind = NotSignedIn;
        return result;
    }
    if (integerOf(object.value(QStringLiteral("uid"))) != integerOf(storedUid)) {
        result.kind = OtherUser;
        return result;
    }
    switch (integerOf(object.value(QStringLiteral("open_type")))) {
        case 2: {
            result.kind = UseFont;
            const qint64 fid = integerOf(object.value(QStringLiteral("fid")));
            // fontid is an int, so the range is checked before the cast: 3000000000 exceeds
            // 2147483647 and becomes 0 instead of wrapping to some other id.
            result.fontid = fid > 0 && fid <= std::numeric_limits<int>::max() ? int(fid) : 0;
            break;
        }
        case 3:
            result.kind = MemberFonts;
            break;
        default:
            result.kind = Refresh;
    }
    return result;
}
