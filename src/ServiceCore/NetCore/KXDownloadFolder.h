#pragma once
// The folder of downloads and of unpacking, under the cache and apart from
// the program's own files. Every file in it is named by the program: a
// download by a digest of its address, so that no address or server can name
// (and a later clean-up delete) a file the program keeps. Nothing in it
// outlives the run: it is cleared at start.

#include <QString>
#include <QStringList>

class KXDownloadFolder {
  public:
    // The folder, created when missing.
    static QString path();
    // Where the download of url is saved: the hex SHA-1 of the address, with
    // the address's suffix when it is one of a package ("zip", "deb", "rpm"),
    // so that the desktop still knows a package it is handed.
    static QString fileForUrl(const QString& url);
    // The suffixes of the packages the program keeps and hands to the desktop.
    static const QStringList& packageSuffixes();
    // Removes what downloads and unpacking left behind (a run that was killed):
    // the folder's files of the program's names, the places older versions used
    // for the same (hidden ".unzip-*" and ".velvo-download-*" in the font-list
    // folder, and "kxData/updataData"), partial copies "*.velvo-part" in the
    // font folders, an unswapped ".fonts.sqlite.new" and a plain download's
    // hidden ".velvo-download-XXXXXX" in the user's Documents. Links are neither
    // followed nor removed, and a link in place of one of the program's own
    // folders is left with everything it leads to. At start, before anything
    // is downloaded.
    static void removeLeftovers();
    // Whether folder, one of the program's own, is a link (to a folder that is
    // then not the program's, where nothing may be cleaned); said once in the log.
    static bool isLinkedElsewhere(const QString& folder);
};
