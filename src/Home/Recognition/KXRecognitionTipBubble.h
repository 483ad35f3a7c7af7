#pragma once
// A tip bubble over a recognition page: a picture behind white text, shown and
// hidden by its button, and hidden by a press, a left-button drag or a wheel
// anywhere outside the button and the bubble. The bubble is made on first show.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

class KXRecognitionTipBubble : public QObject {
    Q_OBJECT
  public:
    struct Look {
        QString background;
        QSize size;
        int fontSize = 12;
        QMargins textMargins;
    };
    // place anchors the bubble in the page; shownChanged hears every show and hide.
    KXRecognitionTipBubble(QWidget* page, QWidget* button, QString text, Look look,
                           std::function<void(QWidget* bubble)> place,
                           std::function<void(bool shown)> shownChanged = {});
    ~KXRecognitionTipBubble() override;

    void toggle();
    // Stops watching outside presses (the page closes or hides); the bubble stays as it is.
    void stopWatching();
    QWidget* view() const { return m_view; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* m_page;
    QPointer<QWidget> m_button;
    QString m_text;
    Look m_look;
    std::function<void(QWidget*)> m_place;
    std::function<void(bool)> m_shownChanged;
    QWidget* m_view = nullptr;
    bool m_watching = false;
};
