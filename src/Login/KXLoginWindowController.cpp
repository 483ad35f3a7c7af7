/*
 * Builds the login window around its view and handles its placing, its growth for the QQ page and
 * its two ways of ending. The view is created in the constructor, so its code request can start
 * before the window is shown. Closing drops the view at once, while a sign-in hides the window and
 * deletes it later.
 */
#include "Login/KXLoginWindowController.h"

#include "Login/KXLoginViewController.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/OwnedWindow.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScreen>

namespace {
const QString kLoginModule = QStringLiteral("用户登录");
}

KXLoginWindowController::KXLoginWindowController(int loginType, QWidget* parent)
    : QWidget(parent, kOwnedWindow), m_loginType(loginType) {
    windowDidLoad();
}

KXLoginWindowController::~KXLoginWindowController() = default;

void KXLoginWindowController::windowDidLoad() {
    // Above normal and floating windows; only the close button.
    setWindowFlags(kOwnedWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setWindowTitle(QString());
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_content = new KXLoginViewController(m_loginType, this);
    Layout::pinEdges(m_content);
    m_content->setGeometry(rect());

    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    global.setCurrentModule(kLoginModule);
    global.setError_tag(kLoginModule);
}

KXLoginWindowController* KXLoginWindowController::showLoginWindow(int loginType) {
    auto* window = new KXLoginWindowController(loginType);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    // Centred after show(), when the frame that frameGeometry measures exists.
    window->center();
    return window;
}

KXLoginWindowController* KXLoginWindowController::openLoginWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* login = qobject_cast<KXLoginWindowController*>(w);
        // A window ordered out stays in the top-level list until its deferred deletion runs, and a
        // closed one has lost its content; both are skipped.
        if (login && login->isVisible() && login->contentViewController()) return login;
    }
    return nullptr;
}

void KXLoginWindowController::center() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void KXLoginWindowController::setFloating(bool floating) {
    // Changing a window flag hides the window, so its visibility is read first and restored
    // afterwards.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    if (visible) show();
}

void KXLoginWindowController::closeEvent(QCloseEvent* event) {
    // The login view goes with the window: its polling ends with it.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    event->accept();
}

void KXLoginWindowController::orderOutWindowOf(QWidget* view) {
    if (!view) return;
    QWidget* window = view->window();
    window->hide();
    // hide() sends no close event, so WA_DeleteOnClose does not apply here. Deletion is deferred
    // because callers such as signedIn are still running inside a view of this window.
    if (qobject_cast<KXLoginWindowController*>(window)) window->deleteLater();
}

void KXLoginWindowController::growForQQ(QWidget* window, std::function<void()> done) {
    if (!window) return;
    const QRect from = window->geometry();
    // Same bottom edge, 60 points to the right.
    const QRect to(from.x() + 60, from.bottom() + 1 - kQQHeight, kQQWidth, kQQHeight);
    auto* move = new QPropertyAnimation(window, "geometry", window);
    move->setDuration(500);
    move->setEasingCurve(QEasingCurve::InQuad);
    move->setStartValue(from);
    move->setEndValue(to);
    // With the window as context and as the animation's parent, destroying it midway drops both
    // the animation and done.
    QObject::connect(move, &QPropertyAnimation::finished, window, [window, to, done] {
        window->setGeometry(to);  // the animation may have been cut short
        if (done) done();
    });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

KXLoginViewController* KXLoginWindowController::contentViewController() const {
    return m_content;
}
