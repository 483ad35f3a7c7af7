#pragma once
// Where the application shell gets its first windows from: the launch window
// and the update window. The shell shows what it gets and keeps it as the
// window that stands for the application (AppDelegate::showWindow). The
// default makes the update window (KXUpdateCenterWindows) and a plain
// placeholder launch window titled "Velvo"; the launch pages install a
// factory of their own.

#include <QWidget>

class KXAppWindowFactory {
  public:
    virtual ~KXAppWindowFactory() = default;
    // A new top-level window, not shown yet; the shell takes it over.
    virtual QWidget* createLaunchWindow() = 0;
    virtual QWidget* createUpdateWindow() = 0;
};

class KXPlaceholderWindowFactory : public KXAppWindowFactory {
  public:
    QWidget* createLaunchWindow() override;
    QWidget* createUpdateWindow() override;
};

// The main window's controller, as far as the URL-scheme hand-over needs it:
// acts on the pending hand-over kind (KXGlobalDataBase browserType) and sets
// it back to 0. The shell looks for it among the top-level windows.
class KXBrowserHandoverTarget {
  public:
    virtual ~KXBrowserHandoverTarget() = default;
    virtual void webBrowserhandel() = 0;
};
