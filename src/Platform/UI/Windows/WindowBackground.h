#pragma once
// The colour a window's own system window shows before the window has drawn
// anything: without it the window server shows black (or whatever lay there)
// from the moment the window appears until its first frame is on screen.
// Applies on X11; elsewhere it changes nothing. Main thread only.

class QColor;
class QWidget;

namespace WindowBackground {

// Makes window's system window if it has none yet and gives it colour.
void setBeforeFirstFrame(QWidget* window, const QColor& colour);

}  // namespace WindowBackground
