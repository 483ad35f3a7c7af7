// Known answers computed once with md5sum, sha1sum and `openssl enc -aes-*-cbc`.

#include "Platform/Config/AppConfig.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXBase64.h"
#include "ServiceCore/DataCore/KXMD5.h"
#include "ServiceCore/DataCore/KXStringUtils.h"

#include <gtest/gtest.h>

#include <QFile>

// Fixed inputs are checked against known digests, ciphertexts and encodings, so a change in
// padding, text encoding or key handling shows up as a different result. The text forms of the
// cipher carry their ciphertext as Base64, while the data form takes and returns raw bytes. Much
// of the checking is about failure: a missing file gives a null digest, and decrypting or decoding
// gives no value, which must stay distinct from a valid empty result. The AES tests share the
// aes_key setting, so a test that overrides it has to put it back.
TEST(KXMD5, DigestsAreLowerCaseHex) {
    EXPECT_EQ(KXMD5::md5String(QString()), "");
    EXPECT_EQ(KXMD5::md5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(KXMD5::md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(KXMD5::md5String("字体"), "8456bc40d48da5af833f1c63385e9879");
    // The string form stops at the first NUL, so this digest is that of "abc". The data form below
    // takes in all seven bytes.
    EXPECT_EQ(KXMD5::md5String(QString::fromUtf8("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(KXMD5::md5Data(QByteArray("abc\0def", 7)),
              KXMD5::md5Data(QByteArray::fromHex("61626300646566")));
    EXPECT_EQ(KXMD5::md5Data("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(KXMD5::getShaString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(KXMD5::getShaString(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(KXMD5, FileDigestStreamsAndReportsMissingFiles) {
    const QString dir = KXPaths::ensureDir(KXPaths::home() + "/md5");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* md5;
    } files[] = {
        {"empty", {}, "d41d8cd98f00b204e9800998ecf8427e"},
        {"large", QByteArray(20000, 'v'), "c75def0eb04f9a5dabefcac4e407d799"}};  // spans three chunks
    for (const auto& f : files) {
        QFile out(dir + "/" + f.name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        // QFile buffers what is written; closing it puts all the bytes on disk before the digest
        // opens the file by its path.
        out.close();
        EXPECT_EQ(KXMD5::getFileMD5WithPath(out.fileName()), f.md5) << f.name;
    }
    // Null, and not the digest of no bytes, tells an unreadable path from the empty file above. A
    // directory counts as unreadable too.
    EXPECT_TRUE(KXMD5::getFileMD5WithPath(dir + "/missing").isNull());
    EXPECT_TRUE(KXMD5::getFileMD5WithPath(dir).isNull());
}

TEST(KXAESCrypt, BuiltInKeyKnownAnswersAndRoundTrips) {
    // Padding always adds 1 to 16 bytes. The 16-character text therefore fills two blocks, 32
    // bytes or 44 Base64 characters, and the last one, 21 bytes in UTF-8, comes to the same
    // length.
    const struct {
        QString plain;
        const char* cipher;
    } cases[] = {
        {"", "oJy1yxt5ni9Y6A7Ve5dEeg=="},
        {"hello", "iu4fLLra21/4ZBuYLmWfxw=="},
        {"0123456789abcdef", "WjL4xeaNmjUAHdhvi/yE5AaPxvswsRheuEI6IN7wic8="},  // a full block adds one
        {"字体管家 font 123", "RdqEfoJTpjMAFwVmM5m8WbiiNwfNmzuBCtDD6CHyI50="}};
    for (const auto& c : cases) {
        EXPECT_EQ(KXAESCrypt::AES128EncryptWithPlainText(c.plain), QString(c.cipher)) << c.cipher;
        EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext(c.cipher), c.plain) << c.cipher;
    }
    // Even no text at all is padded to one block: 16 bytes, or 24 characters in Base64.
    EXPECT_EQ(KXAESCrypt::AES128EncryptWithPlainText("")->size(), 24);
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext("oJy1yxt5ni9Y6A7Ve5dEeg==").value(), "");
}

TEST(KXAESCrypt, BuiltInKeyAndIvAreSettings) {
    AppConfig::setOverride("aes_key", "0123456789abcdef");
    EXPECT_NE(KXAESCrypt::AES128EncryptWithPlainText("hello"), QString("iu4fLLra21/4ZBuYLmWfxw=="));
    // An empty override brings the built-in key back at the next call. Without this line the known
    // answers would fail in tests that run later in the same process.
    AppConfig::setOverride("aes_key", {});
    EXPECT_EQ(KXAESCrypt::AES128EncryptWithPlainText("hello"), QString("iu4fLLra21/4ZBuYLmWfxw=="));
}

TEST(KXAESCrypt, FailuresAnswerNothing) {
    const char* good = "iu4fLLra21/4ZBuYLmWfxw==";
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext("not base64!"), std::nullopt);
    // Sixteen Base64 characters decode to 12 bytes, less than one AES block.
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext("iu4fLLra21/4ZBuY"),
              std::nullopt);  // not a whole block
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext(good, "wrong key", "wrong iv"),
              std::nullopt);  // bad padding
    // A key text of 33 bytes or an IV text of 17 is refused, not cut to fit.
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext(good, QString(33, 'k'), "iv"), std::nullopt);
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext(good, "key", QString(17, 'i')), std::nullopt);
    // Valid padding around bytes that are not UTF-8.
    const auto invalidUtf8 =
        KXAESCrypt::AES128DecryptWith(QByteArray::fromHex("c328ff"), "5D19E7B03FA46C2E", "E2C6F8A09D3B7145");
    ASSERT_TRUE(invalidUtf8);
    // The byte c3 opens a two-byte UTF-8 sequence and 28 cannot continue it. The key and IV used
    // above must equal the built-in ones; otherwise the decryption would fail on its padding and
    // this line would pass without reaching the UTF-8 check.
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext(KXBase64::base64Encodings(*invalidUtf8)), std::nullopt);
}

