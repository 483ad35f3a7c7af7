#pragma once
// The launch window: small, borderless and transparent, centred above every
// other window, with the launch page (KXLaunchAnimateViewController) as its
// content. The start-up shows it with one call:
//
//   KXLaunchWindow* launch = KXLaunchWindowController::showWindow();
//   QObject::connect(launch->page(), &KXLaunchAnimateViewController::handedOver, ...);
//
// When the launch ends, the main window is opened by the installed opener;
// without one, the window that KXMainWindowRegistry holds is shown.

#include <QWidget>
#include <functional>

class KXLaunchAnimateViewController;

class KXLaunchWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSize = 168;
    KXLaunchWindow();
    KXLaunchAnimateViewController* page() const { return m_page; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    KXLaunchAnimateViewController* m_page = nullptr;
};

class KXLaunchWindowController {
  public:
    // Builds the launch window, centres it and shows it; it deletes itself
    // after the hand-over once its requests are answered.
    static KXLaunchWindow* showWindow();

    // Opens the main window and returns it (null: none).
    using MainWindowOpener = std::function<QWidget*()>;
    static void setMainWindowOpener(MainWindowOpener opener);
    // The opener in force, or the registry's window brought to the front.
    static QWidget* openMainWindow();
    // Opens the main window, makes it the window that stands for the
    // application and orders the leaving window out; returns the main window.
    static QWidget* changeToMainWindow(QWidget* leaving);
};
