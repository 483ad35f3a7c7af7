#pragma once
// The program's first windows: the launch window with automatic sign-in,
// which hands over to the main window (KXHomeWindow); that window then stands
// for the application.

#include "App/KXAppWindowFactory.h"

class KXLaunchPagesWindowFactory : public KXPlaceholderWindowFactory {
  public:
    // Installs the opener the launch page calls when it hands over.
    KXLaunchPagesWindowFactory();
    QWidget* createLaunchWindow() override;
};