TEST(KXAESCrypt, GivenKeyAndSecretForms) {
    // Key and IV texts shorter than 16 bytes are zero-filled.
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext("SV1awxohQOPpw79oGCLFlQ==", "abc", "xyz"),
              QString(R"({"token":"t"})"));
    // The secret with the default suffixes: key "ossKeyq7Lw2D", IV "ossKey8mZr4K".
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext(
                  "GuuXdCMpF9zA6bAn/mZo8A3VzHrS4OSJROjDEqHLy+ZmeG1eksGZoGMiJO5iF5+S", "ossKey"),
              QString(R"({"AccessKeyId":"STS.abc","bucket":"fonts"})"));
    // Ten bytes of secret and a six-byte suffix make exactly 16, the longest IV text accepted.
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext("nQCDlfq4M1XWmwCTpUm2IQ==", "0123456789"),
              QString("ten"));
    // Eleven bytes of secret make a 17-byte IV text.
    EXPECT_EQ(KXAESCrypt::AES128DecryptWithCiphertext("nQCDlfq4M1XWmwCTpUm2IQ==", "0123456789X"),
              std::nullopt);
}

TEST(KXAESCrypt, TheDecryptNamedDataOperationEncrypts) {
    const QByteArray iv = "fedcba9876543210 and more";  // only the first 16 bytes count
    // The key's length picks the cipher: 16, 24 or 32 bytes give AES-128, AES-192 or AES-256. The
    // seven bytes of input are padded to a single block each time.
    const struct {
        QByteArray key;
        const char* cipherHex;
    } cases[] = {{"0123456789abcdef", "181c9d8bb886ec15a48edeca8ca29e10"},
                 {"0123456789abcdef01234567", "168c5feaeeaf7ddca7fd33a0d9cf7d7c"},
                 {"0123456789abcdef0123456789abcdef", "a3001dca08cebf678455b4dea2badfaa"}};
    for (const auto& c : cases)
        EXPECT_EQ(KXAESCrypt::AES128DecryptWith("1000123", c.key, iv), QByteArray::fromHex(c.cipherHex));
    // Unlike the text forms, this one does not zero-fill: a 9-byte key or an 8-byte IV is refused.
    EXPECT_EQ(KXAESCrypt::AES128DecryptWith("1000123", "short key", iv), std::nullopt);
    EXPECT_EQ(KXAESCrypt::AES128DecryptWith("1000123", "0123456789abcdef", "short iv"), std::nullopt);
}

