/*
 * Builds an unstarted fade on a widget, which owns both the effect and the animation;
 * setGraphicsEffect() deletes an effect the widget already had.
 */
#include "Platform/UI/Animation/OpacityFade.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

QPropertyAnimation* opacityFade(QWidget* view, double from, double to, int ms) {
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(from);
    view->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", view);
    fade->setDuration(ms);
    fade->setStartValue(from);
    fade->setEndValue(to);
    return fade;
}
