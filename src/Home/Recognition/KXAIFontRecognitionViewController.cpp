/*
 * Shows a picked picture in a fixed-size window, lets the user zoom, turn, scroll and crop it, and
 * sends the cropped part off to be recognised. The content widget keeps zoom and rotation itself
 * and pushes them to the picture view, while the crop overlay supplies the rectangle that is cut.
 * A recognition runs from the button through the cut and the request to ended(), which either
 * unlocks the controls for another try or passes the result to imageBlock and closes the window.
 * The state number links these steps: it blocks a second start and decides whether the arrow
 * animation goes on. Every way of closing ends in hiding, and that also removes the cover over the
 * main window.
 */
#include "Home/Recognition/KXAIFontRecognitionViewController.h"

#include "Home/Recognition/KXRecognitionCut.h"
#include "Home/Recognition/KXRecognitionOpenPanel.h"
#include "Home/Recognition/KXRecognitionPictureCheck.h"
#include "Home/Recognition/KXRecognitionPictureView.h"
#include "Home/Recognition/KXRecognitionRequest.h"
#include "Home/Recognition/KXRecognitionTipBubble.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Animation/OpacityFade.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/OwnedWindow.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Base/KXLayerMaskView.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Toast/KXToast.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <numbers>

namespace {

// The view size and the picture frame depend on each other: 20 + 720 leaves 20 of the 760 at the
// right, and 44 + 426 leaves 90 of the 560 at the bottom. These margins are written out as
// right(20) and bottom(90) wherever something is anchored to the picture area, so change them
// together.
constexpr int kViewWidth = 760;
constexpr int kViewHeight = 560;
const QRect kPictureFrame(20, 44, 720, 426);

// Takes a level from 0 (black) to 1 (white); 0.2 gives 51 in each channel.
QColor recognitionGrey(double g) {
    return QColor::fromRgbF(float(g), float(g), float(g));
}

// The button belongs to its parent. No delegate is set here, so hovering is reported to the view
// only for the buttons that setBaseUI() gives one.
KXBaseButton* titledButton(QWidget* parent, const QString& name, const QString& title, double points,
                           const QColor& colour) {
    auto* b = new KXBaseButton(parent);
    b->setObjectName(name);
    b->setAlignment(Qt::AlignCenter);
    b->setTitle(title);
    b->setTitleColor(colour, points);
    b->setKXBaseButtonAlignment(Qt::AlignCenter);
    return b;
}

// Only informs the user. Whether a picture is accepted is decided by KXRecognitionPictureCheck, so
// editing these limits changes no behaviour.
const QString kTipText = QStringLiteral(
    "为了帮您获得最准确的识别结果，建议图片应符合以下要求：\n\n "
    "1、图片尺寸不小于100*100，不大于5000*5000，图片大"
    "小不超过10M。\n\n 2、图片内容最好为中文，文字区域不超过3处。");

}  // namespace

// All child views must exist before setBaseUI() runs, because it styles, anchors and connects them
// without null checks.
KXAIFontRecognitionViewController::KXAIFontRecognitionViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXAIFontRecognitionViewController"));
    resize(kViewWidth, kViewHeight);
    m_picture = new KXRecognitionPictureView(this);
    m_aicropView = new KXAIFontRecognitionCropView(this);
    m_enlargeBtn =
        titledButton(this, QStringLiteral("enlargeBtn"), QStringLiteral("放大"), 16, recognitionGrey(0.2));
    m_narrowBtn =
        titledButton(this, QStringLiteral("narrowBtn"), QStringLiteral("缩小"), 16, recognitionGrey(0.2));
    m_rotateBtn =
        titledButton(this, QStringLiteral("rotateBtn"), QStringLiteral("旋转"), 16, recognitionGrey(0.2));
    m_resetBtn =
        titledButton(this, QStringLiteral("resetBtn"), QStringLiteral("重置"), 16, recognitionGrey(0.2));
    m_closeBtn =
        titledButton(this, QStringLiteral("closeBtn"), QStringLiteral("×"), 20, recognitionGrey(0.4));
    m_recognitionBtn = titledButton(this, QStringLiteral("recognitionBtn"), QStringLiteral("开始识别"), 16,
                                    recognitionGrey(0.2));
    m_reselectedBtn = titledButton(this, QStringLiteral("reselectedBtn"), QStringLiteral("重新选择"), 14,
                                   recognitionGrey(0.4));
    m_reselectedTip =
        titledButton(this, QStringLiteral("reselectedTip"), QStringLiteral("?"), 13, recognitionGrey(0.4));
    setBaseUI();
    m_imagescale = 1;
}

