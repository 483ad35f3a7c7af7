#pragma once
// A toggle button that draws its background, border, image and title itself
// and moves their colours between an off set (state 0) and an on set (state
// 1) over a short animation. A press toggles at once; leaving the button
// before release toggles back and sends nothing; a momentary button returns
// to its state at release. The image shows in the image colour (its alpha is
// the mask). Main thread only.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVariantAnimation;

class KXMyFontsTagsButton : public QWidget {
    Q_OBJECT
  public:
    // Where the image sits against the title.
    enum ImagePosition {
        NoImage = 0,
        ImageOnly = 1,
        ImageLeft = 2,
        ImageRight = 3,
        ImageBelow = 4,
        ImageAbove = 5,
        ImageOverlaps = 6,
        ImageLeading = 7,
        ImageTrailing = 8
    };
    // Origins in the button's coordinates (top-left, y growing downwards).
    struct Placement {
        std::optional<QPointF> image;
        std::optional<QPointF> title;
    };
    static Placement placement(int imagePosition, QSizeF frame, QSizeF image, QSizeF title, double spacing,
                               bool hug);

    explicit KXMyFontsTagsButton(QWidget* parent = nullptr);

    int state() const { return m_state; }
    void setState(int state);
    bool momentary() const { return m_momentary; }
    void setMomentary(bool momentary);
    bool mouseDown() const { return m_mouseDown; }

    double onAnimateDuration = 0;
    double offAnimateDuration = 0;
    void setCornerRadius(double radius);
    void setBorderWidth(double width);
    void setSpacing(double spacing);
    double spacing() const { return m_spacing; }
    void setImageHugsTitle(bool hug);

    void setBorderNormalColor(const QColor& c);
    void setBorderHighlightColor(const QColor& c);
    void setBackgroundNormalColor(const QColor& c);
    void setBackgroundHighlightColor(const QColor& c);
    void setImageNormalColor(const QColor& c);
    void setImageHighlightColor(const QColor& c);
    void setTitleNormalColor(const QColor& c);
    void setTitleHighlightColor(const QColor& c);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    void setButtonFont(const QFont& font);
    void setImage(const QPixmap& image);
    int imagePosition() const { return m_imagePosition; }
    void setImagePosition(int position);

    // The colour each part is heading to ("borderColor", "backgroundColor",
    // "imageColor", "titleColor").
    QColor colourOf(const QString& key) const { return m_colours.value(key); }
    // How many colour animations were started.
    int animationsStarted() const { return m_animationsStarted; }
    // Where the image and the title are drawn, in widget coordinates.
    std::optional<QRectF> imageRect() const { return m_imageRect; }
    std::optional<QRectF> titleRect() const { return m_titleRect; }

    // The pointer's road, also fed by the widget's own events.
    void pressed();
    void released();
    void pointerEntered();
    void pointerExited();

  Q_SIGNALS:
    // The button's action.
    void triggered();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void animateColorWithState(int state);
    void animate(const QString& key, const QColor& colour, double seconds);
    QColor shown(const QString& key) const;
    void placeLayers();

    int m_state = 0;
    bool m_momentary = false;
    bool m_mouseDown = false;
    bool m_hug = false;
    bool m_pointerInside = false;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    double m_spacing = 0;
    QColor m_borderNormal, m_borderHighlight, m_backgroundNormal, m_backgroundHighlight;
    QColor m_imageNormal, m_imageHighlight, m_titleNormal, m_titleHighlight;
    QString m_title;
    QFont m_font;
    QPixmap m_image;
    int m_imagePosition = NoImage;
    QHash<QString, QColor> m_colours;
    QHash<QString, QPointer<QVariantAnimation>> m_animations;
    int m_animationsStarted = 0;
    std::optional<QRectF> m_imageRect;
    std::optional<QRectF> m_titleRect;
};
