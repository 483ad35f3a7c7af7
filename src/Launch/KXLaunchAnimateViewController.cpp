#include "Launch/KXLaunchAnimateViewController.h"

#include "Launch/KXLaunchSignIn.h"
#include "Launch/KXLaunchWindowController.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontCacheWarmUp.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Images/KXImages.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVariantAnimation>
#include <QWindow>
#include <QtMath>
#include <utility>

namespace {
bool succeeded(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), -1) == 0;
}
}  // namespace

KXLaunchAnimateViewController::KXLaunchAnimateViewController(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(168, 168);
    m_roll.setImage(KXImages::pixmap(QStringLiteral("lauchAnimateRollView"), QSize(120, 120)));
    m_logo = KXImages::pixmap(QStringLiteral("lauchAnimateLogo"), QSize(72, 72));
    viewDidLoad();
}

KXLaunchAnimateViewController::~KXLaunchAnimateViewController() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

KXHTTPBUSINESS& KXLaunchAnimateViewController::bussinessR() {
    if (!m_bussinessR) m_bussinessR = std::make_unique<KXHTTPBUSINESS>();
    return *m_bussinessR;
}

void KXLaunchAnimateViewController::viewDidLoad() {
    starRotationAnimation();
    loginHttp();
}

void KXLaunchAnimateViewController::starRotationAnimation() {
    // Half a turn every 0.3 s; the ring goes after 1 s and the shrink starts, or
    // once the machine's fonts are read, when that takes longer (the main window
    // draws text, which would read them again on the main thread).
    auto* spin = new QVariantAnimation(this);
    spin->setStartValue(0.0);
    spin->setEndValue(2 * M_PI);
    spin->setDuration(2 * 300);
    spin->setLoopCount(-1);
    connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_rollAngle = v.toDouble();
        update();
    });
    spin->start(QAbstractAnimation::DeleteWhenStopped);
    QPointer<QVariantAnimation> guard(spin);
    Dispatch::after(this, kSpinEndMs, [this, guard] {
        FontCacheWarmUp::whenReady(this, [this, guard] {
            if (guard) guard->stop();
            m_rollShown = false;
            update();
            reduceAnimation();
            checkDataVersion();
        });
    });
}

void KXLaunchAnimateViewController::reduceAnimation() {
    auto* shrink = new QVariantAnimation(this);
    shrink->setStartValue(1.0);
    shrink->setEndValue(0.1);
    shrink->setDuration(300);
    connect(shrink, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toDouble();
        update();
    });
    shrink->start(QAbstractAnimation::DeleteWhenStopped);
}

void KXLaunchAnimateViewController::checkDataVersion() {
    // The logo goes as it shrinks, never left as a dot; the clear launch window
    // stays until the main window is on screen.
    Dispatch::after(this, kHideMs - kSpinEndMs, [this] {
        m_logoShown = false;
        update();
    });
    Dispatch::after(this, kChangeMs - kSpinEndMs, [this] { changeKeyWindow(); });
}

void KXLaunchAnimateViewController::changeKeyWindow() {
    if (m_changed) return;
    m_changed = true;
    QWidget* home = KXLaunchWindowController::openMainWindow();
    Q_EMIT handedOver(home);
    leaveOnceShown(home);
}

