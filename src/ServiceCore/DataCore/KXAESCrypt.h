#pragma once
// AES in CBC mode with PKCS#7 padding, Base64 text outside. The built-in key and
// IV are the settings "aes_key" and "aes_iv"; the two suffixes of the secret
// form are "aes_secret_key_suffix" and "aes_secret_iv_suffix". Every function
// answers nothing when the cipher fails, the text is not Base64 or the
// plain bytes are not UTF-8.
//
// A key text becomes the AES-128 key from its first 16 UTF-8 bytes, zero-filled
// (texts of more than 32 bytes are refused); an IV text likewise, at most 16 bytes.

#include <QByteArray>
#include <QString>
#include <optional>

class KXAESCrypt {
  public:
    // Encrypts the UTF-8 bytes with the built-in key and IV.
    static std::optional<QString> AES128EncryptWithPlainText(const QString& plainText);
    static std::optional<QString> AES128DecryptWithCiphertext(const QString& ciphertext);
    static std::optional<QString> AES128DecryptWithCiphertext(const QString& ciphertext,
                                                              const QString& withKey, const QString& ivstr);
    // Key text: the secret with a fixed suffix, cut to 16 bytes; IV text: the
    // secret with a second suffix, at most 16 bytes.
    static std::optional<QString> AES128DecryptWithCiphertext(const QString& ciphertext,
                                                              const QString& withSecret);

    // ENCRYPTS data despite its name, which callers know it by: the key's length
    // (16, 24 or 32 bytes) selects AES-128, -192 or -256; the first 16 bytes of
    // secretIv are the IV.
    static std::optional<QByteArray> AES128DecryptWith(const QByteArray& data, const QByteArray& key,
                                                       const QByteArray& secretIv);
};
