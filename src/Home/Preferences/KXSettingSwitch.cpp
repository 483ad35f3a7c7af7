/*
 * Draws a two-state switch as a painted track with a child widget as its knob. State changes come
 * in through setOn(), which moves the knob and repaints the track in the colour for that state.
 */
#include "Home/Preferences/KXSettingSwitch.h"

#include "Widgets/Base/KXBaseView.h"

#include <QPainter>

KXSettingSwitch::KXSettingSwitch(const QColor& onColour, const QColor& offColour, QWidget* parent)
    : QAbstractButton(parent), m_onColour(onColour), m_offColour(offColour) {
    setCursor(Qt::PointingHandCursor);
    resize(kWidth, kHeight);
    m_knob = new KXBaseView(this);
    m_knob->setLayerBackgroundColor(Qt::white);
    m_knob->setLayerCornerRadius(6.5);
    m_knob->resize(13, 13);
    // Clicks on the knob belong to the track.
    m_knob->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeKnob();
}

void KXSettingSwitch::setOn(bool on) {
    m_on = on;
    placeKnob();
    update();
}

void KXSettingSwitch::placeKnob() {
    // At the default width of 28 the 13-wide knob sits at x = 28 - 1 - 13 = 14 when on, and at 1
    // when off.
    m_knob->move(m_on ? width() - 1 - m_knob->width() : 1, 1);
}

void KXSettingSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor());
    p.drawRoundedRect(QRectF(rect()), 7, 7);
}

void KXSettingSwitch::resizeEvent(QResizeEvent*) {
    // The on position depends on the width, so it is worked out again after a resize.
    placeKnob();
}
