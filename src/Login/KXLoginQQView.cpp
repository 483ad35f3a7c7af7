#include "Login/KXLoginQQView.h"

#include "App/KXWebEngineStart.h"
#include "Login/KXLoginLinks.h"
#include "Login/KXLoginWindowController.h"
#include "Login/KXPersonLoginData.h"
#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <utility>

KXLoginQQView::KXLoginQQView(QWidget* parent) : QWidget(parent) {
    setUPUI();
}

KXLoginQQView::~KXLoginQQView() {
    // The page must go before its profile. Its pending script answers are
    // delivered as it goes: they must find no view.
    delete std::exchange(m_webView, nullptr);
}

void KXLoginQQView::setUPUI() {
    resize(KXLoginWindowController::kQQWidth, KXLoginWindowController::kQQHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::red);  // seen until the page draws
    setPalette(pal);

    if (!KXWebEngineStart::ready()) return KXWebEngineStart::showFailure(this);
    // Its own configuration: nothing of this flow is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_webView = new QWebEngineView(this);
    auto* page = new QWebEnginePage(m_profile, m_webView);
    page->setBackgroundColor(Qt::red);
    m_webView->setPage(page);
    m_webView->setGeometry(0, 0, KXLoginWindowController::kQQWidth, KXLoginWindowController::kQQHeight);
    connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool ok) { pageLoaded(ok); });
    KXWebEngineStart::watch(m_webView);

    m_loginUrl = KXLoginLinks::serviceAddress(KXDefaultsKey::qqloginUrl);
    if (!m_loginUrl.isEmpty()) m_webView->load(m_loginUrl);
}

void KXLoginQQView::pageLoaded(bool) {
    if (m_signedIn || !m_webView) return;
    const QUrl pageUrl = m_webView->page()->url();
    QPointer<KXLoginQQView> self(this);
    m_webView->page()->runJavaScript(KXPersonLoginData::script, [self, pageUrl](const QVariant& result) {
        Dispatch::runOnMain(self, [self, pageUrl, result] {
            if (self) self->takeLoginData(pageUrl, result);
        });
    });
}

void KXLoginQQView::takeLoginData(const QUrl& pageUrl, const QVariant& result) {
    bool signedIn = false;
    // The page may have moved on while the script ran: judge the page it ran in.
    const bool samePage = m_webView && m_webView->page()->url() == pageUrl;
    if (!m_signedIn && samePage && KXPersonLoginData::signIn(pageUrl, result, QStringLiteral("QQ"))) {
        m_signedIn = true;
        signedIn = true;
    }
    Q_EMIT pageChecked(pageUrl, signedIn);
    if (signedIn) KXLoginWindowController::orderOutWindowOf(this);
}
