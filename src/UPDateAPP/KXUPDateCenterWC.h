#pragma once
// The update window opened after the start-up (by the preferences page and the
// main window): borderless, above ordinary windows, without close, minimise
// or zoom buttons, movable by its background; its content controller is a
// KXUPDateCenterVC. Building it sets the error-report module to "更新错误".
//
// There is one per process: two would fetch the same package and unpack it
// into the same folder.
//
//   KXUPDateCenterWC::showShared(mainWindow, {{"version", v}, {"content", notes}});

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class KXUPDateCenterVC;

class KXUPDateCenterWC : public QWidget {
    Q_OBJECT
  public:
    explicit KXUPDateCenterWC(QWidget* parent = nullptr);
    // Shows the process's update window, made when none is open, else the open
    // one comes forward; a non-empty info goes to setInfo. windowToHide, when
    // visible, is hidden while the window is up and comes back when the update
    // ends without a relaunch. The window deletes itself when it is ordered out.
    static KXUPDateCenterWC* showShared(QWidget* windowToHide = nullptr, const QVariantMap& info = {});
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
    QPointer<QWidget> m_hidden;
};