// Covers destruction without a preceding hide. After a normal close hideEvent() has already
// cleared the cover pointer, and the second branch does nothing.
KXAIFontRecognitionViewController::~KXAIFontRecognitionViewController() {
    if (m_tipBubble) m_tipBubble->stopWatching();
    if (m_otherMaskLayer) m_otherMaskLayer->deleteLater();
}

void KXAIFontRecognitionViewController::setBaseUI() {
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("智能识图切图模块"));
    m_rotationNumber = 0;
    // A child widget does not paint its palette background by itself, so the white set below would
    // not show without this.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_picture->setMagnification(1);
    Layout::anchor(m_picture)
        .left(kPictureFrame.left())
        .top(kPictureFrame.top())
        .right(20)
        .bottom(90)
        .apply();
    // The overlay lies exactly over the picture area.
    Layout::anchor(m_aicropView)
        .left(kPictureFrame.left())
        .top(kPictureFrame.top())
        .right(20)
        .bottom(90)
        .apply();
    // The overlay has to stay above the picture to be seen and dragged; setRecognitioningUI()
    // later slips its mask in directly beneath it.
    m_aicropView->raise();
    m_aicropView->setDelegate(this);
    // Reads the picture's size, so it has to follow the anchoring above.
    centredCrop();

    // The selected colours are the hover look: kxbasebuttonMouseEntered() selects the button and
    // kxbasebuttonMouseExited() deselects it.
    m_recognitionBtn->setSelectedBgColor(QColor(255, 216, 32));
    m_recognitionBtn->setNormalBgColor(QColor(255, 224, 43));
    m_recognitionBtn->setLayerCornerRadius(3);
    m_recognitionBtn->setSelectedColor(recognitionGrey(0.2));
    m_recognitionBtn->setNormalColor(recognitionGrey(0.2));
    m_recognitionBtn->setNormalFont(systemFontOfSize(16));
    m_recognitionBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_recognitionBtn->setDelegate(this);
    m_reselectedBtn->setNormalFont(systemFontOfSize(14));
    m_reselectedBtn->setNormalColor(recognitionGrey(0.4));
    m_reselectedBtn->setSelectedColor(recognitionGrey(0.2));
    m_reselectedBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_reselectedBtn->setDelegate(this);
    // The scale starts at 1, and zooming out is offered only above 1.
    m_narrowBtn->setEnabled(false);

    // In the bottom row bottom offset plus half the height is 45 for each button (27 + 18, 33 +
    // 12, 25 + 20), so they share one centre line. The four middle buttons are 60 wide and 70
    // apart, which leaves gaps of 10 and keeps the group centred in the view.
    Layout::anchor(m_closeBtn).top(6).right(10).size(30, 30).apply();
    Layout::anchor(m_reselectedBtn).left(20).bottom(27).size(90, 36).apply();
    Layout::anchor(m_reselectedTip).left(112).bottom(33).size(24, 24).apply();
    Layout::anchor(m_enlargeBtn).centerX(-105).bottom(27).size(60, 36).apply();
    Layout::anchor(m_narrowBtn).centerX(-35).bottom(27).size(60, 36).apply();
    Layout::anchor(m_rotateBtn).centerX(35).bottom(27).size(60, 36).apply();
    Layout::anchor(m_resetBtn).centerX(105).bottom(27).size(60, 36).apply();
    Layout::anchor(m_recognitionBtn).right(20).bottom(25).size(140, 40).apply();

    connect(m_enlargeBtn, &QAbstractButton::clicked, this, [this] { enlargeBtnClick(); });
    connect(m_narrowBtn, &QAbstractButton::clicked, this, [this] { narrowBtnClick(); });
    connect(m_rotateBtn, &QAbstractButton::clicked, this, [this] { rotateBtnClick(); });
    connect(m_resetBtn, &QAbstractButton::clicked, this, [this] { resetBtnClick(); });
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });
    connect(m_recognitionBtn, &QAbstractButton::clicked, this, [this] { recognitionBtnClick(); });
    connect(m_reselectedBtn, &QAbstractButton::clicked, this, [this] { reselectedBtnClick(); });
    connect(m_reselectedTip, &QAbstractButton::clicked, this, [this] { reselectedTipClick(); });
}

