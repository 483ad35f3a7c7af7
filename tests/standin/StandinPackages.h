#pragma once
// Packages the service offers for download: catalogue data packages (an
// incremental "fonts.txt" list or a whole "fonts.sqlite") and signed program
// update packages. Update packages carry "velvo.sig" at the root of their
// program tree: the Ed25519 signature (Base64) over the manifest of the tree,
// one line "<sha256 hex>  <relative path>\n" per file, sorted by path.

#include "standin/StandinServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

namespace StandinPackages {

struct PackageFile {
    QString name;  // entry name, any text (hostile ones included)
    QByteArray data;
    quint32 unixMode = 0;  // st_mode as made on Unix (0: none); 0120777 makes a link
};

// A zip archive of the files; empty when it cannot be made.
QByteArray zipBytes(const QList<PackageFile>& files);
// Offers the bytes as the download name, at a limited rate when
// bytesPerSecond > 0; returns its address.
QString publish(StandinServer& server, const QString& name, const QByteArray& bytes, int bytesPerSecond = 0);

// An incremental package: "fonts.txt" holding the records as a JSON list.
QByteArray dataPackage(const QVariantList& records);
// A whole package: the database file as "fonts.sqlite" under folder ("" for the top).
QByteArray wholePackage(const QString& databaseFile, const QString& folder = {});

// A fresh Ed25519 private seed (32 random bytes): each test makes its own key.
QByteArray newSeed();
// The private key of seed as PEM text, as `openssl genpkey -algorithm ed25519` writes it.
QByteArray privateKeyPem(const QByteArray& seed);
// The seed of the Ed25519 private key in the PEM file keyFile; empty when it holds none.
QByteArray seedOfKeyFile(const QString& keyFile);
// The Base64 raw Ed25519 public key of a 32-byte private seed.
QString publicKeyOf(const QByteArray& seed);
// The manifest text of files (relative paths inside the program tree).
QByteArray manifestOf(const QList<PackageFile>& tree);
// Signs tree with seed and adds "velvo.sig"; every path then goes under root
// ("" for none). extra entries (metadata folders) are put first.
QList<PackageFile> signedTree(const QList<PackageFile>& tree, const QByteArray& seed, const QString& root,
                              const QList<PackageFile>& extra = {});

// Offers the program tree at treeDir (an installed version folder) as
// version on the zip route, signed with the Ed25519 private key in the PEM
// file keyFile: the "version" answer names it from then on. False with
// error when the key or the tree cannot be read.
bool offerSignedUpdate(StandinServer& server, const QString& treeDir, const QString& keyFile,
                       const QString& version, QString* error);

}  // namespace StandinPackages
