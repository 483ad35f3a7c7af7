/*
 * Runs one process-wide HUD through its cycle: alertWithWindow fills in the parts, sizes the
 * window, moves it to the new parent and has showWindow fade it in. For kinds other than busy, a
 * single-shot timer and an application-wide event filter are then set up, and either can call
 * dismiss, which fades the window out and hides it. m_shown turns false when dismissal begins, not
 * when the window is gone. The window can be destroyed along with its parent, so it is built on
 * demand for the next message.
 */
#include "Widgets/Hud/MLHudAlert.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>

#include "Platform/Dispatch/MainThread.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/KXSpinnerView.h"
#include "Widgets/Hud/MLHudAlertWindow.h"
#include "Widgets/Images/KXImages.h"

namespace {

MLHudAlert* g_hud = nullptr;
int g_dismissDelayMs = 1500;
int g_fadeMs = 250;

constexpr qreal kShownOpacity = 0.86;
constexpr int kIconSide = 32;
constexpr int kPadding = 20;
constexpr int kMinWidth = 160;
constexpr int kMaxWidth = 300;

}  // namespace

MLHudAlert::MLHudAlert() {
    m_dismissTimer.setSingleShot(true);
    connect(&m_dismissTimer, &QTimer::timeout, this, [this] { dismiss(); });
}

MLHudAlert& MLHudAlert::shared() {
    if (!g_hud) g_hud = new MLHudAlert;  // lives as long as the process
    return *g_hud;
}

bool MLHudAlert::exists() {
    return g_hud != nullptr;
}

// Read when a message starts its timer; a countdown already running keeps the old delay.
void MLHudAlert::setDismissDelayMs(int ms) {
    g_dismissDelayMs = ms;
}

void MLHudAlert::setFadeMs(int ms) {
    g_fadeMs = ms;
}

QString MLHudAlert::imageNameForType(int type) {
    switch (type) {
        case Warning:
            return QStringLiteral("MLHudAlertWarn");
        case Error:
            return QStringLiteral("MLHudAlertError");
        case Success:
            return QStringLiteral("MLHudAlertSuccess");
        default:
            return QStringLiteral("MLHudAlertInfo");
    }
}

void MLHudAlert::ensureWindow() {
    // The window may have gone with the last parent window; build a new one then.
    if (m_window) return;
    m_window = new MLHudAlertWindow;
    // The window (and its parts) goes with the window it stands over: the HUD
    // then shows nothing, and holds none of them.
    connect(m_window, &QObject::destroyed, this, [this] {
        // m_window is a QPointer and clears itself, but the plain pointers to its child widgets
        // would dangle if they were not reset here.
        m_dismissTimer.stop();
        removeClickMonitor();
        if (m_fade) m_fade->stop();
        m_shown = false;
        m_iconView = nullptr;
        m_messageField = nullptr;
        m_loadingIndicator = nullptr;
    });
    m_window->setCornerRadius(13);
    m_window->onMouseDown = [this] {
        // The kind is read at the time of the click, so this one handler serves every message the
        // window shows.
        if (m_alertType != Busy) dismiss();
    };
    m_iconView = new KXLabel(m_window);
    m_iconView->setScaledContents(true);  // fills on both axes
    m_messageField = new KXLabel(m_window);
    m_messageField->setFont(systemFontOfSize(14));
    m_messageField->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    m_messageField->setAlignment(Qt::AlignCenter);
    m_messageField->setWordWrap(true);
    m_loadingIndicator = new KXSpinnerView(m_window);
    m_loadingIndicator->hide();
}

void MLHudAlert::alertWithWindow(QWidget* parent, int type, const QString& message) {
    KX_ASSERT_MAIN_THREAD();
    MLHudAlert& hud = shared();
    hud.ensureWindow();
    hud.m_alertType = type;
    if (type == Busy) {
        hud.m_iconView->hide();
        hud.m_loadingIndicator->show();
        hud.m_loadingIndicator->startAnimation();
    } else {
        hud.m_loadingIndicator->hide();
        hud.m_iconView->show();
        hud.m_iconView->setPixmap(KXImages::pixmap(imageNameForType(type), QSize(kIconSide, kIconSide)));
    }
    hud.m_messageField->setText(message);
    // Must follow setText, since the size comes from the text, and precede showWindow, which
    // centres the window by that size.
    hud.layoutContent();

    // Detach from the last parent, attach above the new one.
    QWidget* top = parent ? parent->window() : nullptr;
    if (hud.m_window->parentWidget() != top) {
        hud.m_window->hide();
        // Passing the flags again keeps the HUD a window of its own; setParent without them would
        // embed it in the parent as an ordinary child.
        hud.m_window->setParent(top, hud.m_window->windowFlags());
    }
    hud.showWindow(top);
}

