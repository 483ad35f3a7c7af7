/*
 * Shows a text as a picture obtained from the shared FontPreviews, falling back to the interface
 * font. setPreview() and resizeEvent() both go through ask(), which completes the request with the
 * current width and pixel ratio, withdraws the old one and asks for a picture if none is kept.
 * When the made signal carries this view's key the view repaints, and paintEvent() looks the
 * picture up again and keeps a copy in m_lastFace.
 */
#include "Platform/UI/Fonts/FontPreviewView.h"

#include "Platform/UI/Fonts/SystemFont.h"

#include <QFontMetrics>
#include <QPainter>

FontPreviewView::FontPreviewView(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Clicks go through to the widget beneath, such as a list row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&FontPreviews::shared(), &FontPreviews::made, this, [this](const QString& key) {
        // The signal reaches every view, so each compares the key with its own request.
        if (key == m_request.key()) update();
    });
    connect(&FontPreviews::shared(), &FontPreviews::cleared, this, [this] {
        if (!m_request.text.isEmpty()) FontPreviews::shared().request(m_request);
    });
}

FontPreviewRequest FontPreviewView::requestNow(FontPreviewRequest request) const {
    // At least 1, because a maxWidth of 0 means no limit.
    request.maxWidth = std::max(1, width());
    request.devicePixelRatio = devicePixelRatioF();
    return request;
}

void FontPreviewView::setPreview(const QString& postScriptName, const QString& text, qreal pixelSize,
                                 const QColor& colour) {
    FontPreviewRequest wanted = m_request;
    wanted.postScriptName = postScriptName;
    wanted.text = text;
    wanted.pixelSize = pixelSize;
    wanted.colour = colour;
    // The label's own text is not painted here; it is kept for assistive technology.
    if (QLabel::text() != text) QLabel::setText(text);
    ask(wanted);
}

void FontPreviewView::ask(const FontPreviewRequest& wanted) {
    // resizeEvent() passes m_request itself, so a completed copy is taken before m_request is
    // overwritten.
    const FontPreviewRequest now = requestNow(wanted);
    FontPreviews& previews = FontPreviews::shared();
    if (!(now == m_request)) {
        // The row moved on: what it asked for before waits no longer.
        previews.forget(m_request);
        const bool sameText = now.postScriptName == m_request.postScriptName && now.text == m_request.text &&
                              qFuzzyCompare(now.pixelSize, m_request.pixelSize) &&
                              now.colour == m_request.colour;
        // Another font, text, size or colour must not show the old picture; if just the width or
        // pixel ratio changed, it stays until the new one is in.
        if (!sameText) m_lastFace = QImage();
        m_request = now;
        update();
    }
    // Runs for an unchanged request too, since the cache may have dropped its picture meanwhile.
    if (!now.text.isEmpty() && !previews.find(now)) previews.request(now);
}

void FontPreviewView::setVerticalAlignment(Qt::Alignment alignment) {
    if (m_alignment == alignment) return;
    m_alignment = alignment;
    update();
}

const FontPreview* FontPreviewView::preview() const {
    return FontPreviews::shared().find(m_request);
}

bool FontPreviewView::showsFace() const {
    const FontPreview* made = preview();
    return made && !made->image.isNull();
}

QImage FontPreviewView::shownImage() const {
    const FontPreview* made = preview();
    // A finished preview wins even when its image is null, which means there is no face to show.
    return made ? made->image : m_lastFace;
}

QFont FontPreviewView::interfaceFont() const {
    return systemFontOfSize(std::max<qreal>(1, m_request.pixelSize));
}

QRect FontPreviewView::shownRect() const {
    const QImage image = shownImage();
    if (image.isNull()) return {};
    const QSize size = image.deviceIndependentSize().toSize();
    // Sizes are device-independent: a picture 80 pixels high at ratio 2 counts as 40, so in a view
    // 60 high it starts at 10 when centred and at 20 at the bottom.
    const int y = m_alignment & Qt::AlignBottom ? height() - size.height() : (height() - size.height()) / 2;
    return QRect(QPoint(0, y), size);
}

QSize FontPreviewView::sizeHint() const {
    const QImage image = shownImage();
    if (!image.isNull()) return image.deviceIndependentSize().toSize();
    const QFontMetrics metrics(interfaceFont());
    return QSize(metrics.horizontalAdvance(m_request.text), metrics.height());
}

void FontPreviewView::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (!m_request.text.isEmpty()) ask(m_request);
}

void FontPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const FontPreview* made = preview();
    if (made) m_lastFace = made->image;  // null: no such face (any more)
    if (!m_lastFace.isNull()) {
        painter.drawImage(shownRect().topLeft(), m_lastFace);
        return;
    }
    // No face yet (faint), or none on this machine: the interface font.
    QColor colour = m_request.colour;
    if (!made) colour.setAlphaF(colour.alphaF() * 0.35f);
    painter.setPen(colour);
    painter.setFont(interfaceFont());
    // Elided only once it is known that no face will come; the waiting text is drawn whole and cut
    // off at the view's edge.
    const QString shown =
        made ? painter.fontMetrics().elidedText(m_request.text, Qt::ElideRight, width()) : m_request.text;
    painter.drawText(rect(), Qt::AlignLeft | m_alignment | Qt::TextSingleLine, shown);
}
