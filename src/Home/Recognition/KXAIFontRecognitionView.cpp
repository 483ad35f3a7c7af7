/*
 * Shows the upload page of picture recognition and leads a picture from the button, the file panel
 * or a drop to its result. Each way ends in imageFileWithPathArray, which has the first path
 * checked, covers the main window and opens the recognition window with the accepted picture. That
 * window hands its result back through a block, and the page then lays a result page over itself
 * or shows a toast. The cover also serves as state: while it is the topmost view, drags no longer
 * change the upload button's look.
 */
#include "Home/Recognition/KXAIFontRecognitionView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/Recognition/KXAIFontMatchView.h"
#include "Home/Recognition/KXAIFontRecognitionViewController.h"
#include "Home/Recognition/KXRecognitionOpenPanel.h"
#include "Home/Recognition/KXRecognitionPictureCheck.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/WindowCentring.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Base/KXLayerMaskView.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Toast/KXToast.h"

#include <QDragEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>
#include <algorithm>

namespace {

constexpr int kColumnWidth = 310;
constexpr int kColumnHeight = 1500;
constexpr int kPictureInset = 62;
constexpr int kPictureSize = 48;
constexpr int kCaptionWidth = 143;

// One level from 0 (black) to 1 (white) for all three channels.
QColor grey(double g) {
    return QColor::fromRgbF(float(g), float(g), float(g));
}

// The colour goes into the palette's WindowText role, the one a label draws its plain text with.
QLabel* label(QWidget* parent, const QString& text, double points, const QColor& colour,
              Qt::Alignment alignment = Qt::AlignCenter) {
    auto* l = new KXLabel(text, parent);
    l->setFont(systemFontOfSize(points));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setAlignment(alignment);
    return l;
}

// The image name doubles as the object name until a caller sets another, and the pixmap is scaled
// to whatever geometry the label gets later.
QLabel* picture(QWidget* parent, const QString& name, const QSize& size) {
    auto* l = new KXLabel(parent);
    l->setObjectName(name);
    l->setScaledContents(true);
    l->setPixmap(KXImages::pixmap(name, size));
    return l;
}

// Web addresses are dropped, so a drag that was accepted for having URLs can still give an empty
// list. A missing mime object gives one too.
QStringList localPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

}  // namespace

// --- Drop targets ---

KXAIDragButton::KXAIDragButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coverView"));
    setAcceptDrops(true);
}

// Any URL is enough to accept here, as neither the kind of file nor its number is looked at before
// the drop. Qt delivers a drop only after the enter event was accepted.
void KXAIDragButton::dragEnterEvent(QDragEnterEvent* event) {
    if (auto* d = dragDelegate()) d->KXAIDragButtonEnter();
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void KXAIDragButton::dragLeaveEvent(QDragLeaveEvent*) {
    if (auto* d = dragDelegate()) d->KXAIDragButtonExited();
}

// The delegate is called even when no local path was found, because it also has to take back the
// look that the drag's entry gave the button.
void KXAIDragButton::dropEvent(QDropEvent* event) {
    const QStringList paths = localPaths(event->mimeData());
    event->acceptProposedAction();
    if (auto* d = dragDelegate()) d->dragDropViewFileList(paths);
}

DragDropImageView::DragDropImageView(QWidget* parent) : QLabel(parent) {
    setAcceptDrops(true);
}

void DragDropImageView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Unlike the button above, this target reports only the drop, not the drag's entering and leaving.
void DragDropImageView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    if (auto* d = delegate()) d->dragDropViewFileList(localPaths(event->mimeData()));
}

// --- The page ---

KXAIFontRecognitionView::KXAIFontRecognitionView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXAIFontRecognitionView"));
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("智能识图模块页面"));
    setLayerBackgroundColor(Qt::white);

    m_topView = new KXHomeListTopView(this);
    // The block holds the page weakly, so a call after the page is gone does nothing.
    QPointer<KXAIFontRecognitionView> weak(this);
    m_topView->searchBlock = [weak] {
        if (weak) weak->searchingClick();
    };
    Layout::anchor(m_topView).left(0).top(0).right(0).height(40).apply();

    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column is as wide as the visible area: the scroller beside it takes its
    // own room, so nothing of the column lies under it.
    m_scrollView->setWidgetResizable(true);
    m_scrollView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scrollView->viewport()->setAutoFillBackground(true);
    // A palette, not a style sheet: a sheet's background would reach every
    // view of the column and paint the separator white.
    QPalette white = m_scrollView->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    m_scrollView->viewport()->setPalette(white);
    Layout::anchor(m_scrollView).left(0).top(40).right(0).bottom(0).apply();

    auto* column = new KXBaseView;
    column->setObjectName(QStringLiteral("column"));
    column->setAllowScroll(true);
    column->setLayerBackgroundColor(Qt::white);
    // The width is set before buildColumn, which places the sample pictures by it.
    column->resize(kColumnWidth, kColumnHeight);
    // A resizable scroll area would otherwise fit the column's height to the viewport. Fixed, it
    // stays at 1500 and the rest is reached by scrolling.
    column->setFixedHeight(kColumnHeight);
    buildColumn(column);
    // The scroll area takes ownership of the column and from here on sets its width. The event
    // filter installed in buildColumn is already in place, so the samples follow that first resize
    // as well.
    m_scrollView->setWidget(column);
}

