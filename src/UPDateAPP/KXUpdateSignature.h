#pragma once
// The signature an unpacked program tree must carry before it may replace the
// running one: "velvo.sig" at the tree's root holds the Base64 Ed25519
// signature over the tree's manifest, one line "<sha256 hex>  <relative
// path>\n" per regular file except the signature itself, sorted by the UTF-8
// bytes of the path. Any added, missing or changed file breaks it; a link or
// other special file anywhere in the tree is refused outright.
//
// The public key is the release key given to the build (VELVO_UPDATE_PUBLIC_KEY,
// Base64 of the raw 32 bytes; see BuildIdentity) and nothing else; a build
// given none installs nothing.

#include <QByteArray>
#include <QString>

class KXUpdateSignature {
  public:
    static constexpr const char* kSignatureFile = "velvo.sig";
    static QString publicKey();
    // False for a build given no key, or one that is not 32 bytes of Base64.
    static bool hasUsableKey();
    // The manifest of the tree at root; false with why on a special file or an unreadable one.
    static bool manifestOf(const QString& root, QByteArray* manifest, QString* why = nullptr);
    // True only when the tree carries a valid signature by the public key.
    static bool verifyTree(const QString& root, QString* why = nullptr);
};
