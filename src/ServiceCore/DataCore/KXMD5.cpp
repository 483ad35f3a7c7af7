/*
 * Computes MD5 and SHA-1 digests as lowercase hexadecimal text. Texts are hashed as UTF-8 up to
 * the first zero character, raw data and files in full.
 */
#include "ServiceCore/DataCore/KXMD5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray utf8UpToZero(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // As with a C string, "ab", a zero and "cd" hash like "ab".
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return bytes;
}

QString hex(const QByteArray& digest) {
    return QString::fromLatin1(digest.toHex());
}

}  // namespace

QString KXMD5::md5String(const QString& text) {
    // Only a null text gives an empty result; an empty one gives the digest of no bytes.
    if (text.isNull()) return QStringLiteral("");
    return hex(QCryptographicHash::hash(utf8UpToZero(text), QCryptographicHash::Md5));
}

QString KXMD5::md5Data(const QByteArray& data) {
    return hex(QCryptographicHash::hash(data, QCryptographicHash::Md5));
}

QString KXMD5::getShaString(const QString& text) {
    return hex(QCryptographicHash::hash(utf8UpToZero(text), QCryptographicHash::Sha1));
}

QString KXMD5::getFileMD5WithPath(const QString& path) {
    if (QFileInfo(path).isDir()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    char buffer[8192];
    for (;;) {
        // Reading in blocks keeps memory use constant for large files.
        const qint64 n = file.read(buffer, sizeof buffer);
        // A read error gives an empty text, not the digest of the part read so far.
        if (n < 0) return {};
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer, n));
    }
    return hex(hash.result());
}
