#pragma once
// The content of the recognition window: the picture with zoom, rotation and
// reset, the crop overlay, picking another picture, the requirements tip, and
// the recognise button with its states (0 idle, 1 recognising, 2 uploading
// and waiting, 4 success, 5 failed; 3 is never set). The recognise button
// cuts the picture under the crop rectangle and hands the cut to a
// KXRecognitionRequest; the result goes back through imageBlock.

#include "Home/Recognition/KXAIFontRecognitionCropView.h"
#include "Home/Recognition/KXRecognitionRequest.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLayerMaskView.h"

#include <QImage>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class KXLayerMaskView;
class KXRecognitionPictureView;
class KXRecognitionRequest;
class KXRecognitionTipBubble;
class QLabel;
class QPropertyAnimation;

class KXAIFontRecognitionViewController : public QWidget,
                                          public KXBaseButtonDelegate,
                                          public KXAIFontRecognitionCropViewDelegate {
    Q_OBJECT
  public:
    static constexpr float kZoomIn = 1.2f;
    static constexpr float kZoomOut = 0.8f;

    explicit KXAIFontRecognitionViewController(QWidget* parent = nullptr);
    ~KXAIFontRecognitionViewController() override;

    // Set by the tab page right after the window is made.
    QString imageName;
    unsigned imageFileType = 3;  // 3 JPEG, 4 PNG
    std::function<void(const QVariantMap&)> imageBlock;
    QImage contentImage() const { return m_contentImage; }
    void setContentImage(const QImage& image);
    // The cover the tab page laid over the main window; removed when the window goes.
    void setOtherMaskLayer(QWidget* cover) { m_otherMaskLayer = cover; }

    // Buttons.
    void enlargeBtnClick();
    void narrowBtnClick();
    void rotateBtnClick();
    void resetBtnClick();
    void reselectedBtnClick();
    void reselectedTipClick();
    void closeBtnClick();
    void recognitionBtnClick();
    // A picture picked in the window: checked and reported like on the tab page.
    void imageFileWithPathArray(const QStringList& paths);

    // State display.
    void setUIWithAIFontState(unsigned state);
    void setRecognitioningUI();
    void setDidRecognitionUI();
    void startAnimationTask();
    void windowsOrderOut();

    unsigned recognitionState() const { return m_recognitionState; }
    double imagescale() const { return m_imagescale; }
    double angle() const { return m_angle; }
    unsigned rotationNumber() const { return m_rotationNumber; }
    QImage uploadImage() const { return m_uploadImage; }

    KXRecognitionPictureView* pictureView() const { return m_picture; }
    KXAIFontRecognitionCropView* aicropView() const { return m_aicropView; }
    KXBaseButton* enlargeBtn() const { return m_enlargeBtn; }
    KXBaseButton* narrowBtn() const { return m_narrowBtn; }
    KXBaseButton* rotateBtn() const { return m_rotateBtn; }
    KXBaseButton* resetBtn() const { return m_resetBtn; }
    KXBaseButton* recognitionBtn() const { return m_recognitionBtn; }
    KXBaseButton* reselectedBtn() const { return m_reselectedBtn; }
    KXBaseButton* reselectedTip() const { return m_reselectedTip; }
    QWidget* tipBgView() const;
    KXLayerMaskView* masklayerView() const { return m_masklayerView; }
    KXRecognitionRequest* request() const { return m_request; }

    // KXAIFontRecognitionCropViewDelegate
    void cropDarggedOffset(double x, double y) override;
    // KXBaseButtonDelegate
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void setBaseUI();
    void centredCrop();
    void ended(bool ok, const QString& message, const QVariantList& parts);

    KXRecognitionPictureView* m_picture;
    KXAIFontRecognitionCropView* m_aicropView;
    KXBaseButton* m_enlargeBtn;
    KXBaseButton* m_narrowBtn;
    KXBaseButton* m_rotateBtn;
    KXBaseButton* m_resetBtn;
    KXBaseButton* m_closeBtn;
    KXBaseButton* m_recognitionBtn;
    KXBaseButton* m_reselectedBtn;
    KXBaseButton* m_reselectedTip;
    KXRecognitionTipBubble* m_tipBubble = nullptr;
    QPointer<KXLayerMaskView> m_masklayerView;
    QPointer<QWidget> m_otherMaskLayer;
    QPointer<QLabel> m_arrowImg;
    QPointer<KXRecognitionRequest> m_request;

    QImage m_contentImage;
    QImage m_uploadImage;
    double m_imagescale = 1;
    double m_angle = 0;
    unsigned m_rotationNumber = 0;
    unsigned m_recognitionState = 0;
};

// The recognition window: a window above the others with only a close button,
// holding one KXAIFontRecognitionViewController. Nothing keeps it once it is
// ordered out.
class KXAIFontWindowController : public QWidget {
    Q_OBJECT
  public:
    explicit KXAIFontWindowController(QWidget* parent = nullptr);
    KXAIFontRecognitionViewController* contentViewController() const { return m_content; }
    // The recognition window that is open now, if any.
    static KXAIFontWindowController* openWindow();
    // Ordered out: hidden and freed.
    void orderOut();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    KXAIFontRecognitionViewController* m_content;
};
