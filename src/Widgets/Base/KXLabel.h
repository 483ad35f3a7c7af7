#pragma once
// Text shown as it is typed. Names and messages from the service or another
// user reach most labels: a QLabel reads text that looks like markup as rich
// text, so "<b>x</b>" came out bold, an <img> tag loaded a local file, and the
// rich label kept the click its card or row was to get. A KXLabel starts as
// plain text; a page that composes styled text itself turns the label to
// Qt::RichText and escapes what it puts in.

#include <QLabel>

class KXLabel : public QLabel {
  public:
    explicit KXLabel(QWidget* parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    explicit KXLabel(const QString& text, QWidget* parent = nullptr) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setText(text);
    }
};
