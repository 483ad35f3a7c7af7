#pragma once
// Desktop notifications: a message to the freedesktop notification service on
// the session bus. Sending never waits for the service's answer.

#include <QImage>
#include <QString>

class DesktopNotifier {
  public:
    struct Message {
        QString title;
        QString subtitle;
        QString informativeText;
        QImage image;  // shown beside the text; none when null
    };
    // False when there is no session bus to send on.
    static bool deliver(const Message& message);

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
};
