/*
 * Handles three cart and order jobs of the main window: replacing the cart page by the personal
 * centre, flying a dot from the pointer to the lower left corner, and polling for unpaid orders to
 * feed a badge. Notifications start the first two. The poll alternates between checkMyOrderState,
 * which spends the shared s_countdown and waits, and askMyOrderState, which sends the request;
 * s_countdown must be above zero before the first call.
 */
#include "Home/HomeBackground/KXUnpaidOrders.h"

#include "Home/HomeBackground/KXHomeBackgroundScheduler.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>

namespace {

const QColor kRed(238, 84, 84);
constexpr int kDotSide = 15;
// Where the dot flies to, from the bottom-left corner of the controller's view.
constexpr double kTargetX = 45, kTargetY = 55;

KXHomeBackgroundScheduler& unpaidScheduler() {
    return KXHomeBackgroundScheduler::current();
}

}  // namespace

KXUnpaidOrders::KXUnpaidOrders(KXHomeBackgroundHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_business(std::make_unique<KXHTTPBUSINESS>(this)) {}

KXUnpaidOrders::~KXUnpaidOrders() {
    s_countdown = 0;
    KXNotificationCenter::defaultCenter().removeObserver(this);
    // Qt stacks override cursors for the whole application, so a flight still under way needs its
    // own restore here; otherwise the changed cursor would stay.
    for (; m_cursorOverrides > 0; --m_cursorOverrides) QApplication::restoreOverrideCursor();
    if (m_roView) delete m_roView.data();
}

void KXUnpaidOrders::observeNotifications() {
    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    center.addObserver(kGoToOrderNotification, static_cast<const QObject*>(this),
                       [this](const KXNotification& n) { buyCartsGoToOrder(objectOf(n)); });
    center.addObserver(kCartClickNotification, static_cast<const QObject*>(this),
                       [this](const KXNotification&) { cellBuyCartsClick(); });
}

// The caller tests just for emptiness, so an object without text is stood for by a fixed word. An
// empty result means the notification carried neither.
QString KXUnpaidOrders::objectOf(const KXNotification& notification) {
    const QString text = Json::toText(notification.userInfo.value(kObjectKey));
    if (!text.isEmpty()) return text;
    return notification.object ? QStringLiteral("object") : QString();
}

// ---------------------------------------------------------------- going to the orders

void KXUnpaidOrders::replaceCartByPersonalCenter() {
    // The caller has already found a cart on top, so the first removal needs no test; a second
    // cart directly below goes too.
    m_host.removeTopmostPage();
    if (m_host.topmostPage() == KXHomeTopPage::Cart) m_host.removeTopmostPage();
    m_host.addPersonalCenterPage();
}

// With an empty object the cart is replaced at once, and the delayed step then normally finds the
// personal centre on top and does nothing. Otherwise the cart stays until the delay ends. If
// removing it uncovers a personal centre, no second one is added.
void KXUnpaidOrders::buyCartsGoToOrder(const QString& object) {
    if (object.isEmpty() && m_host.topmostPage() == KXHomeTopPage::Cart) replaceCartByPersonalCenter();
    // After a submitted order the cart stays for a moment; a cart still on top then gives way.
    unpaidScheduler().after(this, kGoToOrderDelayMs, [this] {
        if (m_host.topmostPage() != KXHomeTopPage::Cart) return;
        m_host.removeTopmostPage();
        if (m_host.topmostPage() == KXHomeTopPage::PersonalCenter) return;
        if (m_host.topmostPage() == KXHomeTopPage::Cart) m_host.removeTopmostPage();
        m_host.addPersonalCenterPage();
    });
}

// ---------------------------------------------------------------- cart animation

void KXUnpaidOrders::cellBuyCartsClick() {
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) {
        m_host.loginClick();
        return;
    }
    QWidget* view = m_host.homeView();
    if (!view) return;
    const QPointF start = view->mapFromGlobal(QCursor::pos());
    QApplication::setOverrideCursor(Qt::SizeVerCursor);
    ++m_cursorOverrides;

    // One dot flies at a time. The earlier flight is stopped before its dot, which owns it, is
    // deleted.
    if (m_flight) m_flight->stop();
    if (m_roView) delete m_roView.data();
    auto* dot = new QWidget(view);
    dot->setAttribute(Qt::WA_StyledBackground, true);
    // The dot starts under the pointer and must not catch the next click.
    dot->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    dot->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3); border-radius: 7px;")
                           .arg(kRed.red())
                           .arg(kRed.green())
                           .arg(kRed.blue()));
    dot->setGeometry(int(start.x()), int(start.y()), kDotSide, kDotSide);
    dot->show();
    dot->raise();
    m_roView = dot;

    // The curve is given from the bottom-left corner, y upwards; the dot's position is its centre.
    const double h = view->height();
    // A quadratic Bézier curve from p0 to p2, bent by p1. With height 600 and a click at (400,
    // 200), p0 is (400, 400) and p1 about (111, 292). Halfway the centre is about (167, 260), so
    // the dot moves to (159, 332) after flipping y and taking off half its side.
    const QPointF p0(start.x(), h - start.y());
    const QPointF p1((p0.x() + kTargetX) * 0.25, (p0.y() + kTargetY) / 1.56);
    const QPointF p2(kTargetX, kTargetY);
    auto* flight = new QVariantAnimation(dot);
    flight->setStartValue(0.0);
    flight->setEndValue(1.0);
    flight->setDuration(kDotFlightMs);
    QPointer<QWidget> guard(dot);
    connect(flight, &QVariantAnimation::valueChanged, dot, [guard, p0, p1, p2, h](const QVariant& value) {
        if (!guard) return;
        const double t = value.toDouble(), u = 1 - t;
        const QPointF p = u * u * p0 + 2 * u * t * p1 + t * t * p2;
        guard->move(int(p.x() - kDotSide / 2.0), int(h - p.y() - kDotSide / 2.0));
    });
    flight->start(QAbstractAnimation::DeleteWhenStopped);
    m_flight = flight;

    // Runs on its own delay, not on the animation's end, so a flight cut short by another click
    // still gives back its cursor. Its guard is null by then, and the newer dot is left alone.
    unpaidScheduler().after(this, kDotFlightMs, [this, guard] {
        if (m_cursorOverrides > 0) {
            --m_cursorOverrides;
            QApplication::restoreOverrideCursor();
        }
        if (guard) delete guard.data();
    });
}

