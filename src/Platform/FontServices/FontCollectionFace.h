#pragma once
// One face of a font collection (a "ttcf" file: .ttc, .otc) as a font file of
// its own: the face's table directory and the tables it names, copied out, so
// that the face can go where a single font is expected.

#include <QByteArray>
#include <QString>
#include <optional>

namespace FontCollectionFace {

// Whether the file begins with the collection tag "ttcf".
bool isCollection(const QString& path);
// The face at index of the collection file as a single font; none (with the
// reason in *error) when the file is not a collection, has no such face, names
// tables outside itself, or names its tables so often or so overlapping that
// the font would be larger than the whole collection and its new directory.
std::optional<QByteArray> extract(const QString& path, int index, QString* error = nullptr);
// The same from the collection's bytes.
std::optional<QByteArray> extractFrom(const QByteArray& collection, int index, QString* error = nullptr);

}  // namespace FontCollectionFace