void KXLaunchAnimateViewController::closedByUser() {
    // Also while the main window takes over: the user's close ends the program
    // whatever has been opened meanwhile.
    m_changed = true;
    m_left = true;
    // Asked for at once, not left to the last window's close: a window shown
    // meanwhile would call that off.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

namespace {

// Runs its block once the watched window is on screen.
class KXExposeWatcher : public QObject {
  public:
    KXExposeWatcher(QWindow* watched, QObject* context, std::function<void()> fn)
        : QObject(context), m_fn(std::move(fn)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && m_fn) {
            watched->removeEventFilter(this);
            // After the window has drawn what the expose asks for.
            QMetaObject::invokeMethod(parent(), std::exchange(m_fn, {}), Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void()> m_fn;
};

}  // namespace

void KXLaunchAnimateViewController::leaveOnceShown(QWidget* home) {
    QWindow* handle = home ? home->windowHandle() : nullptr;
    if (!handle || handle->isExposed()) {
        leave();
        return;
    }
    new KXExposeWatcher(handle, this, [this] { leave(); });
    // A main window that is never exposed (another desktop, minimised) does
    // not keep the launch window above everything.
    Dispatch::after(this, kLeaveAtLatestMs, [this] { leave(); });
}

void KXLaunchAnimateViewController::leave() {
    if (m_left) return;
    m_left = true;
    // Closed, not only hidden: when the user closed the main window while this
    // one still lay over it, the program then has no window left and ends.
    window()->close();
    if (m_pending == 0) window()->deleteLater();
}

void KXLaunchAnimateViewController::loginHttp() {
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("用户登录错误"));
    KXLaunchSignIn::observeSignOut(this);
    ++m_pending;
    const bool sent = KXLaunchSignIn::loginWithStoredToken(this, bussinessR(), [this](bool signedIn) {
        if (signedIn) getMyPraiseData();
        requestEnded();
    });
    if (!sent) --m_pending;
    getUserTrialActivityInfo();
}

QVariantMap KXLaunchAnimateViewController::trialOffersByName(const QVariant& payload) {
    QVariantMap byName;
    for (const QVariant& item : payload.toList()) {
        const QVariantMap offer = item.toMap();
        byName.insert(Json::toText(offer.value(QStringLiteral("name"))), offer);
    }
    return byName;
}

void KXLaunchAnimateViewController::getUserTrialActivityInfo() {
    ++m_pending;
    bussinessR().getUserTrialActivitySuceess(
        Dispatch::bound(this,
                        [this](const QVariantMap& answer) {
                            const QVariant payload = answer.value(QStringLiteral("quorvel_data"));
                            KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
                            if (succeeded(answer) && payload.typeId() == QMetaType::QVariantList &&
                                !payload.toList().isEmpty())
                                user.setUserTrialActivityInfo(trialOffersByName(payload));
                            else
                                user.setUserTrialActivityInfo({});
                            requestEnded();
                        }),
        Dispatch::bound(this, [this](const KXHTTPError&) { requestEnded(); }));
}

void KXLaunchAnimateViewController::getMyPraiseData() {
    ++m_pending;
    bussinessR().getMyPraiseListSuceess(
        Dispatch::bound(this,
                        [this](const QVariantMap& answer) {
                            const QVariant payload = answer.value(QStringLiteral("quorvel_data"));
                            if (succeeded(answer) && payload.typeId() == QMetaType::QVariantMap) {
                                KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
                                QVariantList praised = user.myPraiseArray();
                                for (const QVariant& id :
                                     payload.toMap().value(QStringLiteral("fonts")).toList())
                                    praised.append(Json::toText(id));
                                user.setMyPraiseArray(praised);
                            }
                            requestEnded();
                        }),
        Dispatch::bound(this, [this](const KXHTTPError&) { requestEnded(); }));
}

void KXLaunchAnimateViewController::requestEnded() {
    if (m_pending > 0) --m_pending;
    // Once the main window has taken over, the page stays only for its answers.
    if (m_pending == 0 && m_left) window()->deleteLater();
}

void KXLaunchAnimateViewController::paintEvent(QPaintEvent*) {
    if (!m_logoShown) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre(width() / 2.0, height() / 2.0);
    p.translate(centre);
    p.scale(m_scale, m_scale);
    if (m_rollShown) m_roll.paint(p, QRectF(-60, -60, 120, 120), m_rollAngle);
    if (!m_logo.isNull()) p.drawPixmap(QRectF(-36, -36, 72, 72), m_logo, m_logo.rect());
}
