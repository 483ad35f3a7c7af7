/*
 * Runs the launch page from sign-in to the opening of the main window. Construction builds the
 * picture and starts the sign-in; the first show event requests the page data and starts the timer
 * that calls changeKeyWindow. Neither answer is waited for: the timer alone decides when the main
 * window takes over.
 */
#include "Launch/KXBegainViewController.h"

#include "Launch/KXLaunchPageData.h"
#include "Launch/KXLaunchSignIn.h"
#include "Launch/KXLaunchWindowController.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

KXBegainViewController::KXBegainViewController(QWidget* parent)
    : QWidget(parent), m_business(std::make_unique<KXHTTPBUSINESS>()) {
    viewDidLoad();
}

KXBegainViewController::~KXBegainViewController() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

void KXBegainViewController::viewDidLoad() {
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("用户登录错误"));
    KXLaunchSignIn::observeSignOut(this);
    m_imageView = new KXLabel(this);
    m_imageView->setAlignment(Qt::AlignCenter);
    Layout::pinEdges(m_imageView);
    KXImages::showOn(m_imageView, QStringLiteral("launchgif"));
    KXLaunchSignIn::loginWithStoredToken(this, *m_business, {});
}

void KXBegainViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again; the flag keeps the request and
    // the timer to the first one.
    if (m_appeared) return;
    m_appeared = true;
    viewDidAppear();
}

void KXBegainViewController::viewDidAppear() {
    KXLaunchPageData::request(this, KXLaunchPageData::Page::Begain);
    Dispatch::after(this, kChangeMs, [this] { changeKeyWindow(); });
}

void KXBegainViewController::changeKeyWindow() {
    // The method is public as well as called by the timer, so the flag lets the main window be
    // opened from here only once.
    if (m_changed) return;
    m_changed = true;
    KXLaunchWindowController::changeToMainWindow(window());
}
