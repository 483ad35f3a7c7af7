#pragma once
// The window type of the program's windows that stand above the window they
// belong to (login, purchase, update, settings, upload...): a dialog. The X11
// platform marks only such windows as transient for their owner
// (WM_TRANSIENT_FOR: the parent widget's window, else the main window, see
// KXHomeWindow), and the window manager then keeps them above it: a click on
// the owner no longer raises it over them. A plain Qt::Window given a
// transient parent carries no such mark.

#include <Qt>

class QWindow;

inline constexpr Qt::WindowType kOwnedWindow = Qt::Dialog;

namespace OwnedWindow {

// Tells the window manager again that window belongs to its transient parent.
// A window manager drops the relation while the owner is hidden (openbox does)
// and does not look for it when the owner comes back. Applies on X11 to a
// window and owner that have native windows; elsewhere it changes nothing.
// Main thread only.
void announceOwnerAgain(QWindow* window);

}  // namespace OwnedWindow
