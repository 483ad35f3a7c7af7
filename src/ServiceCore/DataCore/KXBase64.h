#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding). The decoder is lenient
// about white space and "=" wherever they stand, strict about anything else.

#include <QByteArray>
#include <QString>
#include <optional>

class KXBase64 {
  public:
    // No line breaks; the empty text for empty data.
    static QString base64Encodings(const QByteArray& data);
    // Nothing for a character outside the alphabet, text that is not ASCII, or a
    // final group of a single character. The empty text gives empty data.
    static std::optional<QByteArray> dataWithBase64EncodedString(const QString& string);
};
