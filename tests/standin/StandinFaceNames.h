#pragma once
// A copy of one face of a font file under names of its own: the demo serves
// each catalogue font as a file of its own, so other programs list it under the
// catalogue's name, even where several catalogue fonts stand on one face of the
// machine.

#include <QByteArray>
#include <QString>

namespace StandinFaceNames {

struct Names {
    QString family;
    QString style;
    QString full;
    QString postScript;
    int weight = 0;  // the OS/2 weight class; 0 keeps the face's own
};

// The names a catalogue font's file carries: its family (sort_name), else the
// name without its last word; the style is the rest of the name.
Names ofCatalogueFont(const QString& fontname, const QString& family, const QString& psName, int weight);

// The face at index of the font file (a single font or a collection) as a
// font file alone, its name table holding names (the other records kept) and
// its weight class set; empty when the data is no font of that many faces.
QByteArray renamedFace(const QByteArray& file, int index, const Names& names);

// ".otf" for a face of PostScript outlines, else ".ttf".
QString suffixOf(const QByteArray& face);

}  // namespace StandinFaceNames
