#pragma once
// A settings switch: the track is a button (corner radius 7) whose colour
// shows the state, and a white knob (13 x 13, corner radius 6.5) sits 1 point
// below the track's top and 1 point inside its right edge when on, its left
// edge when off. A click does not toggle anything by itself: the owner reads
// its setting, stores the change and calls setOn.

#include <QAbstractButton>
#include <QColor>

class KXBaseView;

class KXSettingSwitch : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int kWidth = 28;
    static constexpr int kHeight = 15;

    KXSettingSwitch(const QColor& onColour, const QColor& offColour, QWidget* parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    KXBaseView* knob() const { return m_knob; }
    QColor trackColor() const { return m_on ? m_onColour : m_offColour; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeKnob();

    QColor m_onColour, m_offColour;
    bool m_on = false;
    KXBaseView* m_knob;
};
