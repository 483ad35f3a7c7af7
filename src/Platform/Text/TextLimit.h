#pragma once
// Cutting text to a number of UTF-16 units without splitting a character: a
// surrogate pair is kept whole or dropped whole.

#include <QString>

// The longest prefix of text with at most maxUnits UTF-16 units that ends on a
// character boundary.
QString cutToUtf16Units(const QString& text, int maxUnits);
