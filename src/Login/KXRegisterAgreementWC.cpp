/*
 * Shows the user agreement in a window that stays on top and handles the answer to it. The window
 * creates its content view when first shown and hands it the covering view set until then. The
 * content loads the agreement page, restarts the agree button's countdown at each appearance and
 * reacts to the two buttons. Agreeing sends a claim to the service and reports it only on success,
 * while declining is reported at once; both ways end by removing the covering view.
 */
#include "Login/KXRegisterAgreementWC.h"

#include "App/KXWebEngineStart.h"
#include "Login/KXCountDown.h"
#include "Login/KXLoginLinks.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "Platform/UI/Windows/OwnedWindow.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Toast/KXToast.h"

#include <QFrame>
#include <QPainter>
#include <QShowEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

const QString KXRegisterAgreementVC::agreementClickNotification = QStringLiteral("agreementClick");

namespace {
const QString kAgree = QStringLiteral("同意");
}

KXRegisterAgreementWC::KXRegisterAgreementWC(QWidget* parent) : QWidget(parent, kOwnedWindow) {
    // One level above the login window; only the close button.
    setWindowFlags(kOwnedWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    resize(kWidth, kHeight);
}

void KXRegisterAgreementWC::showEvent(QShowEvent* event) {
    // Creating the content here and not in the constructor leaves the opener time to call
    // setMaskView, whose value is passed on only at creation.
    if (!m_content) windowDidLoad();
    QWidget::showEvent(event);
}

void KXRegisterAgreementWC::windowDidLoad() {
    // The method is public and also runs from showEvent, so this keeps a second call from stacking
    // another content view on the first.
    if (m_content) return;
    m_content = new KXRegisterAgreementVC(m_maskView, this);
    Layout::pinEdges(m_content);
    m_content->setGeometry(rect());
    // The window already counts as visible during its show event, and a child added to a visible
    // widget stays hidden until it is shown explicitly. This also triggers the content's own
    // showEvent, and with it the first countdown.
    m_content->show();
}

KXRegisterAgreementVC::KXRegisterAgreementVC(QWidget* maskView, QWidget* parent)
    : QWidget(parent), m_maskView(maskView) {
    setUPUI();
}

KXRegisterAgreementVC::~KXRegisterAgreementVC() {
    // The page is a child of the view and is deleted with it. When the web engine was not ready
    // the pointer is null and the delete does nothing.
    delete m_webView;  // the page goes before its profile
    m_webView = nullptr;
}

void KXRegisterAgreementVC::setUPUI() {
    auto* panel = new KXBaseView(this);
    panel->setLayerBackgroundColor(Qt::white);
    m_bgView = panel;
    Layout::anchor(m_bgView).top(172).left(100).right(100).bottom(60);

    m_sureBtn = new KXBaseButton(m_bgView);
    m_sureBtn->setLayerBackgroundColor(QColor(151, 125, 98));
    m_sureBtn->setLayerCornerRadius(2);
    m_sureBtn->setTitle(kAgree);
    m_sureBtn->setTitleColor(Qt::white, 14);
    m_sureBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    Layout::anchor(m_sureBtn).centerX(70).bottom(30).size(120, 36);

    m_disagreeBtn = new KXBaseButton(m_bgView);
    m_disagreeBtn->setLayerBackgroundColor(QColor(239, 239, 239));
    m_disagreeBtn->setLayerCornerRadius(2);
    m_disagreeBtn->setTitle(QStringLiteral("不同意"));
    m_disagreeBtn->setTitleColor(QColor(102, 102, 102), 14);
    m_disagreeBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    // The two buttons are 120 wide and sit 70 to either side of the centre, so they cover -130 to
    // -10 and 10 to 130 with a gap of 20 between them.
    Layout::anchor(m_disagreeBtn).centerX(-70).bottom(30).size(120, 36);

    // The web view draws no border of its own: a frame around it does.
    auto* frame = new QFrame(m_bgView);
    // The name lets the style rule below match this frame alone; a rule without it would also
    // apply to the widgets inside.
    frame->setObjectName(QStringLiteral("agreementFrame"));
    frame->setStyleSheet(
        QStringLiteral("#agreementFrame { border: 1px solid rgb(227,227,227); border-radius: 4px; }"));
    // The bottom margin of 95 keeps the frame clear of the buttons, which reach from 30 to 66
    // above the panel's lower edge.
    Layout::pinEdges(frame, QMargins(25, 50, 25, 95));
    if (KXWebEngineStart::ready()) {
        // Its own configuration: nothing of the page is kept on disk.
        m_profile = new QWebEngineProfile(this);
        m_webView = new QWebEngineView(frame);
        // The view would otherwise use a page of the default profile. The page belongs to the
        // view, the profile to this widget.
        m_webView->setPage(new QWebEnginePage(m_profile, m_webView));
        // One pixel on each side leaves the frame's border uncovered.
        Layout::pinEdges(m_webView, QMargins(1, 1, 1, 1));
        KXWebEngineStart::watch(m_webView);
        const QUrl url = KXLoginLinks::serviceAddress(KXDefaultsKey::register_agree_url);
        // Without an address the view stays blank, but both buttons still work.
        if (!url.isEmpty()) m_webView->load(url);
    } else {
        // In this branch m_profile and m_webView stay null, so users of webView() have to expect
        // null.
        KXWebEngineStart::showFailure(frame, QMargins(1, 1, 1, 1));
    }

    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureBtnClick(); });
    connect(m_disagreeBtn, &QAbstractButton::clicked, this, [this] { disagreeBtnclick(); });
}

