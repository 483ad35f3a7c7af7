#pragma once
// The font core: downloads, unpacks, activates and deactivates fonts, and sets
// fonts in other applications. One per process.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/Blocks.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

class KXDownloadTask;

// Ends the busy state of a font row; userInfo {"ttfPath": the path given to
// activeFontsBypath}. Posted on the task's background thread.
inline const QString KXEndCellLoadingNotification = QStringLiteral("endcellloading");

class KXFontsCore {
  public:
    static KXFontsCore& sharedKXFontsCore();
    KXFontsCore(const KXFontsCore&) = delete;
    KXFontsCore& operator=(const KXFontsCore&) = delete;

    // --- Using a font in other applications ---
    // Sets the font of path (a file, "KXPSName:<PostScript name>" or
    // "KXMemberFont:<font id>") in the frontmost supported application and
    // returns at once. The task ends with one "endcellloading" for path;
    // success and faile are never called.
    void activeFontsBypath(const QString& path, VoidBlock success, VoidBlock faile);
    // The type of the frontmost supported application (KXAppType), or -1.
    int getChooseApp();
    // The font-names dictionary of path, from fontName.plist or read from the font.
    QVariantMap activeWithPath(const QString& path, int appType);
    // The names of a font file for the data migration, through the same cache:
    // no "FamilyName", and no stand-in for a missing PostScript name.
    QVariantMap getfontnamesBypath(const QString& path, int appType);
    // The names of a font file, read afresh (KXFontNameReader::baseInfo).
    QVariantMap fontBaseInfoByFontPath(const QString& path);
    // Runs a script for the task of ttfPath; returns "" at once.
    QString runScptTaskWithScptStr(const QString& scptStr, const QString& ttfPath);
    // Installs the Sketch plug-in for fontName and clicks it, for the task of ttfPath.
    void sketchSetFontName(const QString& fontName, const QString& ttfPath);
    // Registers the file for the login session; failures are logged.
    void registerFontWithPath(const QString& path);
    // Ends a registration of the file in the user scope; failures are dropped.
    void UnRegisterFontWithPath(const QString& path);
    // Does nothing: activeFontsBypath is the road that sets a font.
    void changeFontWithPath(const QString& path, VoidBlock success, VoidBlock faile);

    // --- Processes and automation permission ---
    // {"ProcessName": command name, "ProcessID": decimal pid} of every running
    // process, highest pid first; empty when the process table cannot be read.
    QVariantList runningProcesses() const;
    // The file name of the process's executable; empty when it cannot be read.
    static QString getProcessNameWithPid(qint64 pid);
    // Whether this program may drive the application by automation. Linux has
    // no such permission, so the answer is always yes.
    bool checkSIPforAppIdentifier(const QString& identifier) const;

    // --- Downloads ---
    // Downloads url into the download folder (KXFonts) and returns at once.
    // Nothing at all happens while a download of url is running. Exactly one
    // of success ({"path": file}) and faile (the error's userInfo) runs, on the
    // main thread; the running entry is gone by then. percent is not called.
    // False, with no block to come, when a download of url is running already.
    bool downloadFontsWithFontPath(const QString& url, ProgressBlock percent, DictBlock success,
                                   DictBlock faile);
    // Fetches, unpacks and records the font unless the local-fonts table has
    // it, then adds its design-tool entry; a member font is registered for
    // the session when the user is a member. Returns at once; ended (optional)
    // runs once on the main thread when the work is over: true when the font is
    // on this machine then, false when the download or the unpacking failed or
    // another download of the address was running already; why, on a failure
    // for want of room on the disk, says so with the folder.
    using FetchEnded = std::function<void(bool here, const QString& why)>;
    void downloadFontModel(const KXFontBaseModelPtr& model, FetchEnded ended = {});
    // What a failed download's or unpacking's error says of room on the disk: empty, or
    // "no room on the disk" with the folder.
    static QString noRoomText(const QVariantMap& error);
    // Fetches and installs, one after another, the catalogue fonts of the ids
    // that are not on this machine yet and that the user may use. A font whose
    // download keeps failing is skipped after a few retries. success runs on
    // the main thread when the batch is done; faile is never called.
    void downloadFontsWithFontIds(const QStringList& fontIds, VoidBlock success, VoidBlock faile);
    void downloadWithTasks(std::vector<KXFontBaseModelPtr> tasks, VoidBlock done = {});
    // True when the local-fonts table has a row of the font's id.
    bool hasInstallFontModel(const KXFontBaseModelPtr& model);
    // True when the font is in the signed-in user's web-activated list.
    bool hasActivedWithFontModel(const KXFontBaseModelPtr& model);
    // Records the archive the batch download fetched for a font in "tempFonts.plist".
    void downloadFontStorageWithFontid(const QString& fontid, const QString& temppath);
    // The download folder, ending in "/", created when missing. The argument is not used.
    static QString creatDirectoryWithSuggestName(const QString& suggestName);
    // URL → the highest whole percentage ("%zd" text) that a download of the
    // URL through downloadFontsWithFontPath reached; kept for the process.
    QVariantMap progressD() const;
    // Stores fraction as a whole percentage under url when it is above the stored one.
    void downloadProgress(const QString& url, double fraction);
    // The download that downloadFontsWithFontPath started last; none once a
    // download has succeeded after it ended, or once it is cancelled.
    std::shared_ptr<KXDownloadTask> currentTask() const;
    // Act on currentTask when there is one; cancelling also forgets it.
    void cancelDownloadTask();
    void suspendDownloadTask();
    void resumeDownloadTask();

