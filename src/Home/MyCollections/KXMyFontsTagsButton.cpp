/*
 * Draws a two-state button and turns pointer events into state changes. Geometry and colour take
 * separate paths: setters that affect layout run placeLayers, which stores the rectangles, while
 * state and colour setters run animateColorWithState, which sets a target colour for each part.
 * paintEvent only combines the stored rectangles with the colours that shown() gives at that
 * moment. The mouse handlers feed pressed, released, pointerEntered and pointerExited, which flip
 * the state and use m_mouseDown to remember whether a press is still open.
 */
#include "Home/MyCollections/KXMyFontsTagsButton.h"

#include "Platform/UI/Fonts/SystemFont.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace {

// Keys into both m_colours and m_animations; callers of colourOf use the same strings, so changing
// one changes the public interface.
const QString kBorder = QStringLiteral("borderColor");
const QString kBackground = QStringLiteral("backgroundColor");
const QString kImage = QStringLiteral("imageColor");
const QString kTitle = QStringLiteral("titleColor");

}  // namespace

// Computes positions from its arguments alone. Without hug, s is the distance from the button's
// edges; with hug, both parts are centred as a pair and each is pushed outwards by s, so the gap
// between them is 2 * s. A part that the position does not show keeps an empty optional.
KXMyFontsTagsButton::Placement KXMyFontsTagsButton::placement(int position, QSizeF frame, QSizeF image,
                                                              QSizeF title, double s, bool hug) {
    const double W = frame.width(), H = frame.height();
    const double iw = image.width(), ih = image.height(), tw = title.width(), th = title.height();
    Placement p;
    switch (position) {
        case NoImage:
            p.title = QPointF((W - tw) / 2, (H - th) / 2);
            break;
        case ImageOnly:
            p.image = QPointF((W - iw) / 2, (H - ih) / 2);
            break;
        case ImageLeft:
        case ImageLeading:
            // With W 100, image 20, title 40 and s 4, hugging puts the image at 16 to 36 and the
            // title at 44 to 84: a gap of 8 and margins of 16. Without hug the image starts at 4
            // and the title at 56, ending 4 before the edge.
            p.image = QPointF(hug ? (W - iw - tw) / 2 - s : s, (H - ih) / 2);
            p.title = QPointF(hug ? (W + iw - tw) / 2 + s : W - tw - s, (H - th) / 2);
            break;
        case ImageRight:
        case ImageTrailing:
            p.image = QPointF(hug ? (W - iw + tw) / 2 + s : W - iw - s, (H - ih) / 2);
            p.title = QPointF(hug ? (W - iw - tw) / 2 - s : s, (H - th) / 2);
            break;
        case ImageBelow:
            // The same sums along y. With H 60, image 20, title 16 and s 2, hugging puts the title
            // at 10 to 26 and the image at 30 to 50.
            p.image = QPointF((W - iw) / 2, hug ? (H - ih + th) / 2 + s : H - ih - s);
            p.title = QPointF((W - tw) / 2, hug ? (H - ih - th) / 2 - s : s);
            break;
        case ImageAbove:
            p.image = QPointF((W - iw) / 2, hug ? (H - ih - th) / 2 - s : s);
            p.title = QPointF((W - tw) / 2, hug ? (H + ih - th) / 2 + s : H - th - s);
            break;
        case ImageOverlaps:
            // Both parts are centred on their own; spacing and hug have no effect here.
            p.image = QPointF((W - iw) / 2, (H - ih) / 2);
            p.title = QPointF((W - tw) / 2, (H - th) / 2);
            break;
        // Reachable because setImagePosition takes any int: an unknown value puts both parts at
        // the top-left corner.
        default:
            p.image = QPointF(0, 0);
            p.title = QPointF(0, 0);
            break;
    }
    return p;
}

KXMyFontsTagsButton::KXMyFontsTagsButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXMyFontsTagsButton"));
    m_font = systemFontOfSize(13);
    // Red until colours are set.
    m_colours.insert(kBackground, Qt::red);
    // Without tracking, Qt sends moves only while a button is held; mouseMoveEvent needs them all
    // to keep m_pointerInside right.
    setMouseTracking(true);
    placeLayers();
}

void KXMyFontsTagsButton::setState(int state) {
    // The value is not checked: anything other than 1 shows the off colours, and the next press
    // turns it into 1.
    m_state = state;
    animateColorWithState(state);
}

void KXMyFontsTagsButton::setMomentary(bool momentary) {
    m_momentary = momentary;
    animateColorWithState(m_state);
}

void KXMyFontsTagsButton::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    update();
}

void KXMyFontsTagsButton::setBorderWidth(double width) {
    m_borderWidth = width;
    update();
}

