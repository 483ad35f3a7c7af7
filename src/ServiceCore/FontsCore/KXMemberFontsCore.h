#pragma once
// The private store of fonts usable only while the user is signed in: member
// fonts and fonts that may not be installed for good. Their files live in
// KXPaths::memberFontsDir() under the digest of their id, are registered for
// the login session only, and two id lists ("memoryLro.plist",
// "memoryOther.plist") say which fonts the store holds.
//
// Instances are cheap and share everything through the folder and the list
// files; each list file has one owner in the process (KXFontIdListFile), so
// additions from several instances and threads are never lost.

#include "Platform/FontServices/FontFile.h"

#include <QString>
#include <QStringList>
#include <memory>

class KXMemberFontsCore {
  public:
    static constexpr const char* kMemberListFile = "memoryLro.plist";
    static constexpr const char* kOtherListFile = "memoryOther.plist";

    // The store folder, created on first use; ends with "/".
    QString memberBasePath() const;
    QString memberFontpathWithFontid(int fontid) const;

    // The ids in the lists now, in the order of addition.
    QStringList memoryMemberFontsList() const;
    QStringList memoryOtherFontsList() const;

    // True when the font's file is in the store (the lists alone do not count).
    bool isMemberFontExistsAtPathWithFontid(int fontid) const;

    // Record a font whose file was moved into the store, and tell the design-tool file.
    void addMemberFontid(int fontid);
    void addOtherMemoryFontid(int fontid);

    // Register (or end the registration of) one stored font for the session;
    // the "path" is the font id's decimal text. Loading returns the font read
    // from the file, none when it cannot be read.
    std::unique_ptr<FontFile> loadMemberFontWithPath(const QString& fontid);
    void unLoadMemberFontWithPath(const QString& fontid);
    std::unique_ptr<FontFile> loadOtherFontWithPath(const QString& fontid);
    void unLoadOtherFontWithPath(const QString& fontid);

    // Every member font in one batch: registration on a pool thread,
    // unregistration on the caller's thread.
    void loadAllMemberFonts();
    void unLoadAllMemberFonts();
    // The other fonts one by one, on a pool thread.
    void loadAllOtherMemoryFonts();
    void unLoadAllOtherMemoryFonts();

  private:
    QString listPath(const char* name) const;
    QStringList pathsOf(const QStringList& ids) const;
    void addTo(const char* listName, int fontid);

    mutable QString m_basePath;
};