    // --- Unpacking and installing ---
    // Unpacks the archive on a pool thread (see KXFontUnzipper) and deletes it.
    // toStore puts the font into the member-font store. Exactly one of success
    // (the placed file) and fail (what went wrong) runs, on that pool thread.
    void unzipFontFileWithFilePath(const QString& filePath, bool isMemberFont, int fontid,
                                   ProgressBlock progress, StringBlock success, StringBlock fail,
                                   const QByteArray& password = {});
    // Unpacks the font's archive and records it: the local-fonts table, and
    // "fontsPlist.plist" for an installed font or the store's id lists for a
    // store font. Exactly one of success ({"model": the record, ttfPath set})
    // and faile ({"info": "解压失败", "message": why}) runs, on the main thread.
    void installFontsByPath(const QString& path, const KXFontBaseModelPtr& model, DictBlock success,
                            DictBlock faile);
    // Unpacks the whole archive (a path or a "file:" URL text) into its own
    // folder on a pool thread and deletes it; then exactly one of success (the
    // path of the archive's first entry in that folder, "" for an empty archive)
    // and fail (what went wrong) runs on that thread. An empty or "(null)" path
    // unpacks nothing: success(""). A hostile archive is refused whole.
    void unzipFileBesideArchiveWithFilePath(const QString& filePath, StringBlock success, StringBlock fail);
    // Records an installed font (ttfPath set) in "fontsPlist.plist" and moves
    // its activation timing record from the download URL to the file.
    void writeNormalFontInfo(const KXFontBaseModelPtr& model);
    // Stores the local-fonts row of {"fontid", "ttfpath"}; returns the stored
    // record, empty when the file could not be read.
    QVariantMap newDownloadFontInsertToLocalDB(const QVariantMap& fontInfo);

    // --- Web activation ---
    // Adds the font to the user's web-activated list on the service. Signed
    // out or font id 0: faile({}) and nothing is sent. A member font the user
    // may not use opens the membership gate, and the activation goes on. An
    // installed font gets its design-tool entry at once. success gets the
    // answer with "currentmodel"; faile gets a refusal or the error's userInfo.
    void listCellActiveFontsWithFontModel(const KXFontBaseModelPtr& model, bool isPurchased,
                                          DictBlock success, DictBlock faile);
    // Removes the design-tool entry and the font from the web-activated list;
    // the font's files and registrations stay.
    void listCellUnActiveFontsWithFontModel(const KXFontBaseModelPtr& model, DictBlock success,
                                            DictBlock faile);

    // A dictionary the core keeps for retry times; nothing fills it yet.
    QVariantMap tryTimeD() const;
    void setTryTimeD(const QVariantMap& value);

  private:
    KXFontsCore() = default;
    mutable QMutex m_downloadsMutex;
    QVariantMap m_tryTimeD;
    QVariantMap m_progressD;
    std::shared_ptr<KXDownloadTask> m_currentTask;

    // Adds the design-tool entry of an installed font: with its file for an
    // ordinary font, by id for a store font. Waits for the local-fonts table.
    void addDesignToolEntry(int fontid, const QString& fontname, bool storeFont);
    void recordNormalFont(const QString& fontname, const QString& downloadUrl, const QString& ttfPath);
};
