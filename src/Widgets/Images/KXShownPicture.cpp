#include "Widgets/Images/KXShownPicture.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace KXShownPicture {

namespace {

// Kept on the label: the decoded picture, shaped again when the label's size changes.
class Keeper : public QObject {
  public:
    explicit Keeper(QLabel* label) : QObject(label), m_label(label) { label->installEventFilter(this); }

    static Keeper* of(QLabel* label) {
        for (QObject* child : label->children())
            if (auto* k = dynamic_cast<Keeper*>(child)) return k;
        return new Keeper(label);
    }
    void reset(Shape shape) {
        m_source = QPixmap();
        m_shownKey = 0;
        m_shape = shape;
    }
    void show(const QPixmap& picture) {
        m_source = picture;
        reshape();
        // A label not laid out yet keeps the picture as it came until it is.
        m_shownKey = m_label->pixmap().cacheKey();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Resize && !m_source.isNull()) {
            // Another picture was put on the label since: it is not ours to shape.
            if (m_label->pixmap().cacheKey() == m_shownKey)
                reshape();
            else
                m_source = QPixmap();
        }
        return false;
    }

  private:
    void reshape() {
        const QSize size = m_label->contentsRect().size();
        if (size.isEmpty() || m_source.isNull()) return;
        const qreal ratio = m_label->devicePixelRatio();
        // The pixels QLabel scales its contents to.
        QPixmap shown = shaped(m_source, size * ratio, m_shape);
        shown.setDevicePixelRatio(ratio);
        m_label->setPixmap(shown);
        m_shownKey = m_label->pixmap().cacheKey();
    }

    QLabel* m_label;
    QPixmap m_source;
    qint64 m_shownKey = 0;
    Shape m_shape = Shape::Stretch;
};

}  // namespace

QPixmap shaped(const QPixmap& picture, QSize pixels, Shape shape) {
    if (picture.isNull() || pixels.isEmpty()) return picture;
    QImage source = picture.toImage();
    source.setDevicePixelRatio(1);
    if (shape == Shape::Stretch) {
        if (source.size() == pixels) return QPixmap::fromImage(source);
        return QPixmap::fromImage(source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    if (shape == Shape::Fill) {
        // The middle part that shows is cut first: scaled whole, a picture
        // far from the label's shape would grow far past it.
        const QSize shown = pixels.scaled(source.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        source = source.copy(QRect(
            QPoint((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown));
        if (source.size() == pixels) return QPixmap::fromImage(source);
        return QPixmap::fromImage(source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    const QSize drawn = source.size().scaled(pixels, Qt::KeepAspectRatio);
    if (drawn != source.size())
        source =
            source.scaled(drawn.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (source.size() == pixels) return QPixmap::fromImage(source);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPoint((pixels.width() - source.width()) / 2, (pixels.height() - source.height()) / 2),
                source);
    p.end();
    return QPixmap::fromImage(out);
}

double followingShape(double side, double shape) {
    if (!(shape > 0) || !(side > 0)) return 0;
    return std::clamp(side * shape, 1.0, double(kMostFollowingSide));
}

void load(QLabel* label, const QUrl& url, QSize shown, Shape shape, const QPixmap& placeholder,
          ImageLoader::Completion completed, bool refreshCached) {
    if (!label) return;
    Keeper* keeper = Keeper::of(label);
    keeper->reset(shape);
    if (shown.isEmpty()) shown = label->size();
    // Decoded to fit a box, its shape kept: a picture cut to fill needs its
    // shorter side to reach the label's longer one.
    if (shape == Shape::Fill)
        shown = QSize(std::max(shown.width(), shown.height()), std::max(shown.width(), shown.height()));
    const QPointer<Keeper> guard(keeper);
    ImageLoader::sharedLoader().setImage(
        label, url, placeholder,
        [guard, completed = std::move(completed)](const QPixmap& image, ImageLoader::Result result) {
            if (guard && result == ImageLoader::Result::Loaded) guard->show(image);
            if (completed) completed(image, result);
        },
        refreshCached, shown);
}

}  // namespace KXShownPicture
