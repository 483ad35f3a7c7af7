#pragma once
// The one-second count-down of a button (resend code, agree): it fires at once
// and then every second; each firing with n > 0 shows "<title>(nn s)" with at
// least two digits and disables the button, the firing that finds n at 0 shows
// the final title and enables it again. The count-down belongs to the button:
// it stops when the button goes. A second count-down does not stop the first.

#include <QString>
#include <functional>

class QWidget;

class KXCountDown {
  public:
    // setTitle shows a title on the button (its own setter, so styled titles stay styled).
    static void start(QWidget* button, int seconds, const QString& finalTitle,
                      std::function<void(const QString&)> setTitle);
    // "重新发送(05s)" for ("重新发送", 5).
    static QString titleFor(const QString& finalTitle, int secondsLeft);
};
