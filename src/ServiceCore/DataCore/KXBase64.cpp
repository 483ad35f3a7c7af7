/*
 * Leaves encoding to Qt but decodes by hand, gathering six bits per character into groups of four,
 * so that a stray character fails the whole text.
 */
#include "ServiceCore/DataCore/KXBase64.h"

#include <array>

namespace {

constexpr quint8 kInvalid = 127;

std::array<quint8, 128> makeTable() {
    std::array<quint8, 128> table{};
    table.fill(kInvalid);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (quint8 i = 0; i < 64; ++i) table[quint8(alphabet[i])] = i;
    return table;
}

bool skipped(char16_t c) {
    return c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

QString KXBase64::base64Encodings(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64());
}

std::optional<QByteArray> KXBase64::dataWithBase64EncodedString(const QString& string) {
    static const std::array<quint8, 128> table = makeTable();
    QByteArray out;
    out.reserve(string.size() * 3 / 4);
    quint32 group = 0;
    int count = 0;
    for (const QChar qc : string) {
        const char16_t c = qc.unicode();
        // Must come before the lookup, as the table has only 128 entries.
        if (c >= 128) return std::nullopt;
        if (skipped(c)) continue;
        const quint8 value = table[c];
        if (value == kInvalid) return std::nullopt;
        group = (group << 6) | value;
        if (++count == 4) {
            out.append(char(group >> 16)).append(char(group >> 8)).append(char(group));
            group = 0;
            count = 0;
        }
    }
    // Two characters left over carry 12 bits, one byte; three carry 18, two bytes; the spare low
    // bits are dropped. "TWE=" leaves 19, 22 and 4, a group of 79236: shifted by 10 it gives 77,
    // "M", and by 2 the low byte 97, "a".
    switch (count) {
        case 1:
            return std::nullopt;
        case 2:
            out.append(char(group >> 4));
            break;
        case 3:
            out.append(char(group >> 10)).append(char(group >> 2));
            break;
        default:
            break;
    }
    return out;
}
