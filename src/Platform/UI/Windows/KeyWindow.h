#pragma once
// The window that messages for "the application" appear over: the active window,
// else the first visible top-level window that is a real window (no popup,
// tooltip or tool window). May be null when no window is open.

class QWidget;

QWidget* keyWindow();