KXAIFontRecognitionView::~KXAIFontRecognitionView() = default;

// Builds the card with the upload button in the upper part and the picture requirements below it.
// The vertical positions are fixed numbers; only widths and horizontal places depend on the
// column.
void KXAIFontRecognitionView::buildColumn(QWidget* column) {
    m_topBgView = new KXBaseView(column);
    m_topBgView->setObjectName(QStringLiteral("topBgView"));
    m_topBgView->setLayerBackgroundColor(Qt::white);
    m_topBgView->setLayerCornerRadius(5);
    auto* shadow = new QGraphicsDropShadowEffect(m_topBgView);
    shadow->setColor(QColor(229, 236, 248, 204));
    shadow->setOffset(0, 5);
    shadow->setBlurRadius(18);
    m_topBgView->setGraphicsEffect(shadow);
    // Every frame below follows the column's width (the visible area's).
    Layout::anchor(m_topBgView).left(12).right(12).top(12).height(440);

    // The drop target fills the card and is the parent of its texts, picture and button, so a file
    // can be dropped on the whole card and not just on the button.
    m_coverView = new KXAIDragButton(m_topBgView);
    m_coverView->setDragDelegate(this);
    Layout::pinEdges(m_coverView);
    // Two ways to place a view in the card: a fixed size centred horizontally, or the full width
    // for texts that centre themselves.
    auto centred = [](QWidget* w, int top, int width, int height) {
        Layout::anchor(w).centerX().top(top).size(width, height);
    };
    auto across = [](QWidget* w, int top, int height) {
        Layout::anchor(w).left(0).right(0).top(top).height(height);
    };

    auto* title = label(m_coverView, QStringLiteral("一键快速识别字体"), 24, grey(0.2));
    across(title, 64, 34);
    auto* subtitle = label(m_coverView, QStringLiteral("帮你轻松解决用字疑问"), 14, grey(0.4));
    // The title's top and height plus a gap of 5 put this line at 103.
    across(subtitle, 64 + 34 + 5, 20);
    auto* demo = picture(m_coverView, QStringLiteral("AIFontDemo"), QSize(241, 154));
    centred(demo, 123 + 40, 241, 154);

    m_uploadBtn = new KXBaseButton(m_coverView);
    m_uploadBtn->setObjectName(QStringLiteral("uploadBtn"));
    m_uploadBtn->setTitle(QStringLiteral("上传图片"));
    // The selected colour is the hover look: the mouse handlers at the end select the button on
    // entering and deselect it on leaving.
    m_uploadBtn->setSelectedBgColor(QColor(255, 216, 32));
    m_uploadBtn->setNormalBgColor(QColor(255, 224, 43));
    m_uploadBtn->setNormalFont(systemFontOfSize(16));
    m_uploadBtn->setNormalColor(grey(0.2));
    m_uploadBtn->setSelectedColor(grey(0.2));
    m_uploadBtn->setLayerCornerRadius(4);
    m_uploadBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_uploadBtn->setDelegate(this);
    // The demo picture ends at 163 + 154 = 317, and 50 below it the button covers 367 to 409.
    centred(m_uploadBtn, 317 + 50, 254, 42);
    connect(m_uploadBtn, &QAbstractButton::clicked, this, [this] { uploadBtnClick(); });

    m_dragAddImgView = picture(m_uploadBtn, QStringLiteral("uploadBtnLoad"), QSize(16, 16));
    m_dragAddImgView->setObjectName(QStringLiteral("dragAddImgView"));
    // The icon is a child of the button, so its place counts from the button's corner; (42 - 16) /
    // 2 = 13 centres it vertically.
    m_dragAddImgView->setGeometry(50, (42 - 16) / 2, 16, 16);
    // Without this the icon would take the clicks and hover meant for the button under it.
    m_dragAddImgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until showDropLook shows it for a drag.
    m_dragAddImgView->hide();

    auto* hint = label(m_coverView, QStringLiteral("点击上传或拖拽至此处,仅支持JPG/PNG格式"), 11, grey(0.6));
    // 8 below the button's end at 409, the hint ends at 433, still inside the card's height of
    // 440.
    across(hint, 409 + 8, 16);

    auto* requirements =
        label(column, QStringLiteral("为了帮您获得最准确的识别结果，建议图片应符合以下要求："), 13, grey(0.4),
              Qt::AlignLeft | Qt::AlignVCenter);
    requirements->setWordWrap(true);
    requirements->setObjectName(QStringLiteral("requirementsLabel"));
    Layout::anchor(requirements).left(10).right(10).top(545).height(40);
    m_samplePictures = {picture(column, QStringLiteral("aifontDemosize1"), QSize(48, 48)),
                        picture(column, QStringLiteral("aifontDemosize2"), QSize(48, 48))};
    auto* caption1 = label(column, QStringLiteral("图片尺寸100~5000px内图片大小不超过10M"), 12, grey(0.6));
    caption1->setObjectName(QStringLiteral("sizeCaption"));
    // U+2028 is Unicode's line separator, which breaks the caption into two lines at this place
    // whatever its width.
    auto* caption2 = label(
        column, QStringLiteral("图片内容最好为中文") + QChar(0x2028) + QStringLiteral("文字区域不超过3处"),
        12, grey(0.6));
    caption2->setObjectName(QStringLiteral("contentCaption"));
    m_sampleCaptions = {caption1, caption2};
    for (QLabel* caption : m_sampleCaptions) caption->setWordWrap(true);
    // Pictures and captions must both exist by now, as this places them in pairs. Later widths
    // arrive through the event filter set on the next line.
    placeSamples(column->width());
    column->installEventFilter(this);
    auto* separator = new QWidget(column);
    // A plain widget paints no background of its own; without this the palette colour set below
    // would not show.
    separator->setAutoFillBackground(true);
    QPalette pal = separator->palette();
    pal.setColor(QPalette::Window, QColor(239, 241, 246));
    separator->setPalette(pal);
    separator->setObjectName(QStringLiteral("separator"));
    Layout::anchor(separator).left(12).right(12).top(714).height(1);
    auto* note = label(column,
                       QStringLiteral("未识别出字体的可能原因：\n · 图片过于模糊\n · "
                                      "图片内文字为手写或专门设计，而非字库字体"),
                       12, grey(0.6), Qt::AlignLeft | Qt::AlignTop);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("noteLabel"));
    Layout::anchor(note).left(10).right(10).top(735).height(70);
}

