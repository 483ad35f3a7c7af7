#pragma once
// The update window the start-up opens when the service offers a newer
// version: 600 x 410, above ordinary windows, with close and minimise but no
// maximise, movable by its background; its content is a new KXUPDateCenterVC.
// Closing only hides it.

#include <QWidget>

class KXUPDateCenterVC;

class KXUpdateCenterWindows : public QWidget {
    Q_OBJECT
  public:
    explicit KXUpdateCenterWindows(QWidget* parent = nullptr);
    KXUPDateCenterVC* contentViewController() const { return m_content; }

  private:
    KXUPDateCenterVC* m_content;
};
