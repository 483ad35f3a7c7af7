#pragma once
// Puts an unpacked, signed program tree in the place of the running one (the
// install prefix holding bin/ and share/velvo), keeping a backup until the new
// tree is in place; writes the hand-over file "user.json" for the version that
// replaces this one, and marks the process for relaunch.
//
// Nothing is ever half replaced: trees are copied to a sibling temporary
// folder and renamed into place, so the prefix holds either the old or the new
// tree. A tree without a valid signature (KXUpdateSignature) is not installed.

#include <QString>
#include <functional>

class KXInstallAndLaunchTask {
  public:
    static KXInstallAndLaunchTask& sharedKXInstallAndLaunchTask();
    KXInstallAndLaunchTask(const KXInstallAndLaunchTask&) = delete;
    KXInstallAndLaunchTask& operator=(const KXInstallAndLaunchTask&) = delete;

    // Replaces the running bundle with the tree at path. True when the new
    // tree is in place; with isRemoveoldApplication the backup is then deleted.
    bool loadNewApplicationWithPath(const QString& path, bool isRemoveoldApplication);
    // Writes user.json, marks the process for relaunch and asks it to quit.
    void reopenApplication();
    // True when the JSON text could be made (the write itself is not reported).
    bool writeBaseInfoToFile();
    // At the end of the quit: starts the program of the running bundle as a new
    // process when a relaunch was asked for. True when it was started.
    bool relaunchIfRequested();

    // The running bundle: the install prefix of this program (tests move it).
    QString runningBundlePath() const;
    void setRunningBundlePath(const QString& path) { m_bundlePath = path; }
    // kxData/<last component of the running bundle>.
    QString backupPath() const;
    static QString handOverFile();

    // Tests: a copy of one file fails when this answers false for its source.
    using CopyFilter = std::function<bool(const QString& source)>;
    void setCopyFilterForTesting(CopyFilter filter) { m_copyFilter = std::move(filter); }

  private:
    KXInstallAndLaunchTask() = default;
    bool copyTree(const QString& from, const QString& to);
    bool copyIntoPlace(const QString& from, const QString& to, const char* what);

    QString m_bundlePath;
    CopyFilter m_copyFilter;
};
