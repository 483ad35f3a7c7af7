#pragma once
// Root views of popover content that give the popover's frame and arrow their
// own colour: when shown in a window they put a background view behind
// everything in it. MyPopoverRootView is a table (the sort popover's list) and
// uses the theme's background colour; MyPopoverRootView2 is a plain view with white.

#include <QWidget>

#include "Platform/UI/TableView/TableView.h"

class MyPopoverRootView : public TableView {
    Q_OBJECT
  public:
    using TableView::TableView;

  protected:
    bool event(QEvent* event) override;
};

class MyPopoverRootView2 : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    bool event(QEvent* event) override;
};
