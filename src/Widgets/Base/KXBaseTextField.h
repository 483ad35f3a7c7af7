#pragma once
// A text field used as a label: a click is reported to the delegate instead of
// starting to edit or select, and hovering is reported too.

#include <QLineEdit>

#include "Widgets/Base/KXWeakDelegate.h"

class KXBaseTextField;

class KXBaseTextFieldDelegate {
  public:
    virtual ~KXBaseTextFieldDelegate() = default;
    virtual void KXBaseTextFieldMouseClick(KXBaseTextField* field) {}
    virtual void KXBaseTextFieldMousEnter(KXBaseTextField* field) {}
    virtual void KXBaseTextFieldMouseExited(KXBaseTextField* field) {}
};

class KXBaseTextField : public QLineEdit {
    Q_OBJECT
  public:
    explicit KXBaseTextField(QWidget* parent = nullptr);

    KXBaseTextFieldDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXBaseTextFieldDelegate* delegate) { m_delegate = delegate; }

    void setEditable(bool editable) { setReadOnly(!editable); }
    void setTextColor(const QColor& colour);
    // A clear box whose words and placeholder take these colours, also once a
    // style sheet styles the field (which then no longer draws palette changes).
    void setClearWithColours(const QColor& text, const QColor& placeholder);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    KXWeakDelegate<KXBaseTextFieldDelegate> m_delegate;
};
