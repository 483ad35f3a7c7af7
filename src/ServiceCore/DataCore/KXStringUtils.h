#pragma once
// Text operations: percent-encoding of the reserved URL characters and the
// blank-text test.

#include <QString>
#include <QVariant>
#include <optional>

class KXStringUtils {
  public:
    // Percent-encodes (from UTF-8, upper-case hex) exactly the reserved URL
    // characters: space ! " # $ % & ' ( ) * + , / : ; < = > ? @ [ \ ] ^ ` { | }.
    // Everything else, letters outside ASCII included, stays.
    static QString URLEncode(const QString& text);
    // Decodes percent escapes; nothing when an escape is malformed or the
    // escaped bytes are not UTF-8.
    static std::optional<QString> URLDecode(const QString& text);
    // True for an absent or null value and for text that is empty once white
    // space and line breaks are trimmed from both ends.
    static bool isBlankString(const QVariant& string);
};
