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
// The face at index of the collection file as a single font; none when the
// file is not a collection, has no such face, or names tables outside itself.
std::optional<QByteArray> extract(const QString& path, int index);
// The same from the collection's bytes.
std::optional<QByteArray> extractFrom(const QByteArray& collection, int index);

}  // namespace FontCollectionFace