// ---------------------------------------------------------------- unpaid-orders badge

QLabel* KXUnpaidOrders::orderNumLabel() {
    // Created hidden on first use. Without a home view the result is null, so callers test it and
    // a later call tries again.
    if (!m_orderNumLabel) {
        QWidget* view = m_host.homeView();
        if (!view) return nullptr;
        m_orderNumLabel = new KXLabel(view);
        m_orderNumLabel->setAlignment(Qt::AlignCenter);
        m_orderNumLabel->resize(20, 20);
        m_orderNumLabel->hide();
    }
    return m_orderNumLabel;
}

void KXUnpaidOrders::checkMyOrderState() {
    // Below zero as well: a failed poll takes a second step and may pass 0.
    if (s_countdown <= 0) {
        s_countdown = 0;
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setValue(KXDefaultsKey::my_orderClick, QString());
        defaults.synchronize();
        return;
    }
    // Each scheduled poll costs one step and a failed one costs another. From 3, three answered
    // polls are possible but just two failing ones: 3 to 2, 1, 0, then -1, which the check above
    // resets.
    --s_countdown;
    unpaidScheduler().after(this, kPollDelayMs, [this] { askMyOrderState(); });
}

void KXUnpaidOrders::askMyOrderState() {
    QLabel* badge = orderNumLabel();
    // The stored mark is read before each request, so emptying it ends the polling at the next
    // step.
    if (UserDefaults::standard().string(KXDefaultsKey::my_orderClick).isEmpty()) {
        if (badge) badge->hide();
        s_countdown = 0;
        return;
    }
    if (badge) {
        badge->setAttribute(Qt::WA_StyledBackground, true);
        badge->setStyleSheet(
            QStringLiteral("background-color: rgb(%1, %2, %3); border-radius: 10px; color: white;")
                .arg(kRed.red())
                .arg(kRed.green())
                .arg(kRed.blue()));
    }
    m_business->getUnpaidOriderSuceess(
        [this](const QVariantMap& answer) {
            // A missing errcode reads as -1 and counts as an error. The badge stays as it is and
            // no further poll is scheduled from here.
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
            const qint64 num = Json::toInt(
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("num")));
            QLabel* badge = orderNumLabel();
            if (badge) {
                badge->show();
                badge->setText(num == kNoUnpaidOrders ? QString() : QString::number(num));
            }
            // Zeroing the countdown makes the checkMyOrderState call below empty the stored mark
            // instead of scheduling another poll.
            if (num == kNoUnpaidOrders) s_countdown = 0;
            if (num < 1) {
                if (badge) badge->hide();
            } else if (m_host.topmostPage() == KXHomeTopPage::PersonalCenter) {
                m_host.refreshPersonalCenterBadge();
            }
            checkMyOrderState();
        },
        [this](const KXHTTPError&) {
            --s_countdown;
            checkMyOrderState();
        });
}
