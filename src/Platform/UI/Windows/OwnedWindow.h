#pragma once
// The window type of the program's windows that stand above the window they
// belong to (login, purchase, update, settings, upload...): a dialog. The X11
// platform marks only such windows as transient for their owner
// (WM_TRANSIENT_FOR: the parent widget's window, else the main window, see
// KXHomeWindow), and the window manager then keeps them above it: a click on
// the owner no longer raises it over them. A plain Qt::Window given a
// transient parent carries no such mark.

#include <Qt>

inline constexpr Qt::WindowType kOwnedWindow = Qt::Dialog;
