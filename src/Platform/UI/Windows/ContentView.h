#pragma once
// The view that holds a window's content: the central widget of a main window,
// else the window itself. Overlays and in-window panels are laid over it.

class QWidget;

QWidget* contentViewOf(QWidget* window);
