#pragma once
// A short message in a dark strip (250 x 36) that slides in at the top of a view,
// stays about two seconds and goes. One toast for the whole process: a request
// while it shows is dropped, not queued.

#include <QPointer>
#include <QWidget>

class QLabel;

class KXToast : public QWidget {
    Q_OBJECT
  public:
    // Kinds: 0 information, 3 success, anything else an error.
    static void showKXToastTitle(const QString& title, int type, QWidget* toView);
    // Slides view from its frame to the same size at endPoint (parent coordinates),
    // fading it in.
    static void startAnimation(QWidget* view, const QPoint& endPoint);
    // Takes the toast out of its view after the showing time.
    static void hideKXToast();

    // The shared toast (null before the first request), and whether it shows.
    static KXToast* shared();
    static bool isShowing();
    // Showing times; tests shorten them.
    static void setDurations(int slideMs, int visibleMs);

    // The icon's distance from the strip's left edge for a text of the given
    // width: icon (12) and text centred together in the strip.
    static double iconLeftForTextWidth(double textWidth);
    static QString imageNameForType(int type);

    QLabel* stateImgView() const { return m_stateImgView; }
    QLabel* centerLabel() const { return m_centerLabel; }
    QWidget* toastBgView() const { return m_toastBgView; }

  private:
    KXToast();
    void present(const QString& title, int type, QWidget* view);

    QLabel* m_stateImgView;
    QLabel* m_centerLabel;
    QWidget* m_toastBgView;
};
