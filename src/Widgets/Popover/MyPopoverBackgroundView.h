#pragma once
// Painted behind everything in a popover window, in the popover's outline, so
// that its frame and arrow take the colour of the content: the theme's
// background colour (MyPopoverBackgroundView) or white (MyPopoverBackgroundView2).
// Installed by the root views (MyPopoverRootView, MyPopoverRootView2) when they
// are shown in a popover.

#include <QWidget>

class MyPopoverBackgroundView : public QWidget {
    Q_OBJECT
  public:
    explicit MyPopoverBackgroundView(QWidget* parent = nullptr);

    // Puts a background of type T behind the other views of view's window,
    // filling it, unless one is there already.
    template <class T>
    static void installBehind(QWidget* view);

  protected:
    // Read at every paint, so a change of theme shows at the next redraw.
    virtual QColor fillColor() const;
    void paintEvent(QPaintEvent* event) override;

  private:
    static void insertIntoWindow(QWidget* window, MyPopoverBackgroundView* background);
};

class MyPopoverBackgroundView2 : public MyPopoverBackgroundView {
    Q_OBJECT
  public:
    using MyPopoverBackgroundView::MyPopoverBackgroundView;

  protected:
    QColor fillColor() const override { return Qt::white; }
};

template <class T>
void MyPopoverBackgroundView::installBehind(QWidget* view) {
    QWidget* window = view ? view->window() : nullptr;
    if (!window || window == view) return;
    for (QObject* child : window->children()) {
        if (dynamic_cast<MyPopoverBackgroundView*>(child)) return;
    }
    insertIntoWindow(window, new T);
}
