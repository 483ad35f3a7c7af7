#pragma once
// A plain file download into the user's Documents folder, apart from the
// transport's downloads: its own table of running addresses and serial queue,
// a time-out of 60 s without data, and a bound on its size counted where the
// bytes arrive.
//
// The file keeps the server's suggested name (its last component only) and
// never replaces a file already there: a taken name gets " (1)", " (2)", …
// before its suffix. Exactly one of a call's end blocks runs, on the main
// thread; percent runs there too, with the bytes received so far.

#include "Platform/Blocks.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class KXUnitDownloader {
  public:
    static constexpr int kTimeoutMs = 60000;

    KXUnitDownloader();
    ~KXUnitDownloader();
    KXUnitDownloader(const KXUnitDownloader&) = delete;
    KXUnitDownloader& operator=(const KXUnitDownloader&) = delete;

    // Downloads the address under dataD's "data_download". Returns at once;
    // while a download of the same address runs through this downloader, the
    // call does nothing and none of its blocks runs. sucess gets {"path": the
    // saved file}; fail gets the error's user info ("localizedDescription",
    // "code", "url" and, when an answer came, "statusCode"), and no file is kept.
    void downloadWithUrlD(const QVariantMap& dataD, ProgressBlock percent, DictBlock sucess, DictBlock fail);

    // The addresses queued or running (the operations table), and those whose
    // transfer has started (the started-task table); an entry goes before the
    // end block runs.
    QStringList operations() const;
    QStringList downLoadTaskA() const;

  private:
    struct Private;
    std::shared_ptr<Private> d;
};
