#pragma once
// An image drawn turned about its centre, smooth and antialiased, without the
// main thread waiting: the toolkit splits such a drawing across its painting
// threads, and on a busy machine every paint would wait for them. The turned
// image is drawn ahead on a thread of its own instead, one frame every two degrees,
// shared by every view that shows the same image at the same size; a paint
// only copies a frame. Until the frames are in, the image shows unturned.
// Main thread; a member of the view it draws in.

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>

class QPainter;

class KXTurnedImage {
  public:
    // view: repainted when the frames it waits for are in.
    explicit KXTurnedImage(QWidget* view);
    KXTurnedImage(const KXTurnedImage&) = delete;
    KXTurnedImage& operator=(const KXTurnedImage&) = delete;

    void setImage(const QPixmap& image);
    const QPixmap& image() const { return m_image; }
    // Draws the image into target turned clockwise by radians about target's
    // centre; target in the painter's coordinates, which only translate.
    void paint(QPainter& painter, const QRectF& target, double radians);

    using Frames = std::shared_ptr<const QList<QImage>>;

  private:
    friend class KXTurnedFrames;

    QPointer<QWidget> m_view;
    QPixmap m_image;
    QString m_framesKey;  // of m_frames, or of those asked for
    Frames m_frames;
};
