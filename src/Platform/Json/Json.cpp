/*
 * Turns JSON text into QVariant trees and back through Qt's JSON classes, and reads numbers and
 * texts out of loosely typed values. Bare values are wrapped in an array for the trip in both
 * directions and unwrapped afterwards. The readers keep no state and check isNull first, so null
 * gives the fallback or an empty text.
 */
#include "Platform/Json/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace Json {

QVariant parse(const QByteArray& text, QString* error) {
    QJsonParseError err;
    // QJsonDocument accepts objects and arrays only; wrap to read a bare value too.
    const QByteArray trimmed = text.trimmed();
    const bool container = trimmed.startsWith('{') || trimmed.startsWith('[');
    const QJsonDocument doc = QJsonDocument::fromJson(container ? trimmed : "[" + trimmed + "]", &err);
    // Empty text becomes "[]", which parses without an error, so it is caught here on its own.
    if (err.error != QJsonParseError::NoError || trimmed.isEmpty()) {
        if (error) *error = trimmed.isEmpty() ? QStringLiteral("empty text") : err.errorString();
        return {};
    }
    if (container) return doc.toVariant();
    const QVariantList wrapped = doc.array().toVariantList();
    return wrapped.size() == 1 ? wrapped.first() : QVariant();
}

QByteArray write(const QVariant& value, bool pretty) {
    const QJsonValue json = QJsonValue::fromVariant(value);
    const auto format = pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (json.isObject()) return QJsonDocument(json.toObject()).toJson(format).trimmed();
    if (json.isArray()) return QJsonDocument(json.toArray()).toJson(format).trimmed();
    // A bare text is written as ["a"] and loses its first and last character, leaving "a"; pretty
    // has no effect here.
    QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.typeId() == QMetaType::Nullptr;
}

qint64 toInt(const QVariant& v, qint64 fallback) {
    if (isNull(v)) return fallback;
    bool ok = false;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString t = v.toString().trimmed();
        // Whole numbers are tried first, since a double would round many beyond 2^53; "12.7" fails
        // here and becomes 12 below.
        const qint64 i = t.toLongLong(&ok);
        if (ok) return i;
        const double d = t.toDouble(&ok);
        return ok ? qint64(d) : fallback;
    }
    const double d = v.toDouble(&ok);
    return ok ? qint64(d) : fallback;
}

double toDouble(const QVariant& v, double fallback) {
    if (isNull(v)) return fallback;
    bool ok = false;
    const double d =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? d : fallback;
}

QString toText(const QVariant& v) {
    if (isNull(v)) return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Below 9e15 a double holds whole numbers exactly and fits qint64: 5.0 gives "5", while
        // 2.5 keeps its fraction below.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

}  // namespace Json
