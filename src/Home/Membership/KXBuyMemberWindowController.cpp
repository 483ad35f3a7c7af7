/*
 * Shows the purchase page in a frameless window that stays on top and frees itself once closed.
 * The constructor builds the content at once and hands it the cover, then sizes the window to that
 * content. An opener calls openWindow() first and, if that gives null, creates a window and calls
 * showCentered().
 */
#include "Home/Membership/KXBuyMemberWindowController.h"

#include "Home/Membership/KXBuyMemberViewController.h"
#include "Platform/UI/Windows/OwnedWindow.h"
#include "Platform/UI/Windows/WindowCentring.h"
#include "ServiceCore/DataCore/KXMLog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>

KXBuyMemberWindowController::KXBuyMemberWindowController(const QString& urlString, QWidget* maskView)
    : QWidget(nullptr, kOwnedWindow), m_urlString(urlString) {
    setObjectName(QStringLiteral("KXBuyMemberWindowController"));
    setAttribute(Qt::WA_DeleteOnClose);
    windowDidLoad(maskView);
}

KXBuyMemberWindowController::~KXBuyMemberWindowController() {
    KXLogDebug(QStringLiteral("purchase window released"));
}

void KXBuyMemberWindowController::windowDidLoad(QWidget* maskView) {
    // Floating above the other windows, with no title bar controls.
    setWindowFlags(kOwnedWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("会员"));
    m_content = new KXBuyMemberViewController(m_urlString, this);
    m_content->setMaskView(maskView);
    // The content brings its own size, so it has to be built before the window can be sized.
    resize(m_content->size());
    m_content->setGeometry(rect());
}

// The content must hear of the closing first, while the window and the page still exist;
// WA_DeleteOnClose frees both afterwards.
void KXBuyMemberWindowController::closeEvent(QCloseEvent* event) {
    if (m_content) m_content->windowWillClose();
    QWidget::closeEvent(event);
}

KXBuyMemberWindowController* KXBuyMemberWindowController::openWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<KXBuyMemberWindowController*>(widget);
        // A window on its way out (closed, deleted later) is no longer open.
        if (window && window->isVisible() && window->contentViewController()) return window;
    }
    return nullptr;
}

void KXBuyMemberWindowController::showCentered() {
    showWindowCentred(this, QGuiApplication::primaryScreen());
}
