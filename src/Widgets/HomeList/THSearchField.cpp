/*
 * Hides the line edit's own text cursor through a proxy style and paints a one-pixel line in its
 * place once the base has drawn the text. A timer flips m_caretOn; focus, cursor moves and text
 * changes go through restartBlink, which turns the line on and begins a fresh interval. Mouse
 * events go straight to QLineEdit while the field is editable, and to the base field's handlers
 * when it is read-only.
 */
#include "Widgets/HomeList/THSearchField.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>

namespace {

// The base field draws no insertion point; the field draws its own in its colour.
class NoCaretStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

THSearchField::THSearchField(QWidget* parent) : KXBaseTextField(parent), m_blink(new QTimer(this)) {
    setReadOnly(false);
    setFocusPolicy(Qt::StrongFocus);
    auto* style = new NoCaretStyle;
    // setStyle does not take ownership, so the field becomes the style's parent and deletes it.
    style->setParent(this);
    setStyle(style);
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers a whole on-and-off cycle, so each flip takes half: 1000 gives 500 ms.
    // Zero or less falls back to 500.
    m_blink->setInterval(flash > 0 ? flash / 2 : 500);
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_caretOn = !m_caretOn;
        update();
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
    connect(this, &QLineEdit::textChanged, this, [this] { restartBlink(); });
}

QRect THSearchField::insertionPointRect() const {
    const QRect r = cursorRect();
    return QRect(r.center().x(), r.top(), 1, r.height());
}

void THSearchField::restartBlink() {
    // Text set from code also lands here, and must not start the timer in a field without focus.
    if (!hasFocus() || isReadOnly()) return;
    m_caretOn = true;
    // Starting a running timer begins its interval again, so the line stays solid during quick
    // typing.
    m_blink->start();
    update();
}

void THSearchField::paintEvent(QPaintEvent* event) {
    KXBaseTextField::paintEvent(event);
    if (!m_caretOn || !hasFocus() || isReadOnly() || hasSelectedText()) return;
    QPainter p(this);
    p.fillRect(insertionPointRect(), insertionPointColor());
}

void THSearchField::focusInEvent(QFocusEvent* event) {
    KXBaseTextField::focusInEvent(event);
    restartBlink();
}

void THSearchField::focusOutEvent(QFocusEvent* event) {
    KXBaseTextField::focusOutEvent(event);
    m_blink->stop();
    m_caretOn = false;
    update();
}

void THSearchField::mousePressEvent(QMouseEvent* event) {
    if (isReadOnly()) return KXBaseTextField::mousePressEvent(event);
    QLineEdit::mousePressEvent(event);
}

void THSearchField::mouseDoubleClickEvent(QMouseEvent* event) {
    if (isReadOnly()) return KXBaseTextField::mouseDoubleClickEvent(event);
    QLineEdit::mouseDoubleClickEvent(event);
}

void THSearchField::mouseMoveEvent(QMouseEvent* event) {
    if (isReadOnly()) return KXBaseTextField::mouseMoveEvent(event);
    QLineEdit::mouseMoveEvent(event);
}

void THSearchField::mouseReleaseEvent(QMouseEvent* event) {
    if (isReadOnly()) return KXBaseTextField::mouseReleaseEvent(event);
    QLineEdit::mouseReleaseEvent(event);
}
