#pragma once
// The update window opened after the start-up (by the preferences page and the
// main window): borderless, above ordinary windows, without close, minimise
// or zoom buttons, movable by its background; its content controller is a
// KXUPDateCenterVC. Building it sets the error-report module to "更新错误".
//
//   auto* update = new KXUPDateCenterWC;          // owner keeps or deletes it
//   update->setInfo({{"version", v}, {"content", notes}});   // optional
//   update->showCentred();

#include <QVariantMap>
#include <QWidget>

class KXUPDateCenterVC;

class KXUPDateCenterWC : public QWidget {
    Q_OBJECT
  public:
    explicit KXUPDateCenterWC(QWidget* parent = nullptr);
    KXUPDateCenterVC* contentViewController() const { return m_content; }
    // Hands a record with "version" and "content" on to the content.
    void setInfo(const QVariantMap& info);
    // Orders the window front, centred on the screen.
    void showCentred();

  Q_SIGNALS:
    // The window was hidden (the update ended without a relaunch).
    void orderedOut();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    KXUPDateCenterVC* m_content;
};
