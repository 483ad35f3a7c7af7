/*
 * Computes button frames and row heights for the filter views from title widths and tag counts,
 * keeping no state. The frame functions flow buttons left to right and wrap at a fixed limit. The
 * folded, personal and finder heights instead assume three tags a row through extraRows, so they
 * do not depend on title widths.
 */
#include "Home/Filter/KXFilterLayout.h"

#include "Platform/UI/Fonts/SystemFont.h"

#include <QFontMetricsF>
#include <QVariantMap>
#include <cmath>

namespace KXFilterLayout {

namespace {
// Rows of three the tags need beyond the first; an empty group counts as
// needing more than any line, as a count one below zero does.
int extraRows(int n) {
    // 1 to 3 tags give 0, 4 to 6 give 1, 7 to 9 give 2.
    return n > 0 ? (n - 1) / 3 : -1;
}
}  // namespace

int titleWidth(const QString& title) {
    // Rounded up so a button sized from it is not narrower than its text.
    return int(std::ceil(QFontMetricsF(systemFontOfSize(12)).horizontalAdvance(title)));
}

int tagButtonWidth(int titleWidth, bool personalGroup) {
    // A title 75 wide gives 85, cut to 80 in the personal group.
    int w = qMax(titleWidth + 10, 68);
    if (personalGroup && w >= 80) w = 80;
    return w;
}

QList<QRect> tagRowFrames(const QList<int>& titleWidths, bool personalGroup) {
    QList<QRect> frames;
    int x = 12, y = 10;
    for (int tw : titleWidths) {
        const int w = tagButtonWidth(tw, personalGroup);
        // The limit includes the trailing gap: 68-wide buttons fit at 12, 88 and 164, and the
        // fourth wraps.
        if (x + w + 8 > 256) {
            x = 12;
            y += 32;
        }
        frames << QRect(x, y, w, 24);
        x += w + 8;
    }
    return frames;
}

QList<QRect> paneFrames(const QList<int>& titleWidths, Pane pane) {
    QList<QRect> frames;
    int x = 8, y = 0;
    for (int w : titleWidths) {
        bool first = x == 8;
        // Tests the title's width, not the button's.
        if (x + w + 8 > 294) {
            y += 34;
            x = 8;
            first = true;
        }
        int width, next;
        if (pane == Pane::Style) {
            width = w > 50 ? w : 68;
            next = x + width + 8;
        } else {
            width = (w > 50 && w <= 60) ? 68 : 93;
            next = first ? 80 : x + width + 8;
        }
        // Placed back from the next position: 30-wide titles give x = 9, 85, 161, 237 in the style
        // pane and 5, 106, 207 in the type pane.
        frames << QRect(next - 75, y, width, 24);
        x = next;
    }
    return frames;
}

int paneAreaHeight(int n) {
    return n > 16 ? (n / 4) * 40 + 40 : 160;
}

int sheetRowEstimate(const QList<int>& titleWidths) {
    if (titleWidths.isEmpty()) return 10;  // an empty row keeps its margin
    int x = 8, y = 0;
    for (int i = 0; i < titleWidths.size(); ++i) {
        const int w = titleWidths.at(i) + 10;
        // Uses the padded title before the minimum of 68 applies. Four 30-wide titles need a
        // second row, giving 68.
        const bool newRow = x + w + 8 > 234;
        if (newRow) y += 34;
        if (i == titleWidths.size() - 1) return y + 34;
        x = (newRow ? 8 : x) + qMax(w, 68) + 8;
    }
    return y + 34;
}

int sheetFoldedHeight(int n, int line) {
    const int extra = extraRows(n);
    const int r = extra < 0 ? line : extra + 1;
    return (r < line ? r : line) * 32 + 10;
}

int personalUnfoldedHeight(int n) {
    return qMax(extraRows(n), 0) * 32 + 42;
}

bool sheetHeaderHasArrow(int n, int line) {
    const int extra = extraRows(n);
    return extra < 0 || extra >= line;
}

int finderOpenHeight(int n) {
    return qMax(extraRows(n), 0) * 36 + 40;
}

QList<int> titleWidths(const QVariantList& tags) {
    QList<int> widths;
    for (const QVariant& t : tags)
        widths << titleWidth(t.toMap().value(QStringLiteral("tagname")).toString());
    return widths;
}

}  // namespace KXFilterLayout