// The sample pictures lie 62 from the column's sides, each caption centred
// under its picture. A column that its scroller narrows below 310 keeps them as
// far apart as at 310, the pair centred: 62 from its sides, the captions would
// run into each other.
void KXAIFontRecognitionView::placeSamples(int columnWidth) {
    // Distance between the two picture centres. At a width of 400 it is 400 - 124 - 48 = 228; at
    // 310 or less it stays at 138.
    const int apart = std::max(columnWidth, kColumnWidth) - 2 * kPictureInset - kPictureSize;
    // Half of what is left over centres the pair. At 400 the centres are 86 and 314, so the
    // pictures span 62 to 110 and 290 to 338, again 62 from the right side. At 290 the first
    // centre moves to 76.
    const int first = (columnWidth - apart) / 2;
    for (size_t i = 0; i < m_samplePictures.size(); ++i) {
        const int centre = first + int(i) * apart;
        m_samplePictures[i]->setGeometry(centre - kPictureSize / 2, 600, kPictureSize, kPictureSize);
        // The caption starts 10 below the picture, at 658, and ends at 694, above the separator at
        // 714.
        m_sampleCaptions[i]->setGeometry(centre - kCaptionWidth / 2, 600 + kPictureSize + 10, kCaptionWidth,
                                         36);
    }
}

// The column has no class of its own to handle its resizing, so the page watches it and recognises
// it as the parent of the first sample picture. The event is passed on, so the column still gets
// its resize.
bool KXAIFontRecognitionView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && m_samplePictures[0] && watched == m_samplePictures[0]->parent())
        placeSamples(static_cast<QWidget*>(watched)->width());
    return KXBaseView::eventFilter(watched, event);
}

// Serves both the upload button and the result page's wish for another picture. The chosen path
// takes the same way as a dropped file, only delayed.
void KXAIFontRecognitionView::openPanelForImage() {
    KXRecognitionOpenPanel::open(this, [this](const QString& path) {
        Dispatch::after(this, 1000, [this, path] { imageFileWithPathArray({path}); });
    });
}

// Tells whether the topmost view of the main window is a mask. Qt keeps child widgets in stacking
// order with the top one last, so the search runs backwards and the first embedded widget decides.
// Children that are no widgets or are windows of their own are skipped. A page that is itself the
// window has nothing above it and gives false.
bool KXAIFontRecognitionView::recognitionWindowCovers() const {
    const QWidget* content = window();
    if (!content || content == this) return false;
    const QObjectList& children = content->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto* w = qobject_cast<QWidget*>(*it); w && !w->isWindow())
            return qobject_cast<KXLayerMaskView*>(w) != nullptr;
    return false;
}

