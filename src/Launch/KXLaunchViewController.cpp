/*
 * Builds a launch page and runs it on timers: the constructor lays out the widgets, starts the
 * picture, sends the requests and sets the progress bar going. The bar follows the clock alone and
 * does not wait for any answer. Both the close button and the final delay end in
 * changeKeyWindow(), where m_changed lets only the first of them open the main window.
 */
#include "Launch/KXLaunchViewController.h"

#include "Launch/KXLaunchPageData.h"
#include "Launch/KXLaunchSignIn.h"
#include "Launch/KXLaunchWindowController.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

constexpr QSize kImageSize(120, 160);
constexpr int kBarHeight = 8;

// The filled part of the bar: a horizontal gradient over its width.
class KXLaunchProgressView : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient gradient(QPointF(0, height() * 0.5), QPointF(width(), height() * 0.5));
        gradient.setColorAt(0.1, QColor(196, 196, 196));
        gradient.setColorAt(0.9, QColor(196, 196, 196));
        p.fillRect(rect(), gradient);
    }
};

}  // namespace

// The service object is created in the initialiser list because viewDidLoad(), called from this
// body, already dereferences it for the login.
KXLaunchViewController::KXLaunchViewController(QWidget* parent)
    : QWidget(parent), m_business(std::make_unique<KXHTTPBUSINESS>()) {
    resize(kWidth, kHeight);
    viewDidLoad();
}

KXLaunchViewController::~KXLaunchViewController() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

void KXLaunchViewController::setUPUI() {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(50, 50, 50));
    setPalette(pal);

    m_imageView = new KXLabel(this);
    // Centred across the page: (400 - 120) / 2 puts the picture at x = 140.
    m_imageView->setGeometry((kWidth - kImageSize.width()) / 2, 30, kImageSize.width(), kImageSize.height());

    const int barWidth = int(kFullWidth);
    m_progressBg = new QWidget(this);
    m_progressBg->setObjectName(QStringLiteral("progressBg"));
    m_progressBg->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the border and background off the child that draws the
    // filled part.
    m_progressBg->setStyleSheet(QStringLiteral(
        "#progressBg { background: rgb(40,40,40); border: 1px solid rgb(59,59,59); border-radius: 4px; }"));
    // One point larger on each side than the bar, to leave room for the border: x = (400 - 260) /
    // 2 - 1 = 69, width 262, height 10.
    m_progressBg->setGeometry((kWidth - barWidth) / 2 - 1, 210, barWidth + 2, kBarHeight + 2);
    m_progressView = new KXLaunchProgressView(m_progressBg);
    // Starts at width 0, inset by the border; progressStep() only changes its width.
    m_progressView->setGeometry(1, 1, 0, kBarHeight);

    m_closeBtn = new QPushButton(QStringLiteral("×"), this);
    m_closeBtn->setFlat(true);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setStyleSheet(
        QStringLiteral("QPushButton { color: rgb(150,150,150); font-size: 18px; border: none; }"
                       "QPushButton:hover { color: rgb(220,220,220); }"));
    m_closeBtn->setGeometry(kWidth - 32, 8, 24, 24);
    connect(m_closeBtn, &QPushButton::clicked, this, [this] { closeClick(); });
}

// Runs once, from the constructor. A second call would build another set of widgets and another
// timer, and send the requests again.
void KXLaunchViewController::viewDidLoad() {
    setUPUI();
    // Needs the label that setUPUI() has just created.
    KXImages::showOn(m_imageView, QStringLiteral("launchgif"));
    KXLaunchPageData::request(this, KXLaunchPageData::Page::Launch);

    // Set after the start-up request, which puts its own module label in the same shared place; in
    // the other order the login would run under the start-up label.
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("用户登录错误"));
    KXLaunchSignIn::observeSignOut(this);
    // No callback is passed because the page does not wait for the login: the main window opens on
    // time whatever the answer.
    KXLaunchSignIn::loginWithStoredToken(this, *m_business, {});

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kStepMs);
    connect(m_progressTimer, &QTimer::timeout, this, [this] { progressStep(); });
    m_progressTimer->start();
    Dispatch::after(this, kStopAnimationMs, [this] {
        // The label has a movie only when an animated picture was set on it, hence the check.
        if (QMovie* movie = m_imageView->movie()) movie->stop();
    });
    Dispatch::after(this, kChangeMs, [this] { changeKeyWindow(); });
}

void KXLaunchViewController::progressStep() {
    // The exact width is kept as a double and rounded only for the widget. The first step gives
    // 32.5, shown as 33, the second 65, and the eighth 260, which stops the timer after about 1.6
    // s.
    m_progressWidth = std::min(kFullWidth, m_progressWidth + kStepWidth);
    m_progressView->resize(int(std::lround(m_progressWidth)), kBarHeight);
    if (m_progressWidth >= kFullWidth) m_progressTimer->stop();
}

bool KXLaunchViewController::isProgressRunning() const {
    return m_progressTimer && m_progressTimer->isActive();
}

bool KXLaunchViewController::isImageAnimating() const {
    QMovie* movie = m_imageView->movie();
    return movie && movie->state() == QMovie::Running;
}

void KXLaunchViewController::closeClick() {
    changeKeyWindow();
}

void KXLaunchViewController::changeKeyWindow() {
    // After a click on the close button the delayed call still arrives, and it ends here.
    if (m_changed) return;
    m_changed = true;
    // Null means no window is hidden by the hand-over; this page stays as it is.
    KXLaunchWindowController::changeToMainWindow(nullptr);
}
