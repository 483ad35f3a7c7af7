#pragma once
// A line of text shown in an installed font's own face, as FontPreviews draws
// it off the main thread: until the picture is in, the text in the interface
// font, faint; for a font the machine lacks, the text in the interface font.
// A longer text ends in an ellipsis within the view's width. The view keeps
// only what it shows; setting the same text again costs a lookup. Main thread.

#include "Platform/UI/Fonts/FontPreviews.h"

#include <QLabel>

// A label to assistive technology, its text the whole text (plain).
class FontPreviewView : public QLabel {
    Q_OBJECT
  public:
    explicit FontPreviewView(QWidget* parent = nullptr);

    void setPreview(const QString& postScriptName, const QString& text, qreal pixelSize,
                    const QColor& colour);
    // Qt::AlignVCenter (the default) or Qt::AlignBottom.
    void setVerticalAlignment(Qt::Alignment alignment);
    Qt::Alignment verticalAlignment() const { return m_alignment; }

    QString postScriptName() const { return m_request.postScriptName; }
    QColor colour() const { return m_request.colour; }
    qreal pixelSize() const { return m_request.pixelSize; }
    // The preview made for the view as it stands now; nullptr while it is drawn.
    const FontPreview* preview() const;
    // The text shows in the font's own face.
    bool showsFace() const;
    // What the view draws, and where (for tests).
    QImage shownImage() const;
    QRect shownRect() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    FontPreviewRequest requestNow(FontPreviewRequest request) const;
    void ask(const FontPreviewRequest& wanted);
    QFont interfaceFont() const;

    FontPreviewRequest m_request;  // as last asked for
    QImage m_lastFace;             // the same text's last face picture, shown while a new width is drawn
    Qt::Alignment m_alignment = Qt::AlignVCenter;
};
