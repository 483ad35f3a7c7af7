#pragma once
// A small launch window of 240 × 320 points, light, without a title, kept
// when closed and able to go full screen; it is centred and has no content of
// its own (KXBegainViewController goes in it). Nothing in the program opens it.

#include <QPointer>
#include <QWidget>

class KXBegainWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;

    KXBegainWindow();

    QWidget* contentViewController() const { return m_content; }
    // The content fills the window.
    void setContentViewController(QWidget* content);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPointer<QWidget> m_content;
};
