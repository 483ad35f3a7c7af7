#pragma once
// The look of every scroll bar of the program: a rounded thumb that stands out
// from its track, darker than the track on a light background and lighter on
// a dark one, so where the thumb lies reads at a glance. (The toolkit's own
// bars draw the thumb lighter than the track: a list at its top read as
// scrolled to its end.) The bar takes its background from its palette's
// window colour, as the view it scrolls. Main thread only.

#include <QProxyStyle>

class ScrollerStyle : public QProxyStyle {
  public:
    // Gives the application this look over its current style; once is enough,
    // later calls change nothing.
    static void install();

    // The bar's two colours over a background.
    static QColor trackColor(const QColor& background);
    static QColor thumbColor(const QColor& background);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
