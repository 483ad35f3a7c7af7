#pragma once
// The application's main window, as the application shell announces it. Views
// that belong in the main window whoever opens them (the coupon banner) take it
// from here. Main thread only.

class QWidget;

class KXMainWindowRegistry {
  public:
    // The shell calls this when it shows the main window (null when it goes).
    static void setMainWindow(QWidget* window);
    static QWidget* mainWindow();
    // The content view of the main window, or null while there is none.
    static QWidget* contentView();
};
