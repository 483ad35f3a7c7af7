/*
 * Spins a circle image inside a small widget by laying a temporary child layer over a label and
 * repainting it at a changing angle. Starting replaces any earlier layer with a new one; stopping
 * hides the layer and schedules its deletion. A resize reaches the label first and then the layer,
 * which copies the label's size.
 */
#include "Home/HomeListView/KXListCellProgressView.h"

#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

// The turning layer: draws "loadingCircle" rotated by its animation's angle.
class RollLayer : public QWidget {
  public:
    explicit RollLayer(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image = KXImages::pixmap(QStringLiteral("loadingCircle"), parent->size());
        animation = new QVariantAnimation(this);
        // Quarter turns of 0.2 s, 1000 of them: 250 whole turns of 0.8 s.
        animation->setStartValue(0.0);
        // Easing is linear by default and 360 degrees looks the same as 0, so one loop runs into
        // the next without a jump.
        animation->setEndValue(360.0);
        animation->setDuration(800);
        // The loops last 200 seconds in all; after that the animation stops by itself but the
        // layer stays, so isTurning() gives false while rollLayer() is still set.
        animation->setLoopCount(250);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toDouble();
            update();
        });
    }
    QVariantAnimation* animation;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Rotation acts about the painter's origin, so the origin moves to the centre and back: by
        // 8 and 8 for a 16 by 16 layer.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);  // clockwise on screen, as about the axis (0, 0, -1)
        p.translate(-width() / 2.0, -height() / 2.0);
        p.drawPixmap(QRectF(rect()), m_image, QRectF(m_image.rect()));
    }

  private:
    QPixmap m_image;
    double m_angle = 0;
};

}  // namespace

KXListCellProgressView::KXListCellProgressView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_circle = new KXLabel(this);
    m_circle->setGeometry(rect());
}

KXListCellProgressView* KXListCellProgressView::initWithFrame(const QRect& frame, QWidget* parent) {
    auto* view = new KXListCellProgressView(parent);
    view->setGeometry(frame);
    return view;
}

void KXListCellProgressView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_circle->setGeometry(rect());
    if (m_rollLayer) m_rollLayer->setGeometry(m_circle->rect());
}

void KXListCellProgressView::startImageRotation() {
    // One turning layer at a time, however often a row asks.
    stopAllAnimations();
    auto* layer = new RollLayer(m_circle);
    layer->setGeometry(m_circle->rect());
    layer->show();
    layer->raise();
    layer->animation->start();
    m_rollLayer = layer;
}

void KXListCellProgressView::stopAllAnimations() {
    if (!m_rollLayer) return;
    // The cast holds because startImageRotation() stores nothing but a RollLayer here.
    static_cast<RollLayer*>(m_rollLayer.data())->animation->stop();
    m_rollLayer->hide();
    m_rollLayer->deleteLater();
    m_rollLayer = nullptr;
}

bool KXListCellProgressView::isTurning() const {
    return m_rollLayer &&
           static_cast<RollLayer*>(m_rollLayer.data())->animation->state() == QAbstractAnimation::Running;
}
