#pragma once
// A small grey hint strip placed at the pointer inside a view. One strip serves
// the process; a request while a hint is shown is dropped. Requests may come
// from any thread; the view work runs on the main thread.

#include <QWidget>

class QLabel;

class KXToolTips : public QWidget {
    Q_OBJECT
  public:
    static KXToolTips* sharedKXToolTips();

    static void showKXToolTipsWithTitle(const QString& title, QWidget* view);
    // Removes the hint 0.2 seconds later.
    static void dissmissKXToolTips();
    // The hint shown now, or null.
    static KXToolTips* currentHint();

    QLabel* centerLabel() const { return m_centerLabel; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    KXToolTips();
    QLabel* m_centerLabel;
};
