#pragma once
// A slider whose knob and bar are drawn from images (LADSliderCell). Its value
// is a double within a settable range.

#include <QSlider>
#include <memory>

#include "Widgets/Slider/LADSliderCell.h"

class LADSlider : public QSlider {
    Q_OBJECT
  public:
    explicit LADSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    ~LADSlider() override;
    // Null when the cell cannot be made (see LADSliderCell).
    static LADSlider* initWithKnobImage(const QPixmap& knobImage);
    static LADSlider* initWithKnobImage(const QPixmap& knobImage, const QPixmap& minimumValueImage,
                                        const QPixmap& maximumValueImage);

    LADSliderCell* sliderCell() const { return m_cell.get(); }

    QPixmap knobImage() const { return m_cell->knobImage(); }
    void setKnobImage(const QPixmap& image);
    KXCapImage minimumValueImage() const { return m_cell->minimumValueImage(); }
    KXCapImage maximumValueImage() const { return m_cell->maximumValueImage(); }
    // A bar image without cap insets is made to stretch only at the knob's side
    // (turned a quarter on a vertical slider); one with cap insets is used as it is.
    void setMinimumValueImage(const KXCapImage& image);
    void setMaximumValueImage(const KXCapImage& image);

    void setDoubleRange(double minimum, double maximum);
    double doubleValue() const;
    void setDoubleValue(double value);

  Q_SIGNALS:
    void doubleValueChanged(double value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    explicit LADSlider(std::unique_ptr<LADSliderCell> cell);
    KXCapImage prepared(const KXCapImage& image, bool minimumSide) const;

    std::unique_ptr<LADSliderCell> m_cell;
    double m_min = 0, m_max = 1;
};
