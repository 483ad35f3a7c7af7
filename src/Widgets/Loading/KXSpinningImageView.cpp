/*
 * Turns an image by letting a QVariantAnimation write m_angle, which paintEvent passes to m_image
 * for drawing. m_base holds the angle that finished runs have added up to, and the animation's
 * value is added on top.
 */
#include "Widgets/Loading/KXSpinningImageView.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

KXSpinningImageView::KXSpinningImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

KXSpinningImageView::~KXSpinningImageView() = default;

void KXSpinningImageView::setImage(const QPixmap& image) {
    m_image.setImage(image);
    update();
}

void KXSpinningImageView::startSpin(double radiansPerRun, int runMs, int repeats) {
    // The old animation must stop first, or both would write m_angle.
    stopSpin();
    auto* spin = new QVariantAnimation(this);
    spin->setStartValue(0.0);
    spin->setEndValue(radiansPerRun);
    spin->setDuration(runMs);
    spin->setLoopCount(repeats);
    m_base = m_angle;
    // Cumulative: every run starts where the previous one ended.
    connect(spin, &QVariantAnimation::currentLoopChanged, this,
            [this, radiansPerRun] { m_base += radiansPerRun; });
    connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Wraps the sum into one turn: a base of 3 pi plus half a pi gives 1.5 pi.
        m_angle = std::fmod(m_base + v.toDouble(), 2 * M_PI);
        update();
    });
    m_spin = spin;
    spin->start(QAbstractAnimation::DeleteWhenStopped);
}

void KXSpinningImageView::stopSpin() {
    if (m_spin) m_spin->stop();
}

bool KXSpinningImageView::isSpinning() const {
    // A stopped animation is deleted later by the event loop, so the pointer alone does not prove
    // it runs.
    return m_spin && m_spin->state() == QAbstractAnimation::Running;
}

void KXSpinningImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_image.paint(p, rect(), m_angle);
}