void KXRegisterAgreementVC::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not restart a countdown.
    if (event->spontaneous()) return;
    // Every appearance counts down anew.
    QPointer<KXBaseButton> button = m_sureBtn;
    KXCountDown::start(m_sureBtn, kCountDownSeconds, kAgree, [button](const QString& title) {
        if (button) button->setTitle(title);
    });
}

void KXRegisterAgreementVC::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Darkens the whole content area; the white panel is a child widget and is therefore painted
    // on top of it.
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.7));
}

// Hides the covering view at once and detaches it from its parent before the deferred deletion.
// The guarded pointer turns null when the view is destroyed, by this or by its owner, so later
// calls do nothing.
void KXRegisterAgreementVC::removeMask() {
    if (!m_maskView) return;
    m_maskView->hide();
    m_maskView->setParent(nullptr);
    m_maskView->deleteLater();
}

void KXRegisterAgreementVC::sureBtnClick() {
    // The window disappears before the service has answered, while the covering view stays until
    // the answer or the failure arrives. This object has to stay alive in between, as both
    // callbacks are bound to it.
    window()->hide();
    KXHTTPBUSINESS business;
    business.getOldUserTrialActivitySuceess(
        Dispatch::bound(
            this,
            [this](const QVariantMap& answer) {
                // A refused claim posts neither notification; observers hear nothing and only the
                // covering view goes away.
                if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0) {
                    KXNotificationCenter::defaultCenter().post(agreementClickNotification,
                                                               {{QStringLiteral("isAgree"), "1"}});
                    KXHomeNotification::post({{KXHomeNotification::newUserKey, QStringLiteral("1")}});
                }
                removeMask();
            }),
        Dispatch::bound(this, [this](const KXHTTPError&) { removeMask(); }));
}

void KXRegisterAgreementVC::disagreeBtnclick() {
    removeMask();
    KXNotificationCenter::defaultCenter().post(agreementClickNotification,
                                               {{QStringLiteral("isAgree"), "0"}});
    window()->hide();
    // The toast is shown over the main window because this window has just been hidden; without a
    // main window there is no toast.
    if (QWidget* home = KXMainWindowRegistry::contentView())
        KXToast::showKXToastTitle(QStringLiteral("未同意协议无法领取会员权益"), 1, home);
}
