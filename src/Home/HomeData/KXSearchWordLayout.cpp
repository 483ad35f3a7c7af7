/*
 * Flows word buttons left to right from (10, 10), wrapping when a button plus a margin of 10 would
 * pass the width; layout returns the frames, while measuredHeight repeats the walk only to find
 * the bottom of the last row.
 */
#include "Home/HomeData/KXSearchWordLayout.h"

#include <algorithm>
#include <cmath>

std::vector<QRectF> KXSearchWordLayout::layout(const QStringList& words, double width,
                                               const TextWidth& textWidth) {
    std::vector<QRectF> frames;
    frames.reserve(size_t(words.size()));
    double x = 10;
    double y = 10;
    for (const QString& word : words) {
        const double w = std::clamp(textWidth(word) + 10, kMinWidth, kMaxWidth);
        QRectF frame(x, y, w, kButtonHeight);
        // At width 268 with buttons 110 wide, the second ends at 240 and fits; the third would
        // start at 250, so it wraps to y = 42.
        if (x + w + 10 > width) {
            y += kButtonHeight + 8;
            frame = QRectF(10, y, w, kButtonHeight);
        }
        frames.push_back(frame);
        x = frame.x() + w + 10;
    }
    return frames;
}

std::optional<int> KXSearchWordLayout::measuredHeight(const QStringList& words, const TextWidth& textWidth) {
    if (words.isEmpty()) return std::nullopt;
    double x = 10;
    double y = 10;
    for (int i = 0; i < words.size(); ++i) {
        const double w = textWidth(words[i]) + 10;
        // The minimum of 60 counts only in the advance below: a text 20 wide is tested as 30 but
        // moves x by 70.
        if (x + w + 10 > kMeasureWidth) {
            y += 32;
            x = 10;
        }
        if (i == words.size() - 1) break;
        x += std::max(w, kMinWidth) + 10;
    }
    return int(std::lround(y + kButtonHeight));
}
