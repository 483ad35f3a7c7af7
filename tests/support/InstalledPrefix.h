#pragma once
// A temporary install prefix laid out as the install rules lay it out, with
// the program of version 1.0.0 in it and files of other programs and of the
// user beside it:
//   lib/velvo/1.0.0/{bin/velvo, share/velvo/…}, lib/velvo/current -> 1.0.0,
//   bin/velvo -> ../lib/velvo/current/bin/velvo.
// While it lives the update task takes its program as the running one. The
// key it trusts is the one the test program is built with (the build folder's
// test key, as for the programs built for the tests); trees signed with
// seed() install.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class InstalledPrefix {
  public:
    InstalledPrefix();
    ~InstalledPrefix();
    InstalledPrefix(const InstalledPrefix&) = delete;
    InstalledPrefix& operator=(const InstalledPrefix&) = delete;

    QString root() const { return m_dir.path(); }
    // lib/velvo/1.0.0: the folder of the running version.
    QString versionFolder() const { return root() + "/lib/velvo/1.0.0"; }
    // The private seed of the key the test program trusts.
    QByteArray seed() const { return buildKeySeed(); }
    static QByteArray buildKeySeed();

    // What bin/velvo of the prefix leads to.
    QByteArray program() const;
    // Every file outside lib/velvo by path, with its bytes (links by their target).
    QMap<QString, QByteArray> foreignFiles() const;
    // Entries of lib/velvo.
    QStringList programFolders() const;

  private:
    QTemporaryDir m_dir;
};

}  // namespace testing_support
