/*
 * Builds the packages a test or demo server offers: zip archives of font data and signed program
 * updates, with the Ed25519 keys they need. Keys are passed around as raw 32-byte seeds and turned
 * into OpenSSL keys where they are used. offerSignedUpdate runs the whole chain: it reads the seed
 * and the files, has signedTree sign the manifest, zips the result, publishes it and scripts the
 * version answer that points to it. The functions share no state; most report failure by an empty
 * result.
 */
#include "standin/StandinPackages.h"

#include "Platform/Json/Json.h"

#include <minizip/zip.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>

namespace StandinPackages {

QByteArray zipBytes(const QList<PackageFile>& files) {
    // The archive is written to disk and read back; the directory and the file in it go away on
    // return.
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    const QByteArray path = QFile::encodeName(dir.filePath("package.zip"));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip) return {};
    bool ok = true;
    for (const PackageFile& f : files) {
        zip_fileinfo info{};
        // Unix permissions sit in the upper 16 bits of the external attributes: 0100755 is 0x81ED
        // and becomes 0x81ED0000.
        info.external_fa = uLong(f.unixMode) << 16;
        const QByteArray name = f.name.toUtf8();
        // The high byte 3 marks the entry as made on Unix, which tells an unpacker to read the
        // mode; 20 stands for version 2.0 of the format. An entry without a mode gets 0 for both.
        const uLong madeBy = f.unixMode ? (3u << 8) | 20u : 0u;
        // After a failure, ok skips the remaining calls, but the loop still ends normally so that
        // zipClose below can release the handle.
        ok = ok && zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, f.data.constData(), unsigned(f.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first in the condition so that it runs even when an entry failed. It also
    // writes the central directory, so the file can be read only after it.
    if (zipClose(zip, nullptr) != ZIP_OK || !ok) return {};
    QFile file(dir.filePath("package.zip"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString publish(StandinServer& server, const QString& name, const QByteArray& bytes, int bytesPerSecond) {
    StandinDownload download;
    download.data = bytes;
    download.bytesPerSecond = bytesPerSecond;
    server.addDownload(name, download);
    return server.downloadUrl(name);
}

QByteArray dataPackage(const QVariantList& records) {
    return zipBytes({{QStringLiteral("fonts.txt"), Json::write(records)}});
}

QByteArray wholePackage(const QString& databaseFile, const QString& folder) {
    QFile file(databaseFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // With the folder "data" the entry is "data/fonts.sqlite"; without one it lies at the top of
    // the archive.
    const QString name = folder.isEmpty() ? QStringLiteral("fonts.sqlite") : folder + "/fonts.sqlite";
    return zipBytes({{name, file.readAll()}});
}

QByteArray newSeed() {
    QByteArray seed(32, Qt::Uninitialized);
    // Fills the 32 bytes as eight 32-bit numbers from the system's generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(seed.data()), seed.size() / 4);
    return seed;
}

QByteArray privateKeyPem(const QByteArray& seed) {
    // A seed of any length but 32 gives no key, and the function then returns empty bytes.
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(seed.constData()),
                                                 size_t(seed.size()));
    BIO* bio = BIO_new(BIO_s_mem());
    QByteArray pem;
    if (key && bio && PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The memory belongs to the BIO, so it is copied before the BIO is freed. Both free calls
        // accept null.
        pem = QByteArray(data, int(size));
    }
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

QByteArray seedOfKeyFile(const QString& keyFile) {
    QFile pem(keyFile);
    if (!pem.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = pem.readAll();
    // The BIO reads from text without copying it, so text must live until the key is parsed.
    BIO* bio = BIO_new_mem_buf(text.constData(), int(text.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    QByteArray seed(32, '\0');
    size_t size = size_t(seed.size());
    const bool ok =
        key && EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(seed.data()), &size) == 1 &&
        size == 32;
    EVP_PKEY_free(key);
    return ok ? seed : QByteArray();
}

QString publicKeyOf(const QByteArray& seed) {
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(seed.constData()),
                                                 size_t(seed.size()));
    if (!key) return {};
    unsigned char raw[32];
    size_t size = sizeof raw;
    const bool ok = EVP_PKEY_get_raw_public_key(key, raw, &size) == 1;
    EVP_PKEY_free(key);
    return ok ? QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), int(size)).toBase64())
              : QString();
}

QByteArray manifestOf(const QList<PackageFile>& tree) {
    QList<PackageFile> sorted = tree;
    // Sorts by UTF-8 bytes, so the manifest does not depend on the order of the tree. Comparing
    // the QStrings would differ for characters outside the basic plane: U+1F600 comes before
    // U+FF5E in UTF-16 but after it in UTF-8.
    std::sort(sorted.begin(), sorted.end(),
              [](const PackageFile& a, const PackageFile& b) { return a.name.toUtf8() < b.name.toUtf8(); });
    QByteArray manifest;
    for (const PackageFile& f : sorted) {
        if (f.name.endsWith('/')) continue;
        // One line holds the hex SHA-256, two spaces and the name, as sha256sum prints it. Entries
        // for directories have no content to hash and are passed over.
        manifest += QCryptographicHash::hash(f.data, QCryptographicHash::Sha256).toHex() + "  " +
                    f.name.toUtf8() + "\n";
    }
    return manifest;
}

QList<PackageFile> signedTree(const QList<PackageFile>& tree, const QByteArray& seed, const QString& root,
                              const QList<PackageFile>& extra) {
    // The names are signed without root, so the signature does not depend on the folder the tree
    // is packed in. The extra files are packed but not covered by it.
    const QByteArray manifest = manifestOf(tree);
    QByteArray signature(64, '\0');
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(seed.constData()),
                                                 size_t(seed.size()));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t size = size_t(signature.size());
    // The digest argument is null because Ed25519 does its own hashing and signs the message in
    // one call. On failure the tree is still returned, with an empty velvo.sig.
    if (!key || !ctx || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(manifest.constData()),
                       size_t(manifest.size())) != 1)
        signature.clear();
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    QList<PackageFile> out = extra;
    const QString prefix = root.isEmpty() ? QString() : root + "/";
    for (PackageFile f : tree) {
        f.name = prefix + f.name;
        out.append(f);
    }
    // The manifest itself is not packed, so a verifier has to rebuild it from the files. The
    // 64-byte signature makes 88 characters of Base64.
    out.append({prefix + "velvo.sig", signature.toBase64()});
    return out;
}

bool offerSignedUpdate(StandinServer& server, const QString& treeDir, const QString& keyFile,
                       const QString& version, QString* error) {
    // The comma expression sets the message and returns false, so error must not be null.
    if (!QFileInfo(keyFile).isReadable()) return *error = "cannot read " + keyFile, false;
    const QByteArray seed = seedOfKeyFile(keyFile);
    if (seed.isEmpty()) return *error = keyFile + " holds no Ed25519 private key", false;

    QList<PackageFile> tree;
    const QDir base(treeDir);
    // Hidden files are included, so that they are signed and shipped as well.
    QDirIterator it(treeDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) return *error = "cannot read " + info.filePath(), false;
        // Permissions are reduced to two modes: 0755 for a file that can be executed here, 0644
        // for the rest.
        const quint32 mode = info.isExecutable() ? 0100755 : 0100644;
        tree.append({base.relativeFilePath(info.filePath()), file.readAll(), mode});
    }
    // Checked before publish, so a wrong directory leaves the server's downloads and version
    // answer unchanged.
    if (!QFileInfo(treeDir + "/bin/velvo").isFile()) return *error = treeDir + " holds no bin/velvo", false;
    const QString name = "update/velvo-" + version + ".zip";
    // Version "1.2" is served as "update/velvo-1.2.zip", with its files under the folder
    // "velvo-1.2".
    const QString url = publish(server, name, zipBytes(signedTree(tree, seed, "velvo-" + version)));
    StandinReply reply;
    reply.data = QVariantMap{{"version", version},
                             {"switch_type", 1},
                             {"content", QStringLiteral("本地测试更新。")},
                             {"upgrade_url", url},
                             {"download", url}};
    server.scriptAnswer("version", reply, StandinServer::Times::Always);
    return true;
}

}  // namespace StandinPackages
