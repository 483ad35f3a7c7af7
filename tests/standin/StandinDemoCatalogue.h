#pragma once
// The demo catalogue of the stand-in, made by velvo-catalogue-gen from real
// fonts of the machine (its fonts.sqlite and archives.json manifest in one
// folder, with "--base <stand-in>/files"). The stand-in then serves, built on
// first request into the folder's "served" subfolder:
//   archives/<fontid>.zip      the face behind the id, alone and under the
//                              catalogue's names (a file of its own), zipped
//   images/<fontid>.png        preview for the night theme (light text)
//   images/<fontid>_night.png  preview for the day theme (dark text)
//   images/<fontid>_show.png   a larger preview for the detail page
//   custom/<fontid>_<hex>.png  the text of a getFontsImg request drawn with the font
// and, at the start-up data's "activate_url", each account's list of the fonts
// it activated (fontActivate), which the program reads at every start.
// A preview is the font's catalogue name drawn with that very font, each
// character it lacks with the face fontconfig offers for it. getFontsImg
// answers with the asked text drawn so for the asked ids that have a font. The
// account's tags, follows and uploads are kept in the folder's "account.json"
// (StandinDemoAccount), the object storage's files under "storage/"; a new
// catalogue in the folder starts them and "served" afresh.
// What the answers say of fonts follows the catalogue's own properties
// (weight, look tag, script): the tag bar offers the tags its fonts carry,
// each collection holds the fonts of one property (bold, light, Chinese sans,
// Latin serif). Recognition answers from the picture the program put into the
// object storage: a part per line of ink, where it is, as the font whose drawing
// is nearest, with the next nearest as the other candidates, at a result address
// of its own ticket. Without such a picture it answers a line of each script and
// weight as a font of that script and weight, with the likes of it.

#include "standin/StandinServer.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

namespace StandinDemoCatalogue {

struct Options {
    // Font ids whose archive comes slowly the first time it is asked for (a
    // download still running when the program is ended), at slowBytesPerSecond.
    QList<int> slowFirstArchives;
    int slowBytesPerSecond = 32 * 1024;
    // Font ids whose archive the server refuses with HTTP 500, every time.
    QList<int> failingArchives;
};

// Serves the demo catalogue of folder; false with *error when its manifest cannot be read.
bool serve(StandinServer& server, const QString& folder, QString* error = nullptr,
           const Options& options = {});

// Serves getFontsImg and its custom previews for fonts given by id and file
// (face 0), built into builtFolder; for tests that need no whole catalogue.
void serveCustomPreviews(StandinServer& server, const QHash<int, QString>& fontFiles,
                         const QString& builtFolder);

// The longest text getFontsImg draws, in UTF-8 bytes: the program sends at most
// 12 typed characters (36 bytes) or one of the service's presets (43 bytes at
// most here). A longer text gets no picture.
inline constexpr int kMaxPreviewTextBytes = 100;

// The whole text drawn with the face (faceIndex of the file) at pixelSize, on a
// transparent background, each character the face lacks with the face fontconfig
// offers for it; a null image when the font cannot be read.
QImage renderPreview(const QString& fontPath, int faceIndex, const QString& text, int pixelSize,
                     const QColor& color);

}  // namespace StandinDemoCatalogue