void KXMyFontsTagsButton::setSpacing(double spacing) {
    m_spacing = spacing;
    placeLayers();
}

void KXMyFontsTagsButton::setImageHugsTitle(bool hug) {
    m_hug = hug;
    placeLayers();
}

// Each setter aims all four parts again, but animate skips unchanged targets. Setting a highlight
// colour while the button is off therefore only stores it.
#define KX_COLOUR_SETTER(Name, member)                     \
    void KXMyFontsTagsButton::set##Name(const QColor& c) { \
        member = c;                                        \
        animateColorWithState(m_state);                    \
    }
KX_COLOUR_SETTER(BorderNormalColor, m_borderNormal)
KX_COLOUR_SETTER(BorderHighlightColor, m_borderHighlight)
KX_COLOUR_SETTER(BackgroundNormalColor, m_backgroundNormal)
KX_COLOUR_SETTER(BackgroundHighlightColor, m_backgroundHighlight)
KX_COLOUR_SETTER(ImageNormalColor, m_imageNormal)
KX_COLOUR_SETTER(ImageHighlightColor, m_imageHighlight)
KX_COLOUR_SETTER(TitleNormalColor, m_titleNormal)
KX_COLOUR_SETTER(TitleHighlightColor, m_titleHighlight)
#undef KX_COLOUR_SETTER

void KXMyFontsTagsButton::setTitle(const QString& title) {
    m_title = title;
    placeLayers();
}

void KXMyFontsTagsButton::setButtonFont(const QFont& font) {
    m_font = font;
    placeLayers();
}

void KXMyFontsTagsButton::setImage(const QPixmap& image) {
    m_image = image;
    placeLayers();
}

void KXMyFontsTagsButton::setImagePosition(int position) {
    m_imagePosition = position;
    placeLayers();
}

void KXMyFontsTagsButton::animateColorWithState(int state) {
    // Stopping also deletes the animation, because it was started with DeleteWhenStopped. The map
    // must be cleared before animate fills it again for the new state.
    for (const QPointer<QVariantAnimation>& a : std::as_const(m_animations))
        if (a) a->stop();
    m_animations.clear();
    const bool on = state == 1;
    const double seconds = on ? onAnimateDuration : offAnimateDuration;
    animate(kBorder, on ? m_borderHighlight : m_borderNormal, seconds);
    animate(kBackground, on ? m_backgroundHighlight : m_backgroundNormal, seconds);
    animate(kImage, on ? m_imageHighlight : m_imageNormal, seconds);
    animate(kTitle, on ? m_titleHighlight : m_titleNormal, seconds);
}

