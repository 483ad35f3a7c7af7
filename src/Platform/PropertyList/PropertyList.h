#pragma once
// XML property lists as QVariant trees: dict <-> QVariantMap, array <->
// QVariantList, string, integer (qint64), real, true/false, date (QDateTime, UTC),
// data (QByteArray).

#include <QByteArray>
#include <QString>
#include <QVariant>

class PropertyList {
  public:
    // Invalid QVariant when the file is missing or not a property list.
    static QVariant read(const QString& path);
    static QVariant parse(const QByteArray& xml, QString* error = nullptr);
    static QByteArray serialize(const QVariant& value);
    // Replaces the file atomically (a failure leaves the old one); false,
    // with why (see SaveWhole.h), when it cannot be written.
    static bool write(const QString& path, const QVariant& value, QString* why = nullptr);
};
