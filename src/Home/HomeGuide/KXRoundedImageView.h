#pragma once
// An image view that fills its bounds with its picture (aspect kept, the
// overflow cut) and clips it to rounded corners. The image loader sets its
// picture like any label's.

#include <QLabel>

class KXRoundedImageView : public QLabel {
    Q_OBJECT
  public:
    explicit KXRoundedImageView(QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    // Fill (cut the overflow) or fit (whole picture, centred).
    void setFills(bool fills);
    // Painted while there is no picture (none by default).
    void setPlaceholderColor(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal m_cornerRadius = 0;
    bool m_fills = true;
    QColor m_placeholder;
};
