#pragma once
// A white list of text buttons, one 20 high per entry with the first on top,
// and a small triangle pointing up from the top edge. A click reports the
// entry's index through the action. The opener places the view in a window.

#include <QPointF>
#include <QPolygonF>
#include <QStringList>
#include <QWidget>
#include <functional>

class KXBaseButton;

class KXCustomPopoverView : public QWidget {
    Q_OBJECT
  public:
    using Action = std::function<void(unsigned index)>;

    // None for an empty list. The view is width wide and 20 per entry high;
    // trianglePoint (in the parent) is where hide() shrinks it to.
    static KXCustomPopoverView* initWithItems(const QStringList& items, double width,
                                              const QPointF& trianglePoint, Action action);
    // The same, then show().
    static KXCustomPopoverView* popWithDataArray(const QStringList& items, double width,
                                                 const QPointF& trianglePoint, Action action);

    QStringList tableData() const { return m_tableData; }
    QPointF trianglePoint() const { return m_trianglePoint; }
    Action action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

    // Shows the view where it is placed; a view not yet placed stays as it is.
    void show();
    // Shrinks the view into the triangle point, 0.5 seconds ease-in.
    void hide();
    // Reports the index of the first entry titled as the button.
    void itemsClick(KXBaseButton* button);

    // The triangle: 20 wide and 10 high, its apex on the top edge at width / 2 - 25.
    QPolygonF triangle() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    KXCustomPopoverView(const QStringList& items, double width, const QPointF& trianglePoint, Action action);

    QStringList m_tableData;
    QPointF m_trianglePoint;
    double m_width;
    Action m_action;
};
