/*
 * Paints scroll bars as a flat track with a rounded thumb and bare arrows, and leaves other
 * complex controls to the base style. The colours are all derived from the palette's window colour
 * by towardsContrast, so they follow light and dark palettes. The positions of the parts still
 * come from the style's subControlRect, which keeps the drawing in line with where the bar reacts
 * to the mouse.
 */
#include "Platform/UI/Style/ScrollerStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QThread>

namespace {

// A colour moved towards the far end of the lightness scale by share (0 to 1).
QColor towardsContrast(const QColor& background, double share) {
    // A lightness of exactly 0.5 counts as light and moves towards black. On white, a share of
    // 0.32 gives 0.68 in each channel; on black it gives 0.32.
    const QColor far = background.lightnessF() >= 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    auto mix = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(float(mix(background.redF(), far.redF())),
                            float(mix(background.greenF(), far.greenF())),
                            float(mix(background.blueF(), far.blueF())));
}

}  // namespace

void ScrollerStyle::install() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (dynamic_cast<ScrollerStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ScrollerStyle);  // over the application's own style
}

QColor ScrollerStyle::trackColor(const QColor& background) {
    return towardsContrast(background, 0.04);
}

QColor ScrollerStyle::thumbColor(const QColor& background) {
    return towardsContrast(background, 0.32);
}

void ScrollerStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QColor background = option->palette.color(QPalette::Window);
    QColor thumb = thumbColor(background);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // The pen, brush and render hint change below, and the caller gets its painter back as it was.
    painter->save();
    painter->fillRect(option->rect, trackColor(background));
    painter->setRenderHint(QPainter::Antialiasing);

    // The arrows at the ends, in the thumb's colour, without a button around them.
    const std::pair<SubControl, PrimitiveElement> arrows[] = {
        {SC_ScrollBarSubLine, horizontal ? PE_IndicatorArrowLeft : PE_IndicatorArrowUp},
        {SC_ScrollBarAddLine, horizontal ? PE_IndicatorArrowRight : PE_IndicatorArrowDown}};
    for (const auto& [sub, arrow] : arrows) {
        const QRect r = proxy()->subControlRect(CC_ScrollBar, bar, sub, widget);
        // A style without arrow buttons may give an empty rectangle here.
        if (r.isEmpty()) continue;
        QStyleOption o = *option;
        o.rect = r;
        // Without these flags the base style has no cue to draw an arrow pressed or hovered.
        o.state &= ~(State_Sunken | State_MouseOver);
        // Both roles are set since styles differ in which one they draw an arrow with.
        o.palette.setColor(QPalette::WindowText, thumb);
        o.palette.setColor(QPalette::ButtonText, thumb);
        proxy()->drawPrimitive(arrow, &o, painter, widget);
    }

    const QRect slider = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    // With nothing to scroll there is no thumb, only the track and arrows.
    if (bar->maximum > bar->minimum && slider.isValid()) {
        // The stronger colour is set after the arrows are drawn, so they keep the idle one while
        // the thumb is hovered or pressed.
        if (bar->activeSubControls & SC_ScrollBarSlider && bar->state & (State_Sunken | State_MouseOver))
            thumb = towardsContrast(background, 0.45);
        // The thumb is inset by 3 pixels across the bar and 1 along it. A vertical slider 14 wide
        // leaves a thumb 8 wide, and half of that, 4, as the radius rounds its ends fully.
        const QRectF r = QRectF(slider).adjusted(horizontal ? 1 : 3, horizontal ? 3 : 1, horizontal ? -1 : -3,
                                                 horizontal ? -3 : -1);
        const qreal radius = std::min(r.width(), r.height()) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(thumb);
        painter->drawRoundedRect(r, radius, radius);
    }
    painter->restore();
}
