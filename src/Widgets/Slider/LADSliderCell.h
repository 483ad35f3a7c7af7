#pragma once
// Draws a slider's knob and the two parts of its bar from images. Without the
// images the slider draws those parts itself.

#include <QMargins>
#include <QPixmap>
#include <QRectF>
#include <memory>

class QPainter;

// An image with the margins that stay fixed when it is stretched (none: it scales).
struct KXCapImage {
    QPixmap image;
    QMargins capInsets;

    bool isNull() const { return image.isNull(); }
    bool hasCapInsets() const { return !capInsets.isNull(); }
};

class LADSliderCell {
  public:
    LADSliderCell() = default;
    // No cell without a knob image.
    static std::unique_ptr<LADSliderCell> initWithKnobImage(const QPixmap& knobImage);
    // No cell unless all three images are present.
    static std::unique_ptr<LADSliderCell> initWithKnobImage(const QPixmap& knobImage,
                                                            const KXCapImage& minimumValueImage,
                                                            const KXCapImage& maximumValueImage);

    QPixmap knobImage() const { return m_knobImage; }
    void setKnobImage(const QPixmap& image) { m_knobImage = image; }
    KXCapImage minimumValueImage() const { return m_minimumValueImage; }
    void setMinimumValueImage(const KXCapImage& image) { m_minimumValueImage = image; }
    KXCapImage maximumValueImage() const { return m_maximumValueImage; }
    void setMaximumValueImage(const KXCapImage& image) { m_maximumValueImage = image; }

    bool drawsKnob() const { return !m_knobImage.isNull(); }
    bool drawsBar() const {
        return drawsKnob() && !m_minimumValueImage.isNull() && !m_maximumValueImage.isNull();
    }

    // The knob image centred on the knob's rectangle (it may overlap it); kept as
    // the place the bar parts meet.
    void drawKnob(QPainter& painter, const QRectF& knobRect);
    QRectF knobImageRect(const QRectF& knobRect) const;
    QRectF currentKnobRect() const { return m_currentKnobRect; }
    void setCurrentKnobRect(const QRectF& rect) { m_currentKnobRect = rect; }

    // The bar parts on the minimum and maximum side of the knob's centre.
    void drawBar(QPainter& painter, const QRectF& barRect, bool vertical) const;
    QRectF beforeKnobRect(const QRectF& barRect, bool vertical) const;
    QRectF afterKnobRect(const QRectF& barRect, bool vertical) const;

  private:
    QPixmap m_knobImage;
    KXCapImage m_minimumValueImage, m_maximumValueImage;
    QRectF m_currentKnobRect;
};
