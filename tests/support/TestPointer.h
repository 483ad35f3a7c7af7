#pragma once
// The pointer as the user moves it: events go to the widget under the pointer
// in whatever window the program composed, never to a widget the test picks.

#include <QPoint>

class QLabel;
class QWidget;

namespace testing_support {

// Moves the pointer to global and turns the wheel there by angleY (120 a
// notch; negative scrolls down), delivered as the window system's wheel is: to
// the widget under the pointer, then its parents while none accepts it.
// Returns the widget under the pointer, or null when no window of the program
// lies there.
QWidget* wheelUnderPointer(const QPoint& global, int angleY);
// Moves the pointer to global and lets it rest there: the widget under it gets
// the tool-tip event the application sends after a hover (and its parents while
// none takes it). Returns the tip shown, or null.
QLabel* toolTipUnderPointer(const QPoint& global);

}  // namespace testing_support
