#pragma once
// Desktop notifications: a message to the freedesktop notification service on
// the session bus. Sending never waits for the service's answer; the answer
// tells whether the notification was shown.

#include <QImage>
#include <QString>
#include <functional>

class QObject;

class DesktopNotifier {
  public:
    struct Message {
        QString title;
        QString subtitle;
        QString informativeText;
        QImage image;  // shown beside the text; none when null
    };
    // Sends the message. delivered(true) follows once the notification
    // service answered with the notification; delivered(false) when there is
    // no session bus, no service answers or it refuses. It runs on context's
    // thread, later, and not at all once context is gone.
    static void deliver(const Message& message, QObject* context, std::function<void(bool)> delivered);

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
};