// Puts a 200 by 200 crop in the middle. The rectangle is in overlay coordinates, but the picture's
// size serves because both have the same frame: at 720 by 426 it starts at (260, 113).
void KXAIFontRecognitionViewController::centredCrop() {
    const QSize s = m_picture->size();
    m_aicropView->setCropRectFrame(QRectF(s.width() / 2.0 - 100, s.height() / 2.0 - 100, 200, 200));
}

// A null image is stored but not shown, so the picture view then keeps what it had. Pictures
// picked later in the window go straight to the picture view and leave contentImage() unchanged.
void KXAIFontRecognitionViewController::setContentImage(const QImage& image) {
    m_contentImage = image;
    if (!image.isNull()) m_picture->setImage(image);
}

// The limit is tested after the step, so the scale may end just above 5: eight clicks from 1 give
// about 4.30, and the ninth gives about 5.16 and disables the button.
void KXAIFontRecognitionViewController::enlargeBtnClick() {
    m_picture->setMagnification(m_imagescale * kZoomIn);
    m_imagescale = m_imagescale * kZoomIn;
    m_narrowBtn->setEnabled(true);
    m_enlargeBtn->setEnabled(m_imagescale < 5);
}

// As with enlarging, the limit is tested after the step. One click in and one out give 1.2 * 0.8 =
// 0.96, not 1, and the button is then disabled; only resetBtnClick() returns to exactly 1.
void KXAIFontRecognitionViewController::narrowBtnClick() {
    m_picture->setMagnification(m_imagescale * kZoomOut);
    m_imagescale = m_imagescale * kZoomOut;
    m_enlargeBtn->setEnabled(true);
    m_narrowBtn->setEnabled(m_imagescale > 1);
}

// The quarter-turn count wraps from 3 to 0 while the angle keeps growing until a reset: five
// clicks give count 1 and angle 5π/2. The picture view is driven by the count alone.
void KXAIFontRecognitionViewController::rotateBtnClick() {
    m_rotationNumber = m_rotationNumber + 1 > 3 ? 0 : m_rotationNumber + 1;
    m_angle += std::numbers::pi / 2;
    m_picture->setRotationNumber(int(m_rotationNumber));
}

// Also run after a new picture is accepted, so zoom, rotation and crop never carry over from the
// previous one.
void KXAIFontRecognitionViewController::resetBtnClick() {
    m_rotationNumber = 0;
    m_angle = 0;
    m_imagescale = 1;
    m_narrowBtn->setEnabled(false);
    m_enlargeBtn->setEnabled(true);
    m_picture->setMagnification(1);
    m_picture->setRotationNumber(0);
    centredCrop();
}

void KXAIFontRecognitionViewController::reselectedBtnClick() {
    KXRecognitionOpenPanel::open(this, [this](const QString& path) {
        Dispatch::after(this, 1000, [this, path] { imageFileWithPathArray({path}); });
    });
}

