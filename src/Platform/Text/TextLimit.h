#pragma once
// Cutting text to a number of UTF-16 units without splitting what the reader
// sees as one character: a surrogate pair, a letter with its combining marks, a
// flag, an emoji with its skin tone or a joined emoji sequence is kept whole or
// dropped whole.

#include <QString>

// The longest prefix of text with at most maxUnits UTF-16 units that ends on a
// grapheme cluster boundary.
QString cutToUtf16Units(const QString& text, int maxUnits);
