#pragma once
// Puts an unpacked, signed program tree in the place of the running one,
// writes the hand-over file "user.json" for the version that replaces this
// one, and marks the process for relaunch.
//
// Only the program's own folder is ever written (KXInstalledProgram): the new
// tree is copied to <prefix>/lib/velvo/<version>/ beside the running one, and
// the link "current" is switched to it in one rename, so the program is either
// wholly the old or wholly the new one. A program that is not installed (run
// from its build folder) does not replace itself. A tree without a valid
// signature (KXUpdateSignature) is not installed.

#include <QString>
#include <atomic>
#include <functional>

class QObject;

class KXInstallAndLaunchTask {
  public:
    static KXInstallAndLaunchTask& sharedKXInstallAndLaunchTask();
    KXInstallAndLaunchTask(const KXInstallAndLaunchTask&) = delete;
    KXInstallAndLaunchTask& operator=(const KXInstallAndLaunchTask&) = delete;

    // Installs the tree at path as version, on the calling thread. True when
    // the new version is in use; with isRemoveoldApplication the folder of the
    // running version is then deleted, and the unpacked tree always is.
    bool loadNewApplicationWithPath(const QString& path, const QString& version, bool isRemoveoldApplication);
    // The same on a worker; done runs on the main thread while context lives.
    void loadNewApplicationInBackground(const QString& path, const QString& version,
                                        bool isRemoveoldApplication, const QObject* context,
                                        std::function<void(bool installed)> done);
    // Why the last install did not put the new version in use.
    enum class Refusal { None, NotInstalled, NoKey, BadSignature, Failed };
    Refusal lastRefusal() const { return m_lastRefusal; }
    // Writes user.json, marks the process for relaunch and asks it to quit.
    void reopenApplication();
    // True when the JSON text could be made (the write itself is not reported).
    bool writeBaseInfoToFile();
    // At the end of the quit: starts the version in use as a new process
    // when a relaunch was asked for. True when it was started.
    bool relaunchIfRequested();
    // At start: removes what an install cut short left beside the installed
    // versions (".<version>.velvo-new", ".current.velvo-new"), and unpacked
    // packages ("Package<version>") but the one the zip offer in hand names
    // (an offer whose install was refused has moved on to the disk image).
    void removeLeftovers();

    // The executable this process runs (tests move it); empty for its own.
    QString runningProgram() const { return m_program; }
    void setRunningProgram(const QString& executable) { m_program = executable; }
    static QString handOverFile();

    // Tests: a copy of one file fails when this answers false for its source.
    using CopyFilter = std::function<bool(const QString& source)>;
    void setCopyFilterForTesting(CopyFilter filter) { m_copyFilter = std::move(filter); }

  private:
    KXInstallAndLaunchTask() = default;
    bool copyTree(const QString& from, const QString& to);
    bool copyBeside(const QString& from, const QString& to);
    static bool switchLink(const QString& link, const QString& target);

    QString m_program;
    // Written by the install's worker before its answer is posted to the main thread.
    std::atomic<Refusal> m_lastRefusal{Refusal::None};
    QString m_relaunchProgram;  // set by an install
    CopyFilter m_copyFilter;
};
