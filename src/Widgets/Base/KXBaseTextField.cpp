/*
 * Turns a line edit into a label. The press, move and release handlers accept the event without
 * calling QLineEdit, so the mouse neither places a cursor nor selects text, while presses and
 * hovering go to the delegate. The delegate is fetched and tested at each event, as it may have
 * gone since the last one.
 */
#include "Widgets/Base/KXBaseTextField.h"

#include <QMouseEvent>

KXBaseTextField::KXBaseTextField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setFrame(false);
    // A label never takes the keyboard: focus would start editing or select
    // its words (a hidden field's focus moves on to the next that accepts it).
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
}

void KXBaseTextField::setTextColor(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, colour);
    setPalette(pal);
}

void KXBaseTextField::setClearWithColours(const QColor& text, const QColor& placeholder) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::PlaceholderText, placeholder);
    setPalette(pal);
    // HexArgb writes the alpha first, so a half-transparent red becomes #80ff0000 and keeps its
    // transparency in the style sheet.
    setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;")
                      .arg(text.name(QColor::HexArgb)));
}

void KXBaseTextField::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (KXBaseTextFieldDelegate* d = delegate()) d->KXBaseTextFieldMouseClick(this);
}

// Qt sends the second press of a double click here, so the delegate hears of two clicks.
void KXBaseTextField::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void KXBaseTextField::mouseMoveEvent(QMouseEvent* event) {
    event->accept();  // no selection by dragging either
}

void KXBaseTextField::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void KXBaseTextField::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    if (KXBaseTextFieldDelegate* d = delegate()) d->KXBaseTextFieldMousEnter(this);
}

void KXBaseTextField::leaveEvent(QEvent* event) {
    QLineEdit::leaveEvent(event);
    if (KXBaseTextFieldDelegate* d = delegate()) d->KXBaseTextFieldMouseExited(this);
}
