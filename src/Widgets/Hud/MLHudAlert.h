#pragma once
// A short message in a dark rounded window centred over a given window, with an
// icon by kind; it fades away after a moment or at the next click outside it.
// The busy kind shows a spinner and stays until dismissed. One HUD for the whole
// process: a new message reuses it. Main thread only.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class QPropertyAnimation;
class KXSpinnerView;
#include "Widgets/Hud/MLHudAlertWindow.h"

class MLHudAlert : public QObject {
    Q_OBJECT
  public:
    // Kinds: 1 warning, 2 error, 3 success, 4 busy, anything else information.
    enum { Info = 0, Warning = 1, Error = 2, Success = 3, Busy = 4 };

    // Shows message over parent's window (parent may be null: centred on the screen).
    static void alertWithWindow(QWidget* parent, int type, const QString& message);
    // Fades the shared HUD out.
    static void dismisWindow();
    // The shared HUD; created on first use.
    static MLHudAlert& shared();
    static bool exists();

    // Timing; tests shorten them.
    static void setDismissDelayMs(int ms);
    static void setFadeMs(int ms);
    static QString imageNameForType(int type);

    void showWindow(QWidget* sender);
    void dismiss();
    void updateWindowPosition();

    int alertType() const { return m_alertType; }
    // Shown and not yet dismissed.
    bool isShown() const { return m_shown; }
    MLHudAlertWindow* window() const { return m_window; }
    QLabel* iconView() const { return m_iconView; }
    QLabel* messageField() const { return m_messageField; }
    KXSpinnerView* loadingIndicator() const { return m_loadingIndicator; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MLHudAlert();
    void ensureWindow();
    void layoutContent();
    void fadeTo(qreal opacity, bool hideAtEnd);
    void removeClickMonitor();

    int m_alertType = 0;
    bool m_shown = false;
    bool m_monitoring = false;
    QPointer<MLHudAlertWindow> m_window;
    QLabel* m_iconView = nullptr;
    QLabel* m_messageField = nullptr;
    KXSpinnerView* m_loadingIndicator = nullptr;
    QTimer m_dismissTimer;
    QPointer<QPropertyAnimation> m_fade;
};