// Uses the first path only. Name, type and picture change together inside the callback, so the
// request sent later describes the picture on show, and until then the old picture stays in place.
void KXAIFontRecognitionViewController::imageFileWithPathArray(const QStringList& paths) {
    if (paths.isEmpty() || paths.first().isEmpty()) return;
    KXRecognitionPictureCheck::checkAndReport(paths.first(), this,
                                              [this](const KXRecognitionPictureCheck::Result& accepted) {
                                                  imageFileType = accepted.imageFileType;
                                                  m_picture->setImage(accepted.image);
                                                  imageName = accepted.imageName;
                                                  resetBtnClick();
                                              });
}

void KXAIFontRecognitionViewController::reselectedTipClick() {
    // The bubble is built on the first click and reused afterwards; later clicks only toggle it.
    if (!m_tipBubble)
        m_tipBubble = new KXRecognitionTipBubble(
            this, m_reselectedTip, kTipText,
            {QStringLiteral("aifonttipviewbg"), QSize(274, 210), 14, QMargins(17, 34, 17, 16)},
            [](QWidget* bubble) { Layout::anchor(bubble).top(55).right(30).size(274, 210).apply(); });
    m_tipBubble->toggle();
}

void KXAIFontRecognitionViewController::closeBtnClick() {
    windowsOrderOut();
}

// Inside the recognition window this hides and frees the whole window; under any other top-level
// window it only hides that window.
void KXAIFontRecognitionViewController::windowsOrderOut() {
    if (auto* w = qobject_cast<KXAIFontWindowController*>(window()))
        w->orderOut();
    else
        window()->hide();
}

// Runs for each way of closing, since they all hide the window, so the cover is removed in this
// one place.
void KXAIFontRecognitionViewController::hideEvent(QHideEvent* event) {
    // The main window is usable again.
    if (m_otherMaskLayer) m_otherMaskLayer->deleteLater();
    // deleteLater() frees the cover only once control is back in the event loop; clearing the
    // pointer makes the destructor skip it in the meantime.
    m_otherMaskLayer = nullptr;
    if (m_tipBubble) m_tipBubble->stopWatching();
    QWidget::hideEvent(event);
}

// Turns the vertical part round before adding it: an offset of (10, 5) moves the scroll offset by
// (10, -5).
void KXAIFontRecognitionViewController::cropDarggedOffset(double x, double y) {
    // The offset comes with y growing upwards.
    m_picture->scrollTo(m_picture->scrollOffset() + QPointF(x, -y));
}

void KXAIFontRecognitionViewController::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button != m_reselectedBtn && button != m_recognitionBtn) return;
    button->setSelected(true);
    button->setKXBaseButtonAlignment(Qt::AlignCenter);
}

void KXAIFontRecognitionViewController::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button != m_reselectedBtn && button != m_recognitionBtn) return;
    button->setSelected(false);
    button->setKXBaseButtonAlignment(Qt::AlignCenter);
}

// --- Recognition ---

void KXAIFontRecognitionViewController::recognitionBtnClick() {
    // The recognise button stays enabled during a run, so this test is what keeps a second click
    // from starting another one.
    if (m_recognitionState == 1 || m_recognitionState == 2) return;
    setRecognitioningUI();
    setUIWithAIFontState(1);

    const QImage cut =
        KXRecognitionCut::cut(m_picture->image(), m_picture->cutInput(m_aicropView->cropRect()));
    // The cut can fail before anything is sent. State 5 offers a retry and stops the arrow from
    // repeating, and setDidRecognitionUI() gives the controls back.
    if (cut.isNull()) {
        KXToast::showKXToastTitle(QStringLiteral("截图区域不正确，请重试"), 1, this);
        setUIWithAIFontState(5);
        setDidRecognitionUI();
        return;
    }
    // Kept so that ended() can hand over exactly the picture that was sent, whatever the view
    // shows by then.
    m_uploadImage = cut;
    // Set directly, so the button keeps the title and the arrow begun in state 1 while the request
    // runs.
    m_recognitionState = 2;
    // The test at the top lets a new run begin only when none is in progress, so a request still
    // held here is from an earlier try.
    if (m_request) m_request->deleteLater();
    m_request = new KXRecognitionRequest(this);
    m_request->start(
        cut, imageName, imageFileType,
        [this](bool ok, const QString& message, const QVariantList& parts) { ended(ok, message, parts); });
}

