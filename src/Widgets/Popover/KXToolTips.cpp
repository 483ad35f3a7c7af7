/*
 * Shows and removes a single reusable hint strip. A request checks the held pointer under the
 * mutex, then queues the view work for the main thread, which records the strip as held and puts
 * it into the target view. Dismissal clears the pointer after a delay and detaches the strip for
 * its next use.
 */
#include "Widgets/Popover/KXToolTips.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"

namespace {

QMutex g_mutex;
QPointer<KXToolTips> g_held;  // the hint shown now; cleared when its view takes it down

}  // namespace

KXToolTips::KXToolTips() : m_centerLabel(new KXLabel(this)) {
    m_centerLabel->setAlignment(Qt::AlignCenter);
    m_centerLabel->setFont(systemFontOfSize(11));
    QPalette pal = m_centerLabel->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    m_centerLabel->setPalette(pal);
    Layout::pinEdges(m_centerLabel);
}

KXToolTips* KXToolTips::sharedKXToolTips() {
    static QPointer<KXToolTips> shared;
    if (!shared) shared = new KXToolTips;  // made again if a view it lay in took it down
    return shared;
}

KXToolTips* KXToolTips::currentHint() {
    QMutexLocker lock(&g_mutex);
    return g_held.data();
}

void KXToolTips::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Midlight));  // the system's light grey
}

void KXToolTips::showKXToolTipsWithTitle(const QString& title, QWidget* view) {
    {
        QMutexLocker lock(&g_mutex);
        if (g_held) return;
    }
    // Rounded up so that no fraction of the text is cut, plus 10 for the margins: an advance of
    // 40.3 gives 41 + 10 = 51.
    const int width = int(std::ceil(QFontMetricsF(systemFontOfSize(12)).horizontalAdvance(title))) + 10;
    QPointer<QWidget> target(view);
    Dispatch::onMain([target, title, width] {
        // The view may be deleted between the request and this call; the guarded pointer is null
        // then.
        if (!target) return;
        KXToolTips* tip = sharedKXToolTips();
        {
            QMutexLocker lock(&g_mutex);
            g_held = tip;
        }
        tip->setParent(target);
        const QPoint at = target->mapFromGlobal(QCursor::pos());
        Layout::anchor(tip).left(at.x()).top(at.y()).size(width, 18);
        tip->m_centerLabel->setText(title);
        tip->raise();
        // Changing the parent hides a widget, so the strip needs showing again each time.
        tip->show();
    });
}

void KXToolTips::dissmissKXToolTips() {
    Dispatch::after(200, [] {
        QPointer<KXToolTips> tip;
        {
            QMutexLocker lock(&g_mutex);
            // Taken and cleared in one locked step; the view work follows outside the lock, so Qt
            // code never runs while the mutex is held.
            tip = g_held;
            g_held = nullptr;
        }
        if (!tip) return;
        Layout::release(tip);
        tip->hide();
        // Detached, the strip no longer dies with the view it was shown in and can be used again.
        tip->setParent(nullptr);
    });
}
