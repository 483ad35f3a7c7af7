/*
 * Encodes and decodes percent escapes and tests values for blankness. Encoding works on
 * characters, since those it replaces are all ASCII; decoding works on bytes and reads them as
 * UTF-8 only at the end.
 */
#include "ServiceCore/DataCore/KXStringUtils.h"

#include <QStringDecoder>

namespace {

bool isReserved(char16_t c) {
    // The gaps in the ranges leave "-", ".", "_" and "~" unencoded, along with letters and digits.
    return c == 0x20 || (c >= 0x21 && c <= 0x2C) || c == 0x2F || (c >= 0x3A && c <= 0x40) ||
           (c >= 0x5B && c <= 0x5E) || c == 0x60 || (c >= 0x7B && c <= 0x7D);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QString KXStringUtils::URLEncode(const QString& text) {
    static const char* hex = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isReserved(c.unicode())) {
            out.append(c);
            continue;
        }
        // Reserved characters lie below 0x80, so each is one UTF-8 byte and two digits suffice:
        // "/" is 0x2F and becomes "%2F".
        out.append('%')
            .append(QLatin1Char(hex[c.unicode() >> 4]))
            .append(QLatin1Char(hex[c.unicode() & 0xF]));
    }
    return out;
}

std::optional<QString> KXStringUtils::URLDecode(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            bytes.append(in[i]);
            continue;
        }
        // Both digits must lie inside the text, so "%4" at the end is malformed. The low digit is
        // read only once the high one is valid.
        const int hi = i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(in[i + 2]) : -1;
        if (lo < 0) return std::nullopt;
        bytes.append(char(hi << 4 | lo));
        i += 2;
    }
    // Decoded in one piece because a letter may span several escapes, as in "%C3%A9". Stateless
    // makes a sequence cut off at the end an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return out;
}

bool KXStringUtils::isBlankString(const QVariant& string) {
    if (!string.isValid() || string.isNull() || string.typeId() == QMetaType::Nullptr) return true;
    // Values of other types are not blank, so the number 0 gives false.
    if (string.typeId() != QMetaType::QString) return false;
    return string.toString().trimmed().isEmpty();
}
