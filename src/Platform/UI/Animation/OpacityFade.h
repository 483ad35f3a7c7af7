#pragma once
// A view fading in or out: an opacity effect on the view and an animation of
// it, not yet started, so callers can group it with other animations.

class QPropertyAnimation;
class QWidget;

// The view gets an opacity effect set to `from`; the animation, a child of
// the view, takes it to `to` in `ms` milliseconds.
QPropertyAnimation* opacityFade(QWidget* view, double from, double to, int ms);
