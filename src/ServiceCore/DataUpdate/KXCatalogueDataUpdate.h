#pragma once
// Keeps the catalogue database current. The check asks the service for the
// current data version (and refreshes the tag groups and the recommendation
// settings on the way); a due update downloads either an incremental package
// (a zip holding "fonts.txt", a JSON list of records upserted by font id) or a
// whole database (a zip holding "fonts.sqlite", swapped in atomically).
//
// The version of the working catalogue lives in "config.plist" beside it (the
// shipped resource folder may not be writable), written after the data, and
// is copied into the user-default "dataVersion" that every request sends; an
// update whose version cannot be written has failed.
//
// Only the file used is unpacked, into a working folder removed after each
// attempt. A package that unpacked but was not applied stays on disk for the
// next attempt at the same update (no second download); an applied or
// unusable one is deleted.
//
// Everything is started on the main thread; unpacking, parsing and the
// database work run on a worker queue, so the window never waits for them.
// A failure keeps the old data and versions and leaves the update pending.

#include "Platform/Blocks.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class KXBaseDBManager;
namespace Dispatch {
class SerialQueue;
}

class KXCatalogueDataUpdate {
  public:
    static KXCatalogueDataUpdate& shared();
    // Posted on the main thread once an update or a whole new file has been
    // applied: every list of catalogue rows reads them again.
    static inline const QString kCatalogueChanged = QStringLiteral("catalogueDataChanged");
    KXCatalogueDataUpdate(const KXCatalogueDataUpdate&) = delete;
    KXCatalogueDataUpdate& operator=(const KXCatalogueDataUpdate&) = delete;

    // The check: tag groups, data version, recommendation settings and, when
    // due, the update. finished runs on the main thread once the version answer
    // (and an update it started) has been dealt with.
    void setUPINITData(VoidBlock finished = {});
    // The tag-group refresh (getTagV2, with the archived answer as fallback).
    void setUPFilterData();
    // Applies the pending update, if any. done(true) when it was applied; runs
    // on the main thread. While an application runs, a further call waits for
    // its outcome instead of fetching the same package a second time.
    void updateAppData(BoolBlock done = {});

    // The working folder of incremental packages (in the download folder)
    // joined with component (created when missing), or the cache folder for an
    // empty component.
    static QString pathForDocumentWithComponent(const QString& component);

    // The catalogue's data version as stored beside the working catalogue,
    // else the shipped one.
    static QString configDataVersion();
    static bool writeConfigDataVersion(const QString& version);
    static QString configPlistPath();

    // The steps run off the main thread, for the worker queue and the benchmark.
    // unusable is set when the package itself failed (no archive, a refused or
    // damaged entry, the file missing), so fetching it again may help.
    // Unpacks "fonts.txt" into workDir, upserts it and removes workDir.
    static bool applyIncrementalPackage(const QString& zipPath, const QString& workDir, KXBaseDBManager& db,
                                        QString* why = nullptr, bool* unusable = nullptr);
    // Takes "fonts.sqlite" out of the package and swaps it in.
    static bool applyWholePackage(const QString& zipPath, KXBaseDBManager& db, QString* why = nullptr,
                                  bool* unusable = nullptr);

    // The database the update writes; the shared manager when unset (tests).
    void setDatabaseManager(KXBaseDBManager* manager) { m_db = manager; }

  private:
    KXCatalogueDataUpdate();
    KXBaseDBManager& database();
    void handleBaseData(const QVariantMap& answer, VoidBlock finished);
    void finishApplying(bool ok, const QVariantMap& pending, bool partial);

    KXBaseDBManager* m_db = nullptr;
    std::unique_ptr<Dispatch::SerialQueue> m_queue;
    // The package of a failed attempt, for the next attempt at the same update.
    struct KeptPackage {
        QVariantMap pending;
        QString file;
    };

    bool m_applying = false;  // main thread, as are the rest
    std::vector<BoolBlock> m_waiters;
    KeptPackage m_keptPackage;
};
