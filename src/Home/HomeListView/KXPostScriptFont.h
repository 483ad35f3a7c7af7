#pragma once
// The font a row shows a family in, found by its PostScript name.

#include <QFont>
#include <QString>

namespace KXPostScriptFont {
// The font of psName at size points: the file of the installed face is added to
// the application once; the system font when there is no such face.
QFont fontOfPostScriptName(const QString& psName, qreal size);
}  // namespace KXPostScriptFont