// On failure the window stays open for another try. On success the receiver gets the result at
// once, while closing is delayed so that the success title can be seen.
void KXAIFontRecognitionViewController::ended(bool ok, const QString& message, const QVariantList& parts) {
    if (!ok) {
        KXToast::showKXToastTitle(message, 1, this);
        setUIWithAIFontState(5);
        setDidRecognitionUI();
        return;
    }
    setDidRecognitionUI();
    setUIWithAIFontState(4);
    // Calling an empty std::function throws, so a window without a receiver skips this and still
    // closes.
    if (imageBlock)
        imageBlock({{QStringLiteral("parts"), parts},
                    {QStringLiteral("baseImage"), QVariant::fromValue(m_uploadImage)}});
    Dispatch::after(this, 1000, [this] { windowsOrderOut(); });
}

void KXAIFontRecognitionViewController::setUIWithAIFontState(unsigned state) {
    // Stored before the switch because startAnimationTask() reads it; with an old 5 still in
    // place, a retry would show no arrow.
    m_recognitionState = state;
    switch (state) {
        case 1:
            m_recognitionBtn->setTitle(QStringLiteral("识别中..."));
            startAnimationTask();
            break;
        case 3:
            m_recognitionBtn->setTitle(QStringLiteral("识别完成"));
            break;
        case 4:
            m_recognitionBtn->setTitle(QStringLiteral("识别成功"));
            break;
        case 5:
            m_recognitionBtn->setTitle(QStringLiteral("重新识别"));
            break;
        default:
            break;
    }
    m_recognitionBtn->setTitleColor(recognitionGrey(0.2), 16);
    m_recognitionBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
}

// Locks everything that could change the picture during a run. The close button is left out on
// purpose of the list below and stays usable, and the recognise button is guarded by its state
// instead.
void KXAIFontRecognitionViewController::setRecognitioningUI() {
    if (!m_masklayerView) {
        m_masklayerView = new KXLayerMaskView(this);
        m_masklayerView->setObjectName(QStringLiteral("masklayerView"));
        m_masklayerView->setGeometry(m_picture->geometry());
        Layout::anchor(m_masklayerView)
            .left(kPictureFrame.left())
            .top(kPictureFrame.top())
            .right(20)
            .bottom(90)
            .apply();
        // Places the mask between picture and overlay, so it covers the picture but not the crop
        // frame.
        m_masklayerView->stackUnder(m_aicropView);
        // A child created after its parent is visible stays hidden until it is shown explicitly.
        m_masklayerView->show();
    }
    for (QWidget* w : {static_cast<QWidget*>(m_reselectedBtn), static_cast<QWidget*>(m_reselectedTip),
                       static_cast<QWidget*>(m_enlargeBtn), static_cast<QWidget*>(m_narrowBtn),
                       static_cast<QWidget*>(m_rotateBtn), static_cast<QWidget*>(m_resetBtn)})
        w->setEnabled(false);
}

void KXAIFontRecognitionViewController::setDidRecognitionUI() {
    if (m_masklayerView) m_masklayerView->deleteLater();
    // Cleared at once, so a retry builds a new mask even if the old one is not deleted yet.
    m_masklayerView = nullptr;
    // The zoom buttons follow the same limits as in their click handlers instead of simply being
    // enabled: at scale 1 only enlarging comes back.
    m_enlargeBtn->setEnabled(m_imagescale < 5);
    m_narrowBtn->setEnabled(m_imagescale > 1);
    for (QWidget* w : {static_cast<QWidget*>(m_rotateBtn), static_cast<QWidget*>(m_resetBtn),
                       static_cast<QWidget*>(m_reselectedBtn), static_cast<QWidget*>(m_reselectedTip)})
        w->setEnabled(true);
}

