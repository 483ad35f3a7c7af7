#pragma once
// The text-entry field of the list bars and the search page: an editable
// KXBaseTextField whose insertion point is light grey whatever the text colour.
// Unlike its base, a click starts editing, as typing into it is its purpose.

#include "Widgets/Base/KXBaseTextField.h"

class QTimer;

class THSearchField : public KXBaseTextField {
    Q_OBJECT
  public:
    explicit THSearchField(QWidget* parent = nullptr);

    static QColor insertionPointColor() { return QColor(Qt::lightGray); }
    // The insertion point's place, for drawing and tests.
    QRect insertionPointRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void restartBlink();

    QTimer* m_blink;
    bool m_caretOn = false;
};
