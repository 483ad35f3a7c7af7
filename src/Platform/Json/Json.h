#pragma once
// JSON <-> QVariant, and readers of loosely typed service values (numbers sent
// as text and text sent as numbers).

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Json {

// Parses any JSON value; invalid QVariant and *error set when the text is not JSON.
QVariant parse(const QByteArray& text, QString* error = nullptr);
// Writes a QVariant tree as JSON. "/" is never escaped.
QByteArray write(const QVariant& value, bool pretty = false);

// Tolerant readers: a number, a numeric text, a boolean; fallback otherwise.
qint64 toInt(const QVariant& v, qint64 fallback = 0);
double toDouble(const QVariant& v, double fallback = 0);
// Text of a text or a number (integers without a fraction); empty for null/absent.
QString toText(const QVariant& v);
bool isNull(const QVariant& v);  // absent or JSON null

}  // namespace Json
