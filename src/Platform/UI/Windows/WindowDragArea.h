#pragma once
// A widget whose background moves its window: the window manager's move
// starts only once the pointer has gone past the drag distance with the left
// button held. Started on the press, a click with no time between press and
// release (a touchpad's tap) left the window following the pointer with no
// button held until the next click.

class QWidget;

namespace WindowDragArea {

// Makes presses on area itself (not on the widgets laid on it) drag its window.
void install(QWidget* area);

}  // namespace WindowDragArea
