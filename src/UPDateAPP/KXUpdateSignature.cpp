/*
 * Checks an unpacked program tree against an Ed25519 signature and the public key of the build.
 * manifestOf turns the tree into one text, with a line of digest and relative path for each
 * regular file; verifyTree reads the signature file at the root and verifies it over that text. A
 * file that is changed, added, removed or renamed alters the text, so the signature no longer
 * matches. Each refusal returns false and puts its reason into why, if the caller gave one.
 */
#include "UPDateAPP/KXUpdateSignature.h"

#include "Platform/Build/BuildIdentity.h"

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

bool refuse(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

}  // namespace

QString KXUpdateSignature::publicKey() {
    // Only the build says which key this is: nothing the program reads at run
    // time (its environment, its resources) can name another.
    return BuildIdentity::updatePublicKey();
}

bool KXUpdateSignature::hasUsableKey() {
    return QByteArray::fromBase64(publicKey().toLatin1()).size() == 32;
}

bool KXUpdateSignature::manifestOf(const QString& root, QByteArray* manifest, QString* why) {
    const QDir base(root);
    QList<QByteArray> lines;
    // Hidden and System bring dot files, broken links and special files into the walk, so that
    // they are hashed or refused and not passed over unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = base.relativeFilePath(info.filePath());
        // Tested before isDir, which follows links: a link to a directory would otherwise be
        // skipped as a plain directory.
        if (info.isSymLink()) return refuse(why, QStringLiteral("%1 is a link").arg(relative));
        if (info.isDir()) continue;
        if (!info.isFile()) return refuse(why, QStringLiteral("%1 is no regular file").arg(relative));
        // The signature cannot cover itself. The path from the root is compared, so a file of the
        // same name in a subdirectory is still hashed.
        if (relative == QLatin1String(kSignatureFile)) continue;
        QFile file(info.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            return refuse(why, QStringLiteral("cannot read %1").arg(relative));
        lines.append(relative.toUtf8());
        // Gives 64 hex digits, two spaces and the path, so the path starts at offset 66.
        lines.last().prepend(hash.result().toHex() + "  ");
    }
    // Sorted by path: the digest prefix has a fixed width of 64 + 2.
    std::sort(lines.begin(), lines.end(),
              [](const QByteArray& a, const QByteArray& b) { return a.mid(66) < b.mid(66); });
    manifest->clear();
    for (const QByteArray& line : lines) *manifest += line + "\n";
    return true;
}

bool KXUpdateSignature::verifyTree(const QString& root, QString* why) {
    if (!QFileInfo(root).isDir() || QFileInfo(root).isSymLink())
        return refuse(why, QStringLiteral("no program tree"));
    QFile sigFile(root + "/" + kSignatureFile);
    if (QFileInfo(sigFile.fileName()).isSymLink() || !sigFile.open(QIODevice::ReadOnly))
        return refuse(why, QStringLiteral("the tree carries no signature"));
    const QByteArray signature = QByteArray::fromBase64(sigFile.read(4096).trimmed());
    // An Ed25519 signature has 64 bytes, which is 88 characters of Base64, well within the 4096
    // bytes read.
    if (signature.size() != 64) return refuse(why, QStringLiteral("malformed signature"));
    const QByteArray key = QByteArray::fromBase64(publicKey().toLatin1());
    if (key.size() != 32) return refuse(why, QStringLiteral("no usable public key"));
    QByteArray manifest;
    // Hashing the whole tree comes after the cheap checks; on failure manifestOf has already
    // filled why.
    if (!manifestOf(root, &manifest, why)) return false;

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.constData()),
                                    size_t(key.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing, and OpenSSL expects null there.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return refuse(why, QStringLiteral("cannot set up the verification"));
    // Only 1 means a match; 0 and negative results both count as a refusal.
    const bool valid =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                         size_t(signature.size()),
                         reinterpret_cast<const unsigned char*>(manifest.constData()),
                         size_t(manifest.size())) == 1;
    return valid || refuse(why, QStringLiteral("the signature does not match"));
}
