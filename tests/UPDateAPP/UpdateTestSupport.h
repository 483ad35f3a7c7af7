#pragma once
// What the update window tests share: a temporary "running" program with the
// test key trusted, signed packages served by the stand-in, the offer of a
// new version as the version check leaves it, and a stand-in for the
// desktop's handler of opened files.

#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"
#include "UPDateAPP/KXInstallAndLaunchTask.h"
#include "UPDateAPP/KXUPDateCenterVC.h"
#include "standin/StandinPackages.h"
#include "standin/StandinServer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include "support/InstalledPrefix.h"
#include "support/OpenedFiles.h"
#include "support/TestSupport.h"

namespace update_test {

// The private half of the key these tests sign with: the one the test program is built to trust.
inline const QByteArray kTestSeed = testing_support::InstalledPrefix::buildKeySeed();

inline void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes files as an unpacked tree at root, program files executable as unpacking makes them.
inline QString unpackedTree(const QString& root, const QList<StandinPackages::PackageFile>& files) {
    for (const StandinPackages::PackageFile& f : files) {
        writeFile(root + "/" + f.name, f.data);
        if (f.unixMode & 0111)
            QFile::setPermissions(root + "/" + f.name,
                                  QFile::permissions(root + "/" + f.name) | QFile::ExeOwner);
    }
    return root;
}

// A program tree; ballast makes its archive large enough to arrive in steps.
inline QList<StandinPackages::PackageFile> programTree(int ballastBytes = 0) {
    QByteArray ballast(ballastBytes, Qt::Uninitialized);
    for (char& c : ballast) c = char(QRandomGenerator::global()->bounded(256));
    QList<StandinPackages::PackageFile> files = {{"bin/velvo", "#!/bin/sh\necho new\n", 0100755},
                                                 {"share/velvo/config.plist", "<plist>new</plist>"}};
    if (ballastBytes > 0) files.append({"share/velvo/ballast.bin", ballast});
    return files;
}

// The program this process "runs": installed in a temporary prefix.
struct RunningProgram : testing_support::InstalledPrefix {
    bool isNew() const { return program() == "#!/bin/sh\necho new\n"; }
};

// Serves bytes under name, at a limited rate when bytesPerSecond > 0.
inline QString serve(StandinServer& server, const QString& name, const QByteArray& bytes,
                     int bytesPerSecond = 0, int httpStatus = 200) {
    StandinDownload download;
    download.data = bytes;
    download.suggestedName = QFileInfo(name).fileName();
    download.bytesPerSecond = bytesPerSecond;
    download.httpStatus = httpStatus;
    server.addDownload(name, download);
    return server.downloadUrl(name);
}

// The state the version check leaves for an offer of version 2.0.0.
inline void offer(bool zipRoute, const QString& upgradeUrl, const QString& downloadUrl) {
    const QVariantMap record{{"version", "2.0.0"},
                             {"content", QStringLiteral("1. 新的字体预览\n2. 修复了若干问题")},
                             {"switch_type", zipRoute ? 1 : 0},
                             {"upgrade_url", upgradeUrl},
                             {"download", downloadUrl}};
    KXGlobalDataBase::sharedKXGlobalDataBase().setVersionInfoDic(record);
    KXGlobalDataBase::sharedKXGlobalDataBase().setSwitch_type(zipRoute ? 1 : 0);
    UserDefaults::standard().setValue(KXDefaultsKey::downLoadUrl, zipRoute ? upgradeUrl : downloadUrl);
}

// The update as a new process of the program finds it: the start's clean-ups
// done, no install failed and no relaunch asked in it yet, the simulated
// progress at its first step. The settings stay as they are.
inline void asANewProcess() {
    KXDownloadFolder::removeLeftovers();
    KXInstallAndLaunchTask::sharedKXInstallAndLaunchTask().removeLeftovers();
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsLoadNewApplicationFail(false);
    KXGlobalDataBase::sharedKXGlobalDataBase().setIsReopen(false);
    KXUPDateCenterVC::resetSimulatedProgressForTesting();
}

// A new process of a program that keeps no offer's package or program from before.
inline void asANewProcessWithoutAnOffer() {
    for (const QString& key : {KXDefaultsKey::downLoadUrl, KXDefaultsKey::downLoadPackageString,
                               KXDefaultsKey::downLoadunzipPackageString})
        UserDefaults::standard().remove(key);
    asANewProcess();
}

// Counts a notification while it lives.
struct Counter {
    QString name;
    int count = 0;
    QVariantMap lastUserInfo;
    explicit Counter(const QString& n) : name(n) {
        KXNotificationCenter::defaultCenter().addObserver(name, static_cast<const void*>(this),
                                                          [this](const KXNotification& note) {
                                                              ++count;
                                                              lastUserInfo = note.userInfo;
                                                          });
    }
    ~Counter() { KXNotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
};

// Runs the loop until the object is gone; objects removed outside any event
// loop are deleted here.
template <typename T>
bool isRemoved(const QPointer<T>& object) {
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

}  // namespace update_test
