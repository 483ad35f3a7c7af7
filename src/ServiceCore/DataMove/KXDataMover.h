#pragma once
// Takes over what the previous desktop client of the service left on this
// machine, once per user account: its downloaded fonts are copied into the
// user's font folder and recorded in "fontsPlist.plist" as installed fonts,
// and its remembered account (user file "UsrMsg.json") may be signed in once
// by the page that runs the migration.
//
// The previous client kept its files where this program's paths map them:
// the user file under $XDG_DATA_HOME ("墨集/UsrMsg.json") and the fonts under
// $XDG_CACHE_HOME ("QuorvelFont/downft/used"). Both are only read.
//
// moveDataCheck() runs on the main thread; the rest is safe on any thread,
// and moveOldFiles() is meant for a worker thread: it copies file by file.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class KXDataMover {
  public:
    static QString oldUserFile();
    static QString oldFontsDir();

    // The main window's check as its view comes on screen. The first call on a
    // machine stores "datemove" = "YES" (whatever follows); later calls answer
    // false at once. True when the migration should run: nobody is signed in,
    // "fontsPlist.plist" has no entry and the old user file reads as UTF-8.
    static bool moveDataCheck();

    // The old user file decoded: UTF-8 text holding Base64 (characters outside
    // the alphabet are ignored) of a JSON object with "user" and "pass".
    // Nothing when the file is missing, unreadable or does not decode.
    static std::optional<QVariantMap> readOldLocalFile();

    // Files of the old font folder that are not fonts but desktop metadata
    // (".DS_Store", "._name" companions and other dot files).
    static bool isJunk(const QString& fileName);

    struct Outcome {
        int entries = 0;       // files listed in the old folder, junk included
        QVariantMap fonts;     // font name ("fName") -> file in the font folder
        QStringList skipped;   // old files that could not be read or copied
        bool written = false;  // "fontsPlist.plist" was written
    };
    // Called after each listed file with the count done and the total.
    using Progress = std::function<void(int done, int total)>;

    // Copies each old font into the user's font folder under its own name (a
    // file already there is kept and recorded), names it through the font
    // core's names cache and merges the map into "fontsPlist.plist"; a later
    // file of the same font name wins. A file that cannot be read is skipped
    // and reported (logged and listed); the others go on. With an empty old
    // folder nothing is written.
    static Outcome moveOldFiles(const Progress& progress = {});
};