// Only the first path is used, however many files were dropped. An empty list or an empty first
// path ends here without a message.
void KXAIFontRecognitionView::imageFileWithPathArray(const QStringList& paths) {
    if (paths.isEmpty() || paths.first().isEmpty()) return;
    KXRecognitionPictureCheck::checkAndReport(
        paths.first(), this, [this](const KXRecognitionPictureCheck::Result& accepted) {
            // One recognition window at a time; a second picture is not handed over.
            if (KXAIFontWindowController::openWindow()) return;

            QWidget* content = window();
            // Stays null when the page is its own window; the controller is then handed a null
            // cover.
            QPointer<KXLayerMaskView> cover;
            if (content && content != this) {
                cover = new KXLayerMaskView(content);
                cover->setObjectName(QStringLiteral("recognitionCover"));
                Layout::pinEdges(cover);
                cover->setGeometry(content->rect());
                cover->show();
                // Raising makes the cover the last child of the window, which is where
                // recognitionWindowCovers looks for it.
                cover->raise();
            }
            auto* windowController = new KXAIFontWindowController;
            KXAIFontRecognitionViewController* vc = windowController->contentViewController();
            // The picture and the result block are handed over before the window is shown, so it
            // never appears without them.
            vc->imageName = accepted.imageName;
            vc->setContentImage(accepted.image);
            vc->imageFileType = accepted.imageFileType;
            vc->setOtherMaskLayer(cover);
            // The result comes much later than this call, and the page may be gone by then.
            QPointer<KXAIFontRecognitionView> weak(this);
            vc->imageBlock = [weak](const QVariantMap& result) {
                if (!weak) return;
                // An empty map stands for no result: the page stays as it is and the toast asks
                // for another picture.
                if (!result.isEmpty())
                    weak->AIFontMatchView(result);
                else
                    KXToast::showKXToastTitle(QStringLiteral("无识别结果,请重新选择"), 0, weak);
            };
            // Placed before it shows: moved after, it appeared where the window
            // manager put it and then jumped, and a click aimed at it missed.
            showWindowCentred(windowController, windowController->screen());
        });
}

void KXAIFontRecognitionView::AIFontMatchView(const QVariantMap& result) {
    // Earlier result pages go first, so they don't pile up. The deletion is deferred because
    // deleting a child at once would change the very list this loop walks through.
    for (QObject* child : children())
        if (auto* old = qobject_cast<KXAIFontMatchView*>(child)) old->deleteLater();
    auto* page = new KXAIFontMatchView(this);
    QPointer<KXAIFontRecognitionView> weak(this);
    // The result page only asks for another picture; the panel is opened here, and a new result
    // then replaces that page.
    page->reselectImageBlock = [weak] {
        if (weak) weak->openPanelForImage();
    };
    page->aiFontResult(result);
    Layout::pinEdges(page);
    page->setGeometry(rect());
    page->show();
    // On top, the new page also hides an old one that is still waiting for its deletion.
    page->raise();
}

void KXAIFontRecognitionView::searchingClick() {
    KXCollectionServices::current().showSearchPage(this, 1, {});
}

void KXAIFontRecognitionView::dragDropViewFileList(const QStringList& paths) {
    // Qt sends no leave event after a drop, so the look is reset here. It has to come first: once
    // the recognition cover is up, KXAIDragButtonExited returns without doing anything.
    KXAIDragButtonExited();
    imageFileWithPathArray(paths);
}

// The button's title and the small icon tell the two states apart; font size, text colour and
// background are the same in both.
void KXAIFontRecognitionView::showDropLook(bool on) {
    m_uploadBtn->setTitle(on ? QStringLiteral("拖动到此处") : QStringLiteral("上传图片"));
    m_uploadBtn->setTitleColor(grey(0.2), 16);
    m_uploadBtn->setLayerBackgroundColor(QColor(255, 224, 43));
    m_uploadBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_dragAddImgView->setVisible(on);
}

// Under the recognition cover the button keeps the look it has, and the same holds for the drag's
// leaving below.
void KXAIFontRecognitionView::KXAIDragButtonEnter() {
    if (recognitionWindowCovers()) return;
    showDropLook(true);
}

void KXAIFontRecognitionView::KXAIDragButtonExited() {
    if (recognitionWindowCovers()) return;
    showDropLook(false);
}

// Selecting switches the button to its slightly darker background. Other buttons that report to
// this delegate are ignored.
void KXAIFontRecognitionView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button != m_uploadBtn) return;
    button->setSelected(true);
    button->setKXBaseButtonAlignment(Qt::AlignCenter);
}

void KXAIFontRecognitionView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button != m_uploadBtn) return;
    button->setSelected(false);
    button->setKXBaseButtonAlignment(Qt::AlignCenter);
}
