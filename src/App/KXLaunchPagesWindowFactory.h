#pragma once
// The program's first windows: the launch window with automatic sign-in. Until
// the main window is built, the launch hands over to the placeholder window,
// which then stands for the application.

#include "App/KXAppWindowFactory.h"

class KXLaunchPagesWindowFactory : public KXPlaceholderWindowFactory {
  public:
    // Installs the opener the launch page calls when it hands over.
    KXLaunchPagesWindowFactory();
    QWidget* createLaunchWindow() override;
};
