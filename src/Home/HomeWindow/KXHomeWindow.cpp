#include "Home/HomeWindow/KXHomeWindow.h"

#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeWindow/KXHomePagesSetup.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Style/PlainToolTips.h"
#include "Platform/UI/Style/ScrollerStyle.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "Platform/UI/Windows/OwnedWindow.h"
#include "Platform/UI/Windows/WindowBackground.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXThemeManager.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextStream>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <chrono>
#include <functional>

namespace {

// Keeps the program's own windows (login, purchase, update...) above the main
// window, which itself stays above other programs' windows: a window without a
// parent widget is made a transient of the main window whenever it gets a
// native window (when first shown, and again when the toolkit makes it a new
// one, as it does for a window a web view is put into), before the window
// manager hears of it; it hears of it for the dialog-type windows only,
// kOwnedWindow. A window with a parent widget is the transient of its parent's
// window, as the toolkit makes it (else of the main window too). When the main
// window comes back after it gave way (the settings' update check hides it),
// the windows it owns are announced again: the window manager forgot them.
class KXOwnWindowsAbove : public QObject {
  public:
    explicit KXOwnWindowsAbove(QWidget* mainWindow) : QObject(mainWindow), m_main(mainWindow) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::WinIdChange) return false;
        if (!watched->isWidgetType()) return false;
        if (watched == m_main && event->type() == QEvent::Show) {
            // Queued: the show event comes before the main window is mapped.
            QMetaObject::invokeMethod(
                this, [this] { announceOwnedAgain(); }, Qt::QueuedConnection);
            return false;
        }
        auto* w = static_cast<QWidget*>(watched);
        if (w == m_main || !w->isWindow() || qobject_cast<KXHomeWindow*>(w)) return false;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return false;
        QWindow* handle = w->windowHandle();
        QWindow* mainHandle = m_main->windowHandle();
        if (!handle || !mainHandle) return false;
        // One with a parent widget keeps the owner the toolkit gave it.
        if (!handle->transientParent() || (!w->parentWidget() && handle->transientParent() != mainHandle))
            handle->setTransientParent(mainHandle);
        return false;
    }

  private:
    void announceOwnedAgain() {
        QWindow* mainHandle = m_main->windowHandle();
        if (!mainHandle || !m_main->isVisible()) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_main && w->isVisible() && w->windowHandle() &&
                w->windowHandle()->transientParent() == mainHandle)
                OwnedWindow::announceOwnerAgain(w->windowHandle());
    }

    QWidget* m_main;
};

}  // namespace

KXHomeWindow::KXHomeWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("KXHomeWindow"));
    setWindowTitle(QStringLiteral("Velvo"));
    // The zoom button stays hidden: only minimise and close in the title bar.
    // The window floats above other programs' windows, as a panel does.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    new KXOwnWindowsAbove(this);
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);
    resize(KXHomeViewController::kWidth, KXHomeViewController::kHeight);
    m_controller = new KXHomeViewController(this);
    m_controller->setGeometry(rect());
    Layout::pinEdges(m_controller);
}

KXHomeWindow::~KXHomeWindow() = default;

void KXHomeWindow::centreOnPointerScreen() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(available.center());
    // A screen shorter than the window: keep the title bar on it.
    if (frame.top() < available.top()) frame.moveTop(available.top());
    move(frame.topLeft());
}

namespace {

// The monotonic clock in ms, as a measuring program reads it too.
QString monotonicMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return QString::number(std::chrono::duration<double, std::milli>(now).count(), 'f', 3);
}

// For measurements: one line on standard output when the watched widget first
// paints (the list: once it has rows), stamped with the monotonic clock.
class KXFirstPaintAnnouncer : public QObject {
  public:
    KXFirstPaintAnnouncer(QWidget* watched, QString line, std::function<bool()> ready = {})
        : QObject(watched), m_line(std::move(line)), m_ready(std::move(ready)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && (!m_ready || m_ready())) {
            watched->removeEventFilter(this);
            QTextStream(stdout) << m_line << " at " << monotonicMs() << Qt::endl;
            deleteLater();
        }
        return false;
    }

  private:
    QString m_line;
    std::function<bool()> m_ready;
};

}  // namespace

KXHomeWindow* KXHomeWindow::openMainWindow() {
    KXHomePagesSetup::install();
    ScrollerStyle::install();
    PlainToolTips::install();
    auto* window = new KXHomeWindow();
    if (qEnvironmentVariableIsSet("VELVO_ANNOUNCE_FIRST_LIST")) {
        QPointer<KXHomeListView> list = window->contentViewController()->rightListview();
        new KXFirstPaintAnnouncer(window, QStringLiteral("velvo: main window shown"));
        new KXFirstPaintAnnouncer(list->listTableView()->viewport(),
                                  QStringLiteral("velvo: first list painted"),
                                  [list] { return list && !list->dataArray().empty(); });
    }
    window->centreOnPointerScreen();
    KXMainWindowRegistry::setMainWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void KXHomeWindow::webBrowserhandel() {
    m_controller->webBrowserhandel();
}

void KXHomeWindow::setVisibleState(bool inSight) {
    if (inSight == m_inSight) return;
    m_inSight = inSight;
    if (inSight)
        m_controller->viewDidAppear();
    else
        m_controller->viewDidDisappear();
}

void KXHomeWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized()) {
        KXLogInfo(QStringLiteral("windowWillMiniaturize"));
        KXLogInfo(QStringLiteral("windowDidMiniaturize"));
        setVisibleState(false);
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowFullScreen) && !(windowState() & Qt::WindowFullScreen))
        KXLogInfo(QStringLiteral("windowDidExitFullScreen"));
    if (isVisible()) setVisibleState(true);
}

void KXHomeWindow::showEvent(QShowEvent* event) {
    // Before the window is mapped: it appears in the list's colour, not black,
    // until its first frame is drawn.
    WindowBackground::setBeforeFirstFrame(this, KXThemeManager::themeManager().RightBGC());
    QWidget::showEvent(event);
    if (!isMinimized()) setVisibleState(true);
}

void KXHomeWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setVisibleState(false);
}

void KXHomeWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KXLogVerbose(QStringLiteral("windowDidResize"));
}