TEST(KXBase64, EncodesStandardAndDecodesLeniently) {
    EXPECT_EQ(KXBase64::base64Encodings({}), "");
    EXPECT_EQ(KXBase64::base64Encodings("f"), "Zg==");
    // These two bytes split into the six-bit values 62, 63 and 60, so both characters beyond
    // letters and digits, "+" and "/", are used.
    EXPECT_EQ(KXBase64::base64Encodings(QByteArray::fromHex("fbff")), "+/8=");
    // A hundred bytes give 136 characters, longer than the 76 at which MIME encoders break a line.
    EXPECT_EQ(KXBase64::base64Encodings(QByteArray(100, 'a')).contains('\n'), false);

    // Each character carries six bits. Two left over hold 12, enough for one byte, and three hold
    // 18, enough for two, but a single one cannot fill a byte, so "Zm9vY" fails as a whole.
    const struct {
        QString text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"", QByteArray("")},
        {"Zm9vYmFy", QByteArray("foobar")},
        {"Zm9v\nYmFy", QByteArray("foobar")},
        {" Zm 9v\r\n\tYm Fy ", QByteArray("foobar")},
        {"Zg==", QByteArray("f")},
        {"Zg", QByteArray("f")},       // two characters left: one byte
        {"Zm8", QByteArray("fo")},     // three: two bytes
        {"Zm=9v", QByteArray("foo")},  // "=" skipped wherever it stands
        {"+/8=", QByteArray::fromHex("fbff")},
        {"Zm9vY", std::nullopt},       // a single character left over
        {"Zm9v*mFy", std::nullopt},    // outside the alphabet
        {"Zm9v-_", std::nullopt},      // the URL alphabet is not ours
        {"Zm9vYmFy字", std::nullopt},  // not ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXBase64::dataWithBase64EncodedString(c.text), c.bytes) << c.text.toStdString();
    const auto empty = KXBase64::dataWithBase64EncodedString("  ");
    // Text of nothing but white space decodes to no bytes, which is a success and not the missing
    // value of a failure.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(KXStringUtils, UrlEncodingTouchesOnlyReservedCharacters) {
    // Characters beyond ASCII pass through unescaped, yet decoding accepts their escaped UTF-8
    // bytes as well, as "%E5%AD%97" shows below.
    EXPECT_EQ(KXStringUtils::URLEncode("思源黑体"), "思源黑体");
    EXPECT_EQ(KXStringUtils::URLEncode("a b&c=字/d?"), "a%20b%26c%3D字%2Fd%3F");
    EXPECT_EQ(KXStringUtils::URLEncode(" !\"#$%&'()*+,/:;<=>?@[\\]^`{|}"),
              "%20%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D");
    EXPECT_EQ(KXStringUtils::URLEncode("AZaz09-._~"), "AZaz09-._~");

    EXPECT_EQ(KXStringUtils::URLDecode("a%20b%26%E5%AD%97"), QString("a b&字"));
    // The "%" is itself escaped as "%25", so the encoded text "x%20y%2F字%25" decodes back without
    // ambiguity.
    EXPECT_EQ(KXStringUtils::URLDecode(KXStringUtils::URLEncode("x y/字%")), QString("x y/字%"));
    EXPECT_EQ(KXStringUtils::URLDecode("%E5%AD"), std::nullopt);  // cut UTF-8 sequence
    EXPECT_EQ(KXStringUtils::URLDecode("%ZZ"), std::nullopt);
    // A "%" needs two hex digits after it; one at the end fails the whole text and is not kept as
    // a plain character.
    EXPECT_EQ(KXStringUtils::URLDecode("50%"), std::nullopt);
}

TEST(KXStringUtils, BlankStrings) {
    // An unset variant, a null pointer, a null string, an empty string and pure white space all
    // count as blank.
    for (const QVariant& blank :
         {QVariant(), QVariant::fromValue(nullptr), QVariant(QString()), QVariant(""), QVariant(" \t\r\n  ")})
        EXPECT_TRUE(KXStringUtils::isBlankString(blank)) << blank.toString().toStdString();
    EXPECT_FALSE(KXStringUtils::isBlankString(QString("  a  ")));
    // One visible character is enough to make a string not blank, even after a line break.
    EXPECT_FALSE(KXStringUtils::isBlankString(QString("\n.")));
}
