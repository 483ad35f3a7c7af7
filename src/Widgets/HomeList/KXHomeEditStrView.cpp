/*
 * Dims the area behind a small panel that asks for a line of text. The button, the Return or Enter
 * key and a press on the cover all end in finish(), which reports the text, if there is one, and
 * then disposes of the view. The panel, its border box and the text field are plain widgets whose
 * events pass through eventFilter() first. A view serves once: after finish() a pointer to it must
 * not be kept.
 */
#include "Widgets/HomeList/KXHomeEditStrView.h"

#include "Platform/Text/TextLimit.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>

// Each widget is the parent of the next, so the members must be declared in this order too.
KXHomeEditStrView::KXHomeEditStrView(QWidget* parent)
    : KXBaseView(parent),
      m_blowView(new KXBaseView(this)),
      m_borderView(new KXBaseView(m_blowView)),
      m_textView(new QLineEdit(m_borderView)),
      m_confirmBtn(
          KXBaseButton::buttonWithTitle(QStringLiteral("确定"), this, [this] { confirmBtnClick(); })) {
    m_blowView->setLayerBackgroundColor(Qt::white);
    m_blowView->setLayerCornerRadius(4);
    Layout::anchor(m_blowView).center().size(300, 110);

    m_blowView->installEventFilter(this);
    m_borderView->installEventFilter(this);
    Layout::anchor(m_borderView).left(15).right(15).top(18).height(32);
    m_textView->setFrame(false);
    m_textView->setFont(systemFontOfSize(13));
    m_textView->setPlaceholderText(QStringLiteral("输入自定义预览文字"));
    m_textView->installEventFilter(this);
    Layout::anchor(m_textView).left(8).right(8).top(4).bottom(4);

    // The factory takes no parent, so the button joins the panel here, which then also owns it.
    m_confirmBtn->setParent(m_blowView);
    m_confirmBtn->setLayerBackgroundColor(QColor(58, 153, 255));
    m_confirmBtn->setLayerCornerRadius(4);
    m_confirmBtn->setNormalColor(Qt::white);
    m_confirmBtn->setAlignment(Qt::AlignCenter);
    Layout::anchor(m_confirmBtn).right(15).bottom(15).size(70, 28);
}

// Replaces the layer painting of the base, so a layer colour set on this view would not show.
void KXHomeEditStrView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 26));
}

void KXHomeEditStrView::confirmBtnClick() {
    if (m_textView->text().isEmpty()) return;
    const QString text = m_textView->text();
    finish(&text);
}

bool KXHomeEditStrView::eventFilter(QObject* watched, QEvent* event) {
    // Drawn before the box's own paint event, which still runs as the filter returns false. The
    // half-pixel inset keeps the 1-wide line whole inside the edge.
    if (watched == m_borderView && event->type() == QEvent::Paint) {
        QPainter p(m_borderView);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgbF(58 / 255.0, 0.6, 1.0), 1));
        p.drawRoundedRect(QRectF(m_borderView->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        return false;
    }
    // Presses on the panel stay there; only the cover around it closes the editor.
    if (watched == m_blowView && event->type() == QEvent::MouseButtonPress) return true;
    if (watched == m_textView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString text = cutToUtf16Units(m_textView->text(), kReturnUnits);
            finish(&text);
            return true;
        }
        // Pasting replaces the whole text instead of inserting at the cursor; a clipboard without
        // text changes nothing.
        if (key->matches(QKeySequence::Paste)) {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (data && data->hasText()) m_textView->setText(data->text());
            return true;
        }
    }
    return KXBaseView::eventFilter(watched, event);
}

void KXHomeEditStrView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    finish(nullptr);
}

// A null text means cancelled, and the delegate is not called.
void KXHomeEditStrView::finish(const QString* text) {
    if (text)
        if (auto* d = editDelegate()) d->confirmBtnClickWithString(*text);
    hide();
    Layout::release(this);
    setParent(nullptr);
    // Deletion waits for the event loop, because the handler that led here still runs on this view
    // or its children.
    deleteLater();
}
