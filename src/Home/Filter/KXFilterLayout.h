#pragma once
// Where the filter views put their tag buttons and how tall their rows are.
// Pure geometry on the widths of the tags' titles, so it can be checked alone.

#include <QList>
#include <QRect>
#include <QString>
#include <QVariantList>

namespace KXFilterLayout {

// Width of a title on one line in the 12-point system font.
int titleWidth(const QString& title);

// A sheet's tag row: 24-high buttons flowing from (12, 10), 8 apart, a new line
// 32 lower when a button would pass 256. Widths are the titles' widths.
int tagButtonWidth(int titleWidth, bool personalGroup);
QList<QRect> tagRowFrames(const QList<int>& titleWidths, bool personalGroup);

// The panel's style pane (four 68-wide buttons a row) and type pane (three 93-wide).
enum class Pane { Style, Type };
QList<QRect> paneFrames(const QList<int>& titleWidths, Pane pane);
// Height of the panel's button area for n tags.
int paneAreaHeight(int n);

// The sheet's estimate of an unfolded tag row.
int sheetRowEstimate(const QList<int>& titleWidths);
// A folded sheet row: as many rows of three as the tags need, at most line.
int sheetFoldedHeight(int n, int line);
// The personal-tag group unfolded.
int personalUnfoldedHeight(int n);
// The sheet's header shows its arrow when the tags need more rows of three than line.
bool sheetHeaderHasArrow(int n, int line);
// An open group of the font-finder page.
int finderOpenHeight(int n);

// The title widths of tag records.
QList<int> titleWidths(const QVariantList& tags);

}  // namespace KXFilterLayout
