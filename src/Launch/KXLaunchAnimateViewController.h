#pragma once
// The launch page: a spinning ring around the logo that shrinks away, and the
// sign-in with the stored login token behind it. 1.5 s after it loads the main
// window opens, whether or not the service has answered (later when the
// machine's fonts are still being read: the ring spins on until they are, and
// the steps after it follow at the same distances), and the launch window
// goes once the main window is on screen; the answers still update the
// signed-in user when they come, so the page outlives its window until they are in.

#include "Platform/Blocks.h"
#include "Widgets/Images/KXTurnedImage.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>

class KXHTTPBUSINESS;
class QVariantAnimation;

class KXLaunchAnimateViewController : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSpinEndMs = 1000;
    // The shrinking logo is gone from this moment; its window stays (clear)
    // until the main window is on screen.
    static constexpr int kHideMs = 1100;
    static constexpr int kChangeMs = 1500;
    // The launch window goes at the latest this long after the hand-over.
    static constexpr int kLeaveAtLatestMs = 2000;

    explicit KXLaunchAnimateViewController(QWidget* parent = nullptr);
    ~KXLaunchAnimateViewController() override;

    // Trial offers keyed by name (a later offer of a name wins); nothing for an
    // empty or missing list.
    static QVariantMap trialOffersByName(const QVariant& payload);

    void viewDidLoad();
    void changeKeyWindow();
    // The user closed the launch window: the program ends with it, also when
    // the main window is already opening (it is not opened later either).
    void closedByUser();
    // Requests answered or failed so far, of those the page sent.
    int requestsPending() const { return m_pending; }
    bool hasChangedWindow() const { return m_changed; }
    // The launch window has gone off the screen.
    bool hasLeft() const { return m_left; }

  Q_SIGNALS:
    // The main window now stands for the application (null when there was none).
    void handedOver(QWidget* mainWindow);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void starRotationAnimation();
    void reduceAnimation();
    void checkDataVersion();
    void loginHttp();
    void getUserTrialActivityInfo();
    void getMyPraiseData();
    void requestEnded();
    void leaveOnceShown(QWidget* home);
    void leave();
    KXHTTPBUSINESS& bussinessR();

    KXTurnedImage m_roll{this};  // turned without waiting for the painting threads
    QPixmap m_logo;
    double m_rollAngle = 0;
    bool m_rollShown = true;
    double m_scale = 1.0;
    bool m_logoShown = true;
    int m_pending = 0;
    bool m_changed = false;
    bool m_left = false;
    std::unique_ptr<KXHTTPBUSINESS> m_bussinessR;
};
