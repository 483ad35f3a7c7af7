#pragma once
// Where this program is installed. An installed program lives in a folder of
// its own, <prefix>/lib/velvo/<version>/ (bin/velvo and share/velvo), and the
// link <prefix>/lib/velvo/current names the folder in use; <prefix>/bin/velvo
// links through it (the install rules lay this out). Only such a folder is
// replaced by an update, and only the link "current" is switched: nothing else
// in the prefix, which other programs and the user's data share, is touched.
// A program started from anywhere else (its build folder) is not installed.

#include <QString>

class KXInstalledProgram {
  public:
    static constexpr const char* kCurrentLink = "current";

    // The program at executable (this process's own when empty).
    explicit KXInstalledProgram(const QString& executable = {});

    // True when the executable lies in <prefix>/lib/velvo/<version>/bin and
    // "current" beside its folder links to that folder.
    bool isInstalled() const { return !m_versionFolder.isEmpty(); }
    QString executable() const { return m_executable; }
    // <prefix>/lib/velvo/<version>; empty when not installed.
    QString versionFolder() const { return m_versionFolder; }
    // <prefix>/lib/velvo; empty when not installed.
    QString programsFolder() const;
    // The path that starts the version in use, the same before and after an
    // update: <prefix>/lib/velvo/current/bin/velvo, or the executable itself
    // when not installed.
    QString launcher() const;

  private:
    QString m_executable;
    QString m_versionFolder;
};
