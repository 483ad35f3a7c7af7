#pragma once
// Screenshots that a test can check: the image is read back from the file that
// was written, and chosen pixels are compared with the colours the view should
// have drawn there. Interface test programs only.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace testing_support {

// Grabs the widget, saves it as grabToPng does and reads the file back; a null
// image when nothing was written. Its device pixel ratio is the widget's.
QImage screenshot(QWidget* widget, const QString& name);

// The pixel at the logical point p is within tolerance (per channel, alpha
// included) of expected.
::testing::AssertionResult pixelIs(const QImage& shot, QPoint p, const QColor& expected, int tolerance = 12);

// The label's text, laid out in the label's font and format (wrapped to its
// width when it wraps), fits inside its contents rect: nothing of it is cut.
::testing::AssertionResult textFits(const QLabel* label);

// How wide, in logical pixels, what is drawn in the area (logical coordinates
// of the shot) is: from the leftmost to the rightmost pixel that differs from
// the area's top-left pixel by more than tolerance in a channel; 0 for none.
int inkWidth(const QImage& shot, const QRect& area, int tolerance = 60);

}  // namespace testing_support

using testing_support::pixelIs;
using testing_support::textFits;
