#pragma once
// The window of the purchase page: above other windows, without title bar
// controls, centred; its content is a KXBuyMemberViewController. One at most:
// openers ask openWindow() first. Closing it frees it. Main thread only.

#include <QPointer>
#include <QWidget>

class KXBuyMemberViewController;

class KXBuyMemberWindowController : public QWidget {
    Q_OBJECT
  public:
    KXBuyMemberWindowController(const QString& urlString, QWidget* maskView);
    ~KXBuyMemberWindowController() override;

    KXBuyMemberViewController* contentViewController() const { return m_content; }
    QString urlString() const { return m_urlString; }

    // The purchase window that is open now, if any.
    static KXBuyMemberWindowController* openWindow();
    void showCentered();

  protected:
    // Closed by the close control or by the window manager: the page ends the same way.
    void closeEvent(QCloseEvent* event) override;

  private:
    void windowDidLoad(QWidget* maskView);

    QString m_urlString;
    KXBuyMemberViewController* m_content = nullptr;
};