// Plays one pass and is called again when it finishes. The state is tested only between passes, so
// an arrow under way when the recognition ends still completes its crossing.
void KXAIFontRecognitionViewController::startAnimationTask() {
    if (m_recognitionState == 4 || m_recognitionState == 5) return;
    if (m_arrowImg) m_arrowImg->deleteLater();
    // Laid on the view over the button: it starts 50 points left of the button,
    // stands on the button's bottom edge and crosses until its left edge passes
    // the button's right edge.
    const QRect button = Layout::fromBottomLeft(m_recognitionBtn->geometry(), height());
    // Working in coordinates measured from the bottom lets the 50-high arrow share the bottom edge
    // of the 40-high button. With the button at (600, 495) the arrow starts at (550, 485), and
    // both end at 535. It then moves 50 + 140 = 190 to x = 740, the button's right edge.
    const QRect from = Layout::fromBottomLeft(QRect(button.x() - 50, button.y(), 77, 50), height());
    const QRect to = from.translated(50 + button.width(), 0);
    auto* arrow = new KXLabel(this);
    arrow->setObjectName(QStringLiteral("arrowImg"));
    arrow->setScaledContents(true);
    arrow->setPixmap(KXImages::pixmap(QStringLiteral("AIOCRLoading"), from.size()));
    // The arrow passes over the recognise button and would otherwise take its clicks and hovering.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setGeometry(from);
    arrow->show();
    arrow->raise();
    m_arrowImg = arrow;
    // Each pass slides the arrow across while fading it in.
    auto* pass = new QParallelAnimationGroup(arrow);
    // Being created with the group as parent already adds the slide to it; only the fade has to be
    // added by hand. The group in turn belongs to the arrow and is deleted with it.
    auto* slide = new QPropertyAnimation(arrow, "geometry", pass);
    slide->setDuration(2000);
    slide->setStartValue(from);
    slide->setEndValue(to);
    pass->addAnimation(opacityFade(arrow, 0, 1, 2000));
    KXLogDebug(QStringLiteral("*************循环动画*************"));
    connect(pass, &QAbstractAnimation::finished, this, [this, arrow] {
        // The next pass, until the recognition ends.
        arrow->deleteLater();
        // Clears the pointer only if it still means this arrow, so a newer one is not lost.
        if (m_arrowImg == arrow) m_arrowImg = nullptr;
        startAnimationTask();
    });
    pass->start();
}

// --- The window ---

KXAIFontWindowController::KXAIFontWindowController(QWidget* parent)
    : QWidget(parent, kOwnedWindow | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("KXAIFontWindowController"));
    setWindowTitle(QString());
    m_content = new KXAIFontRecognitionViewController(this);
    // The content sets its own size in its constructor, so it is made first and the window takes
    // that size.
    resize(m_content->size());
    Layout::pinEdges(m_content);
}

// Skips windows that are ordered out but not yet deleted, since those are already hidden. Returns
// null if none is visible.
KXAIFontWindowController* KXAIFontWindowController::openWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<KXAIFontWindowController*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Hiding comes first and triggers the content's hideEvent(). Deletion is deferred because this can
// be called from a click handler of a button inside the window, which must return before the
// button is destroyed.
void KXAIFontWindowController::orderOut() {
    hide();
    deleteLater();
}

void KXAIFontWindowController::closeEvent(QCloseEvent* event) {
    // Refusing the event keeps Qt from closing the window itself, so the title bar's button takes
    // the same path as the one in the content.
    event->ignore();
    orderOut();
}

// Null until the tip button has been clicked for the first time.
QWidget* KXAIFontRecognitionViewController::tipBgView() const {
    return m_tipBubble ? m_tipBubble->view() : nullptr;
}
