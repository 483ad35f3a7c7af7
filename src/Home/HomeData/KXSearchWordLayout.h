#pragma once
// Where the word buttons of the history and hot-word rows go, and the height
// the history row is given. Both take the width of a word's text from a
// measurer (the system font of size 12 on one line in the program; a fixed
// table in tests). The height is measured once, when the history is read, for
// a row 268 wide and without the 110 cap of the layout, so it can differ from
// the height the layout needs; the row is given the measured height.

#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class KXSearchWordLayout {
  public:
    using TextWidth = std::function<double(const QString&)>;
    static constexpr double kButtonHeight = 24;
    static constexpr double kMinWidth = 60;
    static constexpr double kMaxWidth = 110;
    static constexpr double kMeasureWidth = 268;

    // The buttons' frames for a row of width W, in the order of the words.
    static std::vector<QRectF> layout(const QStringList& words, double width, const TextWidth& textWidth);
    // The history row's height, rounded to a whole number; none for no words.
    static std::optional<int> measuredHeight(const QStringList& words, const TextWidth& textWidth);
};
