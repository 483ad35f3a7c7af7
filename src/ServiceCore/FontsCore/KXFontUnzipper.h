#pragma once
// Turns a downloaded font archive into a placed font file. The archive is
// unpacked into a private temporary folder; only the font files of its own
// entry list come out (entries that would leave the folder are refused); they
// move into the user's font folder, or the first of them into the member-font
// store. A file in the user's font folder is replaced only when it is this
// font again (same content, or the file this font was installed to before);
// otherwise the new file gets a name of its own; so does the second of two
// entries of one name. The archive is deleted.
//
// Runs on the calling thread (a background thread: it reads and writes files).

#include "Platform/Blocks.h"

#include <QByteArray>
#include <QString>

class KXFontUnzipper {
  public:
    struct Request {
        QString archivePath;
        bool toStore = false;  // member font or a font that may not be installed
        int fontid = 0;
        QByteArray password;   // empty: none
        QString previousPath;  // where this font was installed before, may be replaced
    };
    struct Result {
        QString path;   // the placed font file (the first, when the archive holds several)
        QString error;  // empty on success
        // The folder whose disk took nothing more (full or read-only), when
        // that is why it failed; error then says so too.
        QString noRoomIn;
        bool ok() const { return error.isEmpty(); }
    };

    // progress gets 0.9 while entries are unpacked and 0.96 when the unpacking ended.
    static Result unzip(const Request& request, const ProgressBlock& progress = {});

    // A font file by its name: .ttf, .otf, .ttc or .otc, not a resource-fork copy.
    static bool isFontEntryName(const QString& name);
};
