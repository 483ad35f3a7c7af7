#include "Widgets/Toast/KXToast.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

namespace {

constexpr int kStripWidth = 250;
constexpr int kStripHeight = 36;
constexpr int kIconSide = 12;

QPointer<KXToast> g_toast;
int g_slideMs = 1000;
int g_visibleMs = 2000;

}  // namespace

KXToast::KXToast() {
    setObjectName(QStringLiteral("KXToast"));
    // The toast covers its whole view while it shows; clicks still belong to the view.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* strip = new KXBaseView(this);
    strip->setLayerBackgroundColor(QColor(0, 0, 0, qRound(0.8 * 255)));
    strip->setLayerCornerRadius(4);
    strip->setGeometry(0, 0, kStripWidth, kStripHeight);
    m_toastBgView = strip;

    m_stateImgView = new KXLabel(strip);
    m_stateImgView->setScaledContents(true);

    m_centerLabel = new KXLabel(QStringLiteral("字体已成功安装"), strip);
    m_centerLabel->setFont(systemFontOfSize(12));
    m_centerLabel->setAlignment(Qt::AlignCenter);
    m_centerLabel->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    m_centerLabel->adjustSize();
}

KXToast* KXToast::shared() {
    return g_toast.data();
}

bool KXToast::isShowing() {
    return g_toast && g_toast->parentWidget();
}

void KXToast::setDurations(int slideMs, int visibleMs) {
    g_slideMs = slideMs;
    g_visibleMs = visibleMs;
}

double KXToast::iconLeftForTextWidth(double textWidth) {
    return (kStripWidth - textWidth - kIconSide) * 0.5;
}

QString KXToast::imageNameForType(int type) {
    if (type == 0) return QStringLiteral("alertStateInfo");
    if (type == 3) return QStringLiteral("alertStateRight");
    return QStringLiteral("alertStateError");
}

void KXToast::showKXToastTitle(const QString& title, int type, QWidget* toView) {
    QPointer<QWidget> view(toView);
    const bool hadView = toView != nullptr;
    // Views are touched on the main thread only; the check runs there too, so two
    // requests racing from other threads cannot both pass it.
    Dispatch::onMain([title, type, view, hadView] {
        if (isShowing()) return;  // a toast that shows is never replaced
        if (!view) {
            if (hadView) return;  // the view went away meanwhile
            KXLogWarn(QStringLiteral("toast without a view: %1").arg(title));
            return;
        }
        if (!g_toast) g_toast = new KXToast;
        g_toast->present(title, type, view);
    });
}

void KXToast::present(const QString& title, int type, QWidget* view) {
    setParent(view);
    Layout::pinEdges(this);
    raise();
    show();

    const QFont font = systemFontOfSize(12);
    const double textWidth = title.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(title);
    const int left = qRound(iconLeftForTextWidth(textWidth));

    m_centerLabel->setText(title);
    m_centerLabel->adjustSize();
    m_stateImgView->setPixmap(KXImages::pixmap(imageNameForType(type), QSize(kIconSide, kIconSide)));
    m_stateImgView->setGeometry(left, (kStripHeight - kIconSide) / 2, kIconSide, kIconSide);
    // The message starts where the icon ends.
    m_centerLabel->move(left + kIconSide, (kStripHeight - m_centerLabel->height()) / 2);

    // Frames in the view's bottom-left coordinates: from just above its top edge to
    // 14 below it (50 from the top, counted to the strip's bottom edge).
    const int w = view->width(), h = view->height();
    const int x = (w - kStripWidth) / 2;
    m_toastBgView->setGeometry(
        Layout::fromBottomLeft(QRect(x, h + kStripHeight, kStripWidth, kStripHeight), h));
    const QRect end = Layout::fromBottomLeft(QRect(x, h - 50, kStripWidth, kStripHeight), h);
    startAnimation(m_toastBgView, end.topLeft());
    hideKXToast();
}

void KXToast::startAnimation(QWidget* view, const QPoint& endPoint) {
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(0);
    view->setGraphicsEffect(effect);

    auto* group = new QParallelAnimationGroup(view);
    auto* move = new QPropertyAnimation(view, "pos", group);
    move->setDuration(g_slideMs);
    move->setStartValue(view->pos());
    move->setEndValue(endPoint);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(g_slideMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    group->addAnimation(move);
    group->addAnimation(fade);
    QObject::connect(group, &QAbstractAnimation::finished, view,
                     [view] { view->setGraphicsEffect(nullptr); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void KXToast::hideKXToast() {
    if (!g_toast) return;
    // The showing time runs from the start of the slide. The timer goes with the
    // toast: one whose view closed early must not cut short the next toast's time.
    QTimer::singleShot(g_visibleMs, g_toast.data(), [] {
        if (!g_toast || !g_toast->parentWidget()) return;
        Layout::release(g_toast);
        g_toast->hide();
        g_toast->setParent(nullptr);
    });
}
