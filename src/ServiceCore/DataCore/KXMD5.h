#pragma once
// Digests as lower-case hexadecimal text.

#include <QByteArray>
#include <QString>

class KXMD5 {
  public:
    // MD5 of the UTF-8 bytes up to the first zero byte; empty for a null text.
    static QString md5String(const QString& text);
    static QString md5Data(const QByteArray& data);
    // SHA-1 of the UTF-8 bytes up to the first zero byte.
    static QString getShaString(const QString& text);
    // MD5 of a file's contents, read in chunks; null when it cannot be read.
    static QString getFileMD5WithPath(const QString& path);
};
