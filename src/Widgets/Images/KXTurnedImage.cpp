#include "Widgets/Images/KXTurnedImage.h"

#include "Platform/Dispatch/Dispatch.h"

#include <QHash>
#include <QPainter>
#include <QtMath>
#include <cmath>

namespace {

constexpr int kFrames = 180;  // one every two degrees

// Its own thread: at start the pool's threads wait for the machine's fonts to
// be read, and the launch ring turns all that time. Never destroyed: frames
// may still be drawn at exit.
Dispatch::SerialQueue& framesQueue() {
    static auto* queue = new Dispatch::SerialQueue(QStringLiteral("turnedFrames"));
    return *queue;
}

QList<QImage> turnedFrames(const QImage& image, const QSizeF& size, qreal ratio) {
    QList<QImage> frames;
    frames.reserve(kFrames);
    const QSize pixels(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    for (int i = 0; i < kFrames; ++i) {
        QImage frame(pixels, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(size.width() / 2.0, size.height() / 2.0);
        p.rotate(360.0 * i / kFrames);
        p.drawImage(QRectF(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height()), image,
                    image.rect());
        p.end();
        frames.append(frame);
    }
    return frames;
}

}  // namespace

// The frames made, and those being made with the images waiting for them, by key.
class KXTurnedFrames {
  public:
    static KXTurnedFrames& shared() {
        static KXTurnedFrames frames;
        return frames;
    }
    // Gives turned its frames now when made, else once they are.
    void ask(KXTurnedImage* turned, const QSizeF& size, qreal ratio) {
        const QString& key = turned->m_framesKey;
        if (KXTurnedImage::Frames made = m_made.value(key).lock()) {
            turned->m_frames = std::move(made);
            return;
        }
        const bool drawing = m_waiting.contains(key);
        m_waiting[key].append({turned->m_view, turned});
        if (drawing) return;
        framesQueue().async([key, image = turned->m_image.toImage(), size, ratio] {
            auto frames = std::make_shared<const QList<QImage>>(turnedFrames(image, size, ratio));
            Dispatch::onMain([key, frames] { shared().deliver(key, frames); });
        });
    }

  private:
    void deliver(const QString& key, const KXTurnedImage::Frames& frames) {
        // A view lives as long as the image it holds: one still there still holds it.
        for (const auto& [view, turned] : m_waiting.take(key))
            if (view && turned->m_framesKey == key) {
                turned->m_frames = frames;
                view->update();
            }
        m_made.insert(key, frames);
        // Kept while a view holds them.
        for (auto it = m_made.begin(); it != m_made.end();) it = it->expired() ? m_made.erase(it) : ++it;
    }

    QHash<QString, std::weak_ptr<const QList<QImage>>> m_made;
    QHash<QString, QList<std::pair<QPointer<QWidget>, KXTurnedImage*>>> m_waiting;
};

KXTurnedImage::KXTurnedImage(QWidget* view) : m_view(view) {}

void KXTurnedImage::setImage(const QPixmap& image) {
    m_image = image;
}

void KXTurnedImage::paint(QPainter& painter, const QRectF& target, double radians) {
    if (m_image.isNull() || target.isEmpty()) return;
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QString key = QStringLiteral("%1 %2x%3 %4")
                            .arg(m_image.cacheKey())
                            .arg(target.width())
                            .arg(target.height())
                            .arg(ratio);
    if (key != m_framesKey) {
        m_framesKey = key;
        m_frames.reset();
        KXTurnedFrames::shared().ask(this, target.size(), ratio);
    }
    if (!m_frames) {
        painter.drawPixmap(target, m_image, m_image.rect());
        return;
    }
    double turns = radians / (2 * M_PI);
    turns -= std::floor(turns);
    // A frame is copied pixel for pixel: smoothing would send it down the
    // toolkit's general path, split across its painting threads again.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target.topLeft(), m_frames->at(int(std::lround(turns * kFrames)) % kFrames));
    painter.restore();
}
