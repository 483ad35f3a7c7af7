/*
 * Opens the font upload window, or reuses the one already made, and passes the fonts and the
 * opening mode to its content. A reused window gets them set directly on its live content; a new
 * one stores them in members first, and setUpUI hands them on. syncOneFont uses the same lookup
 * and falls back to the upload engine when no window is found.
 */
#include "Home/Upload/KXFontUploadWindowController.h"

#include "Home/Upload/KXFontUpLoadViewController.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Windows/OwnedWindow.h"
#include "ServiceCore/Upload/KXFontsUpload.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>

KXFontUploadWindowController::KXFontUploadWindowController(QWidget* parent)
    : QWidget(parent, kOwnedWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    resize(kWidth, kHeight);
}

void KXFontUploadWindowController::windowDidLoad() {
    // A repeated call must not build a second content and a second layout on the same widget.
    if (!m_content) setUpUI();
}

void KXFontUploadWindowController::setUpUI() {
    setWindowTitle(QStringLiteral("同步字体"));
    m_content = new KXFontUpLoadViewController(this);
    // The members are read only here. Changing them later does not reach the content, which is why
    // openUploadWindow talks to the content of an existing window directly.
    m_content->setNeedUploadData(m_upLoadData);
    m_content->setSeeWebFonts(m_seewebfonts);
    m_content->setKeepUpLoadingFonts(m_keepUpLoadingFont);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    connect(m_content, &KXFontUpLoadViewController::orderOut, this, &QWidget::hide);
}

void KXFontUploadWindowController::closeEvent(QCloseEvent* event) {
    // Never closed: ordered out, found again by the next opening.
    event->ignore();
    hide();
}

void KXFontUploadWindowController::centre() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    // The available area leaves out panels and docks. With 1920 × 1040 available from (0, 0), the
    // 450 × 520 window lands at (735, 260).
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

KXFontUploadWindowController* KXFontUploadWindowController::existingWindow() {
    // The list includes hidden windows, so one that was ordered out is found again. The content
    // test passes over a window whose windowDidLoad has not run, so callers use
    // contentViewController without a null check.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<KXFontUploadWindowController*>(w);
        if (window && window->objectName() == QLatin1String(kIdentifier) && window->contentViewController())
            return window;
    }
    return nullptr;
}

KXFontUploadWindowController* KXFontUploadWindowController::openUploadWindow(const QVariantList& fonts,
                                                                             KXUploadOpenMode mode) {
    KXFontUploadWindowController* window = existingWindow();
    if (window) {
        KXFontUpLoadViewController* content = window->contentViewController();
        content->setNeedUploadData(fonts);
        if (mode == KXUploadOpenMode::KeepUploading) content->setKeepUpLoadingFonts(true);
        if (mode == KXUploadOpenMode::SeeCloudFonts) content->setSeeWebFonts(true);
        // New fonts take effect at the next showing; a window on screen shows them now.
        if (mode == KXUploadOpenMode::NewUpload && window->isVisible()) content->viewWillAppear();
    } else {
        window = new KXFontUploadWindowController();
        // These three values must be in place before windowDidLoad, and the object name is what
        // lets existingWindow find this window next time.
        window->setUpLoadData(fonts);
        window->setKeepUpLoadingFont(mode == KXUploadOpenMode::KeepUploading);
        window->setSeewebfonts(mode == KXUploadOpenMode::SeeCloudFonts);
        window->setObjectName(QLatin1String(kIdentifier));
        window->windowDidLoad();
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->centre();
    return window;
}

void KXFontUploadWindowController::syncOneFont(const QVariantMap& record) {
    if (KXFontUploadWindowController* window = existingWindow()) {
        window->contentViewController()->uploadNewFontWithInfo(record);
        return;
    }
    // The model supplies the upload key and the numeric id. The engine takes a list of maps from
    // key to id text, so id 57 goes out as one map holding "57".
    const KXFontUpLoadCellModelRef font = KXFontUpLoadCellModel::fromDictionary(record);
    KXFontsUpload::shareupLoader().uploadAllFontsWithPathAndFontIDDictionarys(
        {QVariantMap{{font->uploadKey(), QString::number(font->fontid)}}});
}

void KXUploadPagesSetup::install() {
    KXFontsUpload::shareupLoader();
}
