/*
 * Draws the font scan's progress as a bar. Each progress notification, and the constructor once,
 * runs showProgress(), which copies the shared scan state, shows or hides the bar and repaints it.
 */
#include "Home/MyFonts/KXMyFontsScanProgressView.h"

#include "Platform/Notifications/KXNotificationCenter.h"
#include "TTFFontsAnalysis/KXLocalFontsScanProgress.h"

#include <QPainter>

namespace {

// The page's link colour.
const QColor kBarColour(48, 104, 255);

}  // namespace

KXMyFontsScanProgressView::KXMyFontsScanProgressView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scanProgressView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Posted on the main thread.
    KXNotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kLocalFontsScanProgressNotification), this,
        [this](const KXNotification&) { showProgress(); });
    showProgress();
}

KXMyFontsScanProgressView::~KXMyFontsScanProgressView() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

void KXMyFontsScanProgressView::showProgress() {
    const KXLocalFontsScanProgress::State state = KXLocalFontsScanProgress::shared().state();
    // Must be worked out before m_running is overwritten. It is true only on the step from running
    // to stopped, so repeated notifications after the end emit nothing, nor does the constructor's
    // call.
    const bool ended = m_running && !state.running;
    m_running = state.running;
    m_fraction = state.fraction();
    setVisible(m_running);
    update();
    if (ended) Q_EMIT scanEnded();
}

void KXMyFontsScanProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor track = kBarColour;
    track.setAlphaF(0.2);
    painter.fillRect(rect(), track);
    // A width of 200 and a fraction of 0.25 fill 50 pixels over the pale track.
    painter.fillRect(QRectF(0, 0, width() * m_fraction, height()), kBarColour);
}
