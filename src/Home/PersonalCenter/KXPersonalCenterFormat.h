#pragma once
// A plain view that draws as its base does; kept for pages that lay out with it.

#include <QWidget>

class KXPersonalCenterFormat : public QWidget {
    Q_OBJECT
  public:
    explicit KXPersonalCenterFormat(QWidget* parent = nullptr) : QWidget(parent) {}
};