// Sizes the window around the icon and text. A text 200 wide gives 240 with padding; one 400 wide
// is held to 300 and wraps within 260. Without text the window is 160 by 72: padding, icon,
// padding.
void MLHudAlert::layoutContent() {
    const QString text = m_messageField->text();
    const QFontMetrics fm(m_messageField->font());
    const int textWidth = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
    const int width = std::clamp(textWidth + 2 * kPadding, kMinWidth, kMaxWidth);
    // Measured at the same inner width the label gets below, so the wrapped lines fit; 10000
    // merely leaves the height unbounded.
    const int textHeight =
        text.isEmpty()
            ? 0
            : fm.boundingRect(QRect(0, 0, width - 2 * kPadding, 10000), Qt::TextWordWrap, text).height();
    int y = kPadding;
    m_iconView->setGeometry((width - kIconSide) / 2, y, kIconSide, kIconSide);
    m_loadingIndicator->setGeometry((width - kIconSide) / 2, y, kIconSide, kIconSide);
    y += kIconSide;
    if (textHeight > 0) {
        y += 12;
        m_messageField->setGeometry(kPadding, y, width - 2 * kPadding, textHeight);
        y += textHeight;
    }
    m_messageField->setVisible(textHeight > 0);
    m_window->setFixedSize(width, y + kPadding);
}

void MLHudAlert::showWindow(QWidget*) {
    KX_ASSERT_MAIN_THREAD();
    // The last message's timer and click monitor must not end this one (a busy HUD waits).
    m_dismissTimer.stop();
    removeClickMonitor();
    m_shown = true;
    // Starts clear, so the window is not seen before it has been moved into place, and a reused
    // HUD fades in afresh for each message.
    m_window->setWindowOpacity(0);
    m_window->show();
    m_window->raise();
    updateWindowPosition();
    fadeTo(kShownOpacity, false);
    if (m_alertType == Busy) return;  // stays until something dismisses it

    m_dismissTimer.start(g_dismissDelayMs);
    qApp->installEventFilter(this);
    // Has to match the installed filter: removeClickMonitor does nothing while this is false.
    m_monitoring = true;
}

void MLHudAlert::dismiss() {
    KX_ASSERT_MAIN_THREAD();
    // Cleared before the fade, because the end of the fade hides the window only while this is
    // false.
    m_shown = false;
    if (m_window) fadeTo(0, true);
}

void MLHudAlert::dismisWindow() {
    // Goes to g_hud rather than shared(), so dismissing before the first message creates nothing.
    if (g_hud) g_hud->dismiss();
}

void MLHudAlert::updateWindowPosition() {
    if (!m_window) return;
    const QSize size = m_window->size();
    QRect area;
    if (QWidget* parent = m_window->parentWidget()) {
        area = parent->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();  // no window to stand over
    }
    // A parent at x 100, 800 wide, puts a 240-wide HUD at 100 + 400 - 120 = 380.
    m_window->move(area.x() + area.width() / 2 - size.width() / 2,
                   area.y() + area.height() / 2 - size.height() / 2);
}

void MLHudAlert::fadeTo(qreal opacity, bool hideAtEnd) {
    if (m_fade) m_fade->stop();
    auto* anim = new QPropertyAnimation(m_window, "windowOpacity", this);
    anim->setDuration(g_fadeMs);
    // Starting from the present opacity lets a dismissal halfway through the fade-in turn back
    // without a jump.
    anim->setStartValue(m_window->windowOpacity());
    anim->setEndValue(opacity);
    if (hideAtEnd) {
        // Hidden rather than merely clear, so the faded window takes no clicks.
        connect(anim, &QPropertyAnimation::finished, this, [this] {
            if (!m_shown && m_window && m_loadingIndicator) {
                m_window->hide();
                m_loadingIndicator->stopAnimation();
            }
        });
    }
    // The animation deletes itself when stopped, which empties this QPointer, so the check at the
    // top never meets a stale pointer.
    m_fade = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void MLHudAlert::removeClickMonitor() {
    if (!m_monitoring) return;
    qApp->removeEventFilter(this);
    m_monitoring = false;
}

bool MLHudAlert::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton) return false;
    // A press on the HUD itself is left to onMouseDown. Both the frame and the press position are
    // in screen coordinates.
    if (m_window && m_window->isVisible() &&
        m_window->frameGeometry().contains(me->globalPosition().toPoint()))
        return false;
    // Removed first, as one press can pass an application filter more than once, for the native
    // window and then for the widget under it.
    removeClickMonitor();
    dismiss();
    return false;  // the click goes on to where it was meant
}
