#pragma once
// The main window: narrow and tall, resizable within its limits, with
// KXHomeViewController as its content. It opens centred on the screen the
// pointer is on. Minimising or hiding it tells the controller its view went
// out of sight; showing it again, that the view appeared. Website hand-overs
// reach it as the application's hand-over target. Main thread only.

#include "App/KXAppWindowFactory.h"

#include <QWidget>

class KXHomeViewController;

class KXHomeWindow : public QWidget, public KXBrowserHandoverTarget {
    Q_OBJECT
  public:
    static constexpr int kMinWidth = 366;
    static constexpr int kMinHeight = 745;
    static constexpr int kMaxWidth = 1000;
    static constexpr int kMaxHeight = 2000;

    // Builds the window and its controller; not shown yet.
    KXHomeWindow();
    ~KXHomeWindow() override;

    KXHomeViewController* contentViewController() const { return m_controller; }

    // Centres the window on the screen under the pointer (else the primary one).
    void centreOnPointerScreen();
    // Builds a main window, shows it in front and announces it as the main window.
    static KXHomeWindow* openMainWindow();

    // KXBrowserHandoverTarget
    void webBrowserhandel() override;

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setVisibleState(bool inSight);

    KXHomeViewController* m_controller = nullptr;
    bool m_inSight = false;
};
