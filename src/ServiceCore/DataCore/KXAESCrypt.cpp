/*
 * Runs AES-CBC through one OpenSSL routine, crypt, which encryption and decryption share. Keys and
 * IVs given as text first pass through textBytes, which yields exactly 16 bytes or nothing, so the
 * text forms run AES-128; only the raw-byte entry can reach the longer key sizes. A failure at any
 * step comes back as an empty optional, and no state is kept here between calls.
 */
#include "ServiceCore/DataCore/KXAESCrypt.h"

#include "Platform/Config/AppConfig.h"
#include "ServiceCore/DataCore/KXBase64.h"

#include <openssl/evp.h>
#include <QStringDecoder>
#include <memory>

namespace {

constexpr int kBlock = 16;
constexpr int kMaxKeyTextBytes = 32;
constexpr int kMaxIvTextBytes = 16;

const EVP_CIPHER* cbcCipher(qsizetype keyLength) {
    switch (keyLength) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            return nullptr;
    }
}

// OpenSSL pads by default, so encrypting adds 1 to 16 bytes: empty data gives 16 bytes, 16 give
// 32. Decrypting fails in the final step when the data is empty, is not whole blocks or ends in
// bad padding.
std::optional<QByteArray> crypt(bool encrypt, const QByteArray& data, const QByteArray& key,
                                const QByteArray& iv) {
    const EVP_CIPHER* cipher = cbcCipher(key.size());
    if (!cipher || iv.size() < kBlock) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                          reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // One block beyond the input leaves room for the padding. Encrypting 20 bytes reserves 36: the
    // update writes 16, the final step 16 more, and the truncation keeps 32.
    QByteArray out(data.size() + kBlock, Qt::Uninitialized);
    int written = 0;
    int final = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char*>(data.constData()),
                         int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), dst + written, &final) != 1)
        return std::nullopt;
    out.truncate(written + final);
    return out;
}

// The first 16 bytes of a key or IV text (UTF-8), zero-filled; nothing when too long.
std::optional<QByteArray> textBytes(QByteArray utf8, int maxBytes) {
    // The limit counts UTF-8 bytes, not characters. With a limit of 32, a text of 20 bytes keeps
    // its first 16, one of 10 gains six zeros and one of 33 is refused.
    if (utf8.size() > maxBytes) return std::nullopt;
    utf8 = utf8.left(kBlock);
    utf8.append(QByteArray(kBlock - utf8.size(), '\0'));
    return utf8;
}

// A wrong key can pass the padding check by chance; the noise it leaves is then usually refused
// here.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error, instead of holding it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

std::optional<QString> decryptText(const QString& ciphertext, const std::optional<QByteArray>& key,
                                   const std::optional<QByteArray>& iv) {
    const auto data = KXBase64::dataWithBase64EncodedString(ciphertext);
    // A refused key or IV text arrives here as an empty optional, so callers pass theirs on
    // unchecked.
    if (!key || !iv || !data) return std::nullopt;
    const auto plain = crypt(false, *data, *key, *iv);
    if (!plain) return std::nullopt;
    return strictUtf8(*plain);
}

std::optional<QByteArray> builtInKey() {
    return textBytes(
        AppConfig::string(QStringLiteral("aes_key"), QStringLiteral("5DB96BEE6B81A0B3")).toUtf8(),
        kMaxKeyTextBytes);
}

std::optional<QByteArray> builtInIv() {
    return textBytes(AppConfig::string(QStringLiteral("aes_iv"), QStringLiteral("E2C6F8A09D3B7145")).toUtf8(),
                     kMaxIvTextBytes);
}

}  // namespace

std::optional<QString> KXAESCrypt::AES128EncryptWithPlainText(const QString& plainText) {
    const auto key = builtInKey();
    const auto iv = builtInIv();
    if (!key || !iv) return std::nullopt;
    const auto cipher = crypt(true, plainText.toUtf8(), *key, *iv);
    if (!cipher) return std::nullopt;
    return KXBase64::base64Encodings(*cipher);
}

std::optional<QString> KXAESCrypt::AES128DecryptWithCiphertext(const QString& ciphertext) {
    return decryptText(ciphertext, builtInKey(), builtInIv());
}

std::optional<QString> KXAESCrypt::AES128DecryptWithCiphertext(const QString& ciphertext,
                                                               const QString& withKey, const QString& ivstr) {
    return decryptText(ciphertext, textBytes(withKey.toUtf8(), kMaxKeyTextBytes),
                       textBytes(ivstr.toUtf8(), kMaxIvTextBytes));
}

std::optional<QString> KXAESCrypt::AES128DecryptWithCiphertext(const QString& ciphertext,
                                                               const QString& withSecret) {
    // The suffixes also decide how long a secret may be: the IV text is not cut first, so secret
    // and IV suffix together must fit 16 bytes. A six-byte suffix leaves ten for the secret; a
    // longer one gives nothing.
    const QString keySuffix =
        AppConfig::string(QStringLiteral("aes_secret_key_suffix"), QStringLiteral("q7Lw2D"));
    const QString ivSuffix =
        AppConfig::string(QStringLiteral("aes_secret_iv_suffix"), QStringLiteral("8mZr4K"));
    // Only the first 16 bytes of the key text count, however long the secret.
    return decryptText(ciphertext,
                       textBytes((withSecret + keySuffix).toUtf8().left(kBlock), kMaxKeyTextBytes),
                       textBytes((withSecret + ivSuffix).toUtf8(), kMaxIvTextBytes));
}

std::optional<QByteArray> KXAESCrypt::AES128DecryptWith(const QByteArray& data, const QByteArray& key,
                                                        const QByteArray& secretIv) {
    // Key and IV lengths are checked in crypt, which refuses an IV shorter than 16 bytes. The
    // result is raw bytes, not Base64.
    return crypt(true, data, key, secretIv.left(kBlock));
}
