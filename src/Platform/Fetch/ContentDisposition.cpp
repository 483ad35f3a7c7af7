/*
 * Splits the header at semicolons and returns an extended name as soon as it finds one with its
 * two quotes; until then it only remembers the latest plain filename.
 */
#include "Platform/Fetch/ContentDisposition.h"

namespace ContentDisposition {

QString fileName(const QByteArray& header) {
    QString plain;
    for (QByteArray part : header.split(';')) {
        part = part.trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = part.left(eq).trimmed().toLower();
        QByteArray value = part.mid(eq + 1).trimmed();
        if (key == "filename*") {
            // The charset stands before the two quotes and percent-encoded bytes after them:
            // UTF-8''a%20b.txt gives "a b.txt".
            const qsizetype quote = value.indexOf("''");
            if (quote >= 0) {
                const QByteArray charset = value.left(quote).toLower();
                const QByteArray decoded = QByteArray::fromPercentEncoding(value.mid(quote + 2));
                return charset == "utf-8" ? QString::fromUtf8(decoded) : QString::fromLatin1(decoded);
            }
        } else if (key == "filename") {
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
                QByteArray unescaped;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    // The backslash is dropped and the next character kept as it is; a backslash
                    // at the very end stays.
                    if (value[i] == '\\' && i + 1 < value.size()) ++i;
                    unescaped += value[i];
                }
                value = unescaped;
            }
            plain = QString::fromUtf8(value);
        }
    }
    return plain;
}

}  // namespace ContentDisposition
