#pragma once
// The shared half of the self-update: the version check every caller makes,
// the paths of the downloaded and unpacked packages, unpacking a zip package
// and finding the program tree in it, and the install decision with its
// disk-image fallback. The update window and the main window's hourly check
// drive these steps; everything here runs on the main thread except unpack(),
// which may run on any, and the install, which openNewApp hands to a worker.

#include <QString>
#include <QVariantMap>
#include <functional>

class QObject;

class KXUpdateVersionCheck {
  public:
    enum class Outcome { RequestFailed, ServerError, Newer, NotNewer };

    // Asks the service for the current version and prepares the shared state
    // (versionInfoDic, switch_type, "downLoadUrl" and the stale package path of
    // the route) when it is newer. done runs on the main thread.
    static void check(std::function<void(Outcome)> done);
    // The reading of an answer, as check() does it.
    static Outcome readAnswer(const QVariantMap& answer);
    // The shared state of a newer version's record: the route, its address and
    // the package of an earlier offer forgotten (kept for the same offer). An
    // offer whose archive fell back to its package before (the same version and
    // archive address) goes on with that package.
    static void takeOffer(const QVariantMap& record);
    // Remembers that the offered record's archive fell back to its package.
    static void rememberFallback();

    // True when server (without "_beta") is strictly newer than current, digit
    // runs compared as numbers: 2.10.0 > 2.9.3.
    static bool isNewerVersion(const QString& server, const QString& current);
    // A version text that may name a folder: [0-9A-Za-z._-]+, not "." or "..".
    static bool isSafeVersionText(const QString& version);
    // Caches/KXFonts/Package<version>; empty for an unsafe version.
    static QString unpackFolder(const QString& version);

    // Unpacks the zip at zipPath into the unpack folder of version (emptied
    // first), deletes the archive and answers the program tree: the folder
    // holding bin/velvo, at the top or one level down. Empty on any failure;
    // a link or an entry leaving the folder fails the whole package.
    static QString unpack(const QString& zipPath, const QString& version, QString* why = nullptr);
    // unpack() with the stored paths: the archive at "downLoadPackageString",
    // the version of versionInfoDic; stores the tree as "downLoadunzipPackageString".
    static bool unzipPackage(QString* why = nullptr);

    // The "version" of versionInfoDic.
    static QString offeredVersion();

    enum class Install { Installed, UseDiskImage };
    // Installs the tree at "downLoadunzipPackageString" as the offered version
    // on a worker, unless an install failed earlier in this process; a failure
    // sets isLoadNewApplicationFail. done runs on the main thread while
    // context lives; on Installed the caller relaunches
    // (KXInstallAndLaunchTask::reopenApplication).
    static void openNewApp(const QObject* context, std::function<void(Install)> done);
    // The package the user installs by hand, kept in the program's cache
    // folder under a name of the program's own whose type is the downloaded
    // file's when that is one of a package (KXDownloadFolder::packageSuffixes);
    // empty for any other type.
    static QString keptPackagePath(const QString& suffix);
    // Moves a downloaded package to its kept place (replacing the program's
    // earlier one) and answers that place; empty, with the download removed,
    // when it is of no package type or cannot be moved.
    static QString keepPackage(const QString& downloaded);
    // "downLoadPackageString" when it names a kept package that is there;
    // empty otherwise (a path an earlier version stored included).
    static QString keptPackage();
    // The package route: hands the kept package to the desktop, and nothing else.
    static bool openDownloadedPackage();
};