void KXMyFontsTagsButton::animate(const QString& key, const QColor& colour, double seconds) {
    const QColor from = m_colours.value(key);
    // An unchanged target starts nothing and is not counted.
    if (from == colour) return;
    // The target is stored before the animation runs, so colourOf gives the final colour at once
    // while shown() gives the one in between.
    m_colours.insert(key, colour);
    ++m_animationsStarted;
    // An invalid colour means "not drawn" and has nothing to blend with, so such a change takes
    // effect at once. So does every change while the durations keep their default of 0.
    if (seconds <= 0 || !from.isValid() || !colour.isValid()) {
        update();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(colour);
    // Seconds become whole milliseconds: 0.25 gives 250.
    animation->setDuration(int(seconds * 1000));
    connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_animations.insert(key, animation);
    // The animation deletes itself when it ends, which is why the map holds QPointers and shown()
    // tests them.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QColor KXMyFontsTagsButton::shown(const QString& key) const {
    const QPointer<QVariantAnimation> a = m_animations.value(key);
    if (a && a->state() == QAbstractAnimation::Running) return a->currentValue().value<QColor>();
    // A key that was never set gives an invalid colour, and paintEvent leaves that part out.
    return m_colours.value(key);
}

void KXMyFontsTagsButton::placeLayers() {
    const QSizeF frame = size();
    // Layout is in logical pixels: a 40 x 40 pixmap with a device pixel ratio of 2 takes up 20 x
    // 20.
    const QSizeF imageSize = m_image.isNull() ? QSizeF() : m_image.deviceIndependentSize();
    QSizeF titleSize;
    if (!m_title.isEmpty()) {
        const QSizeF measured = QFontMetricsF(m_font).size(Qt::TextSingleLine, m_title);
        // Rounded up so that a fractional text width, say 41.3, gets a rectangle of 42 and is not
        // cut short.
        titleSize = QSizeF(std::ceil(measured.width()), std::ceil(measured.height()));
    }
    const Placement p = placement(m_imagePosition, frame, imageSize, titleSize, m_spacing, m_hug);
    auto toRect = [](QPointF origin, QSizeF s) {
        // Whole-pixel origins keep image and text sharp; an origin of 29.5 becomes 30.
        return QRectF(std::round(origin.x()), std::round(origin.y()), s.width(), s.height());
    };
    // Cleared first, so a part that has lost its image, its text or its place stops being drawn.
    m_imageRect.reset();
    m_titleRect.reset();
    if (!m_image.isNull() && m_imagePosition != NoImage && p.image) m_imageRect = toRect(*p.image, imageSize);
    if (!m_title.isEmpty() && m_imagePosition != ImageOnly && p.title)
        m_titleRect = toRect(*p.title, titleSize);
    update();
}

void KXMyFontsTagsButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF bounds =
        QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    // The clip follows the outer rounded edge and also cuts the image and title off at the
    // corners.
    p.setClipPath(clip);
    p.setPen(m_borderWidth > 0 && shown(kBorder).isValid() ? QPen(shown(kBorder), m_borderWidth) : Qt::NoPen);
    p.setBrush(shown(kBackground).isValid() ? QBrush(shown(kBackground)) : Qt::NoBrush);
    p.drawRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    if (m_imageRect && shown(kImage).isValid()) {
        // The image is only a mask: it shows in the image colour.
        QPixmap tinted(m_image.size());
        // The copy has the image's full device size and ratio, so the painter below works in
        // logical coordinates and no detail is lost on dense screens.
        tinted.setDevicePixelRatio(m_image.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter t(&tinted);
        t.drawPixmap(0, 0, m_image);
        // SourceIn keeps the alpha already in the pixmap and replaces its colour with the fill.
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(QRect(QPoint(0, 0), m_image.deviceIndependentSize().toSize()), shown(kImage));
        // Painting on the pixmap has to be finished before it is drawn elsewhere.
        t.end();
        p.drawPixmap(m_imageRect->topLeft(), tinted);
    }
    if (m_titleRect && shown(kTitle).isValid()) {
        p.setFont(m_font);
        p.setPen(shown(kTitle));
        p.drawText(*m_titleRect, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }
}

void KXMyFontsTagsButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLayers();
}

void KXMyFontsTagsButton::changeEvent(QEvent* event) {
    // A disabled button is drawn faded and lets clicks through.
    if (event->type() == QEvent::EnabledChange) {
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        update();
    }
    QWidget::changeEvent(event);
}

void KXMyFontsTagsButton::pressed() {
    if (!isEnabled()) return;
    m_mouseDown = true;
    // The state flips on the press already; pointerExited can undo it and released completes it.
    setState(m_state == 1 ? 0 : 1);
}

void KXMyFontsTagsButton::pointerExited() {
    m_pointerInside = false;
    // Only an open press is undone. From state 0, a press gives 1, leaving gives 0 again, and the
    // later release finds m_mouseDown false and sends nothing.
    if (!m_mouseDown) return;
    m_mouseDown = false;
    setState(m_state == 1 ? 0 : 1);
}

void KXMyFontsTagsButton::pointerEntered() {
    m_pointerInside = true;
    // Leaving has closed the press, so dragging back in with the button still held does not flip
    // the state again.
    if (m_mouseDown) setState(m_state == 1 ? 0 : 1);
}

void KXMyFontsTagsButton::released() {
    if (!m_mouseDown) return;
    m_mouseDown = false;
    // The state settles before the signal: a slot sees the new state of a toggle button, but the
    // state from before the press for a momentary one.
    if (m_momentary) setState(m_state == 1 ? 0 : 1);
    Q_EMIT triggered();
}

void KXMyFontsTagsButton::mousePressEvent(QMouseEvent* event) {
    // Marks the pointer as inside even if no enter event came first. Otherwise the next move would
    // count as an entry during a press and flip the state back.
    m_pointerInside = true;
    pressed();
    event->accept();
}

void KXMyFontsTagsButton::mouseMoveEvent(QMouseEvent* event) {
    // While pressed the button holds the pointer: leaving shows only in the moves.
    const bool inside = rect().contains(event->position().toPoint());
    // Acts only when the pointer crosses the edge, so a run of moves on one side changes nothing.
    if (inside != m_pointerInside) inside ? pointerEntered() : pointerExited();
    event->accept();
}

void KXMyFontsTagsButton::mouseReleaseEvent(QMouseEvent* event) {
    released();
    event->accept();
}

void KXMyFontsTagsButton::enterEvent(QEnterEvent* event) {
    // A move may have reported the same crossing already; the test keeps it from being handled
    // twice, and leaveEvent does the same.
    if (!m_pointerInside) pointerEntered();
    QWidget::enterEvent(event);
}

void KXMyFontsTagsButton::leaveEvent(QEvent* event) {
    if (m_pointerInside) pointerExited();
    QWidget::leaveEvent(event);
}
