#pragma once
// A launch page with a progress bar: an animated launch picture, a bar that
// fills in 8 steps of 32.5 points, one every 200 ms, the sign-in with the
// stored token and the start-up data requests. The picture stops after 3.5 s
// and the main window opens after 4 s, or at once on the close button.
// Nothing in the program opens it.

#include <QWidget>
#include <memory>

class KXHTTPBUSINESS;
class QLabel;
class QPushButton;
class QTimer;

class KXLaunchViewController : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kStepMs = 200;
    static constexpr double kStepWidth = 32.5;
    static constexpr double kFullWidth = 260;
    static constexpr int kStopAnimationMs = 3500;
    static constexpr int kChangeMs = 4000;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 280;

    explicit KXLaunchViewController(QWidget* parent = nullptr);
    ~KXLaunchViewController() override;

    QLabel* imageView() const { return m_imageView; }
    QWidget* progressBg() const { return m_progressBg; }
    QWidget* progressView() const { return m_progressView; }
    QPushButton* closeButton() const { return m_closeBtn; }
    double progressWidth() const { return m_progressWidth; }
    bool isProgressRunning() const;
    bool isImageAnimating() const;
    bool hasOpenedMainWindow() const { return m_changed; }

    void viewDidLoad();
    void closeClick();

  private:
    void setUPUI();
    void progressStep();
    void changeKeyWindow();

    QLabel* m_imageView = nullptr;
    QWidget* m_progressBg = nullptr;
    QWidget* m_progressView = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QTimer* m_progressTimer = nullptr;
    double m_progressWidth = 0;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
    bool m_changed = false;
};
