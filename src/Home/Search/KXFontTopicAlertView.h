#pragma once
// A bare panel of the search area: it draws what a plain view draws.

#include <QWidget>

class KXFontTopicAlertView : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
};
