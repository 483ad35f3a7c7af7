#pragma once
// A borderless button with its own title colours and fonts for the normal and the
// selected state, layer background colours, a pointing-hand cursor and an
// optional hover image; it reports hovering to its delegate.

#include <QAbstractButton>
#include <QFont>
#include <QPixmap>
#include <functional>
#include <optional>

#include "Widgets/Base/KXLayer.h"
#include "Widgets/Base/KXWeakDelegate.h"

class KXBaseButton;

class KXBaseButtonDelegate {
  public:
    virtual ~KXBaseButtonDelegate() = default;
    virtual void kxbasebuttonMouseEntered(KXBaseButton* button) {}
    virtual void kxbasebuttonMouseExited(KXBaseButton* button) {}
};

class KXBaseButton : public QAbstractButton {
    Q_OBJECT
  public:
    // How the image fits the button.
    enum class ImageScaling { ProportionallyDown, AxesIndependently, None };

    explicit KXBaseButton(QWidget* parent = nullptr);
    ~KXBaseButton() override;

    // Each action runs on click while target lives (target may be null: always).
    static KXBaseButton* buttonWithImage(const QPixmap& image, const QObject* target,
                                         std::function<void()> action);
    static KXBaseButton* buttonWithTitle(const QString& title, const QObject* target,
                                         std::function<void()> action);
    static KXBaseButton* buttonWithTitle(const QString& title, const QPixmap& image, const QObject* target,
                                         std::function<void()> action);

    // The selected state is the button's own, apart from checked; writing it restyles.
    bool selected() const { return m_selected; }
    void setSelected(bool selected);

    QFont normalFont();  // 12-point system font when unset (and then kept)
    void setNormalFont(const QFont& font);
    std::optional<QFont> selectedFont() const { return m_selectedFont; }
    void setSelectedFont(const QFont& font) { m_selectedFont = font; }
    QColor normalColor();  // (0.4, 0.4, 0.4) when unset (and then kept)
    void setNormalColor(const QColor& colour);
    QColor hoverColor() const { return m_hoverColor; }
    void setHoverColor(const QColor& colour) { m_hoverColor = colour; }
    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& colour) { m_selectedColor = colour; }
    QColor normalBgColor() const { return m_normalBgColor; }
    void setNormalBgColor(const QColor& colour);
    QColor selectedBgColor() const { return m_selectedBgColor; }
    void setSelectedBgColor(const QColor& colour);

    QPixmap normalBgIMG() const { return m_normalBgIMG; }
    void setNormalBgIMG(const QPixmap& image) { m_normalBgIMG = image; }
    QPixmap hoverIMG() const { return m_hoverIMG; }
    void setHoverIMG(const QPixmap& image) { m_hoverIMG = image; }
    QPixmap selectedBgIMG() const { return m_selectedBgIMG; }
    void setSelectedBgIMG(const QPixmap& image) { m_selectedBgIMG = image; }
    QString toolTipTitle() const { return m_toolTipTitle; }
    void setToolTipTitle(const QString& title) { m_toolTipTitle = title; }
    double imageSpace() const { return m_imageSpace; }
    void setImageSpace(double space) { m_imageSpace = space; }

    KXBaseButtonDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXBaseButtonDelegate* delegate) { m_delegate = delegate; }

    // The image shown, and the one shown while pressed or checked (when set).
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    QPixmap alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QPixmap& image);
    void setImageScaling(ImageScaling scaling);

    // The title keeps the plain text; these style it until the next restyle.
    void setTitle(const QString& title);
    QString title() const { return text(); }
    void setTitleColor(const QColor& colour, double fontSize);
    void setKXBaseButtonAlignment(Qt::Alignment alignment);
    // The control's own alignment, used when the title carries none.
    void setAlignment(Qt::Alignment alignment);

    // The title as it is drawn now.
    QColor titleColor() const;
    QFont titleFont() const;
    Qt::Alignment titleAlignment() const;

    KXLayer& layer() { return m_layer; }
    const KXLayer& layer() const { return m_layer; }
    void setLayerCornerRadius(qreal radius);
    // A border inside the edge; width 0 removes it.
    void setLayerBorder(const QColor& colour, qreal width);
    // Paints the background without changing the stored normal or selected colour.
    void setLayerBackgroundColor(const QColor& colour);
    QColor layerBackgroundColor() const { return m_layer.backgroundColor; }

    // Hovering, as the pointer or a covering sheet reports it.
    void mouseEntered(QEvent* event = nullptr);
    void mouseExited(QEvent* event = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    // The attributes the title text carries; a restyle replaces them all.
    struct TitleStyle {
        std::optional<QColor> colour;
        std::optional<QFont> font;
        std::optional<Qt::Alignment> alignment;
        bool truncateTail = false;
    };

    bool m_selected = false;
    std::optional<QFont> m_normalFont, m_selectedFont;
    std::optional<QColor> m_normalColor;
    QColor m_hoverColor, m_selectedColor, m_normalBgColor, m_selectedBgColor;
    QPixmap m_normalBgIMG, m_hoverIMG, m_selectedBgIMG, m_image, m_alternateImage;
    QString m_toolTipTitle;
    double m_imageSpace = 0;
    KXWeakDelegate<KXBaseButtonDelegate> m_delegate;
    TitleStyle m_style;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    ImageScaling m_scaling = ImageScaling::ProportionallyDown;
    KXLayer m_layer;
};
