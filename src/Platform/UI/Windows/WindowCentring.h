#pragma once
// Bringing a top-level window up in the middle of a screen.

class QScreen;
class QWidget;

// Centres window's frame on screen's available area (where it stands without
// a screen), then shows, raises and activates it.
void showWindowCentred(QWidget* window, QScreen* screen);
