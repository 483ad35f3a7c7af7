#pragma once
// The round avatar at the top of the navigation column: the picture scaled to
// fill, clipped to a circle, with an optional ring. Main thread only.

#include <QColor>
#include <QLabel>

class KXHomeAvatarView : public QLabel {
    Q_OBJECT
  public:
    explicit KXHomeAvatarView(QWidget* parent = nullptr);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& colour);
    // The name of the built-in image shown ("default_avatar"), empty for a loaded one.
    QString imageName() const { return m_imageName; }
    void setImageNamed(const QString& name);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double m_borderWidth = 0;
    QColor m_borderColor;
    QString m_imageName;
};
