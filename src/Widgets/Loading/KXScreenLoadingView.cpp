/*
 * Keeps a single overlay widget that moves from page to page, with its parent widget as the sign
 * that it is in use. The static calls reach it through sharedLoading; show attaches it, sizes it
 * and rebuilds its content, while dismiss only schedules detach. m_pendingRemoval links the two:
 * show and the back button clear it, and a scheduled removal acts only if its own id is still
 * there. All of the content is deleted and made anew by setUPUI, so pointers to it do not outlast
 * the next show.
 */
#include "Widgets/Loading/KXScreenLoadingView.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Loading/KXSpinningImageView.h"

#include <QLabel>
#include <QPainter>
#include <QtMath>

const QString KXScreenLoadingView::loadingText = QStringLiteral("全力加载中，请耐心等待");

KXScreenLoadingView& KXScreenLoadingView::sharedLoading() {
    // Made again when a page was destroyed with the overlay still on it.
    static QPointer<KXScreenLoadingView> overlay;
    if (!overlay) overlay = new KXScreenLoadingView();
    return *overlay;
}

KXScreenLoadingView::KXScreenLoadingView() : QWidget(nullptr) {
    setAttribute(Qt::WA_StyledBackground, false);
    setUPUI();
}

void KXScreenLoadingView::showLoadingWithView(QWidget* view) {
    sharedLoading().show(view, false);
}

void KXScreenLoadingView::showWithBackBtnLoadingWithView(QWidget* view) {
    sharedLoading().show(view, true);
}

void KXScreenLoadingView::dissmissLoading() {
    sharedLoading().dismiss();
}

void KXScreenLoadingView::show(QWidget* view, bool withBack) {
    if (!view) return;
    if (parentWidget()) {
        // Attached with no removal pending, the overlay stays put, even if another view asks for
        // it.
        if (!m_pendingRemoval) return;
        // A show that follows a dismiss wins over the removal still to come.
        m_pendingRemoval = 0;
        if (parentWidget() == view) return;
        detach();
    }
    m_isHaveBackBtn = withBack;
    m_superBaseView = withBack ? view : nullptr;
    setParent(view);
    Layout::pinEdges(this);
    setGeometry(view->rect());
    setUPUI();  // after sizing, so the content is placed for this view at once
    raise();
    QWidget::show();
}

void KXScreenLoadingView::dismiss() {
    if (!parentWidget()) return;
    // A fresh id for each dismiss makes the last one count. After two quick calls with ids 1 and
    // 2, the first callback finds 2 pending and returns, and the second detaches. Ids start at 1,
    // so 0 can stand for none.
    const quint64 id = ++m_removalIds;
    m_pendingRemoval = id;
    Dispatch::after(this, kDismissDelayMs, [this, id] {
        if (m_pendingRemoval != id) return;
        m_pendingRemoval = 0;
        detach();
    });
}

// Takes the overlay out of its page but keeps it alive for the next show. Having no parent also
// tells show and dismiss that it is free.
void KXScreenLoadingView::detach() {
    Layout::release(this);
    hide();
    setParent(nullptr);
}

// Deletes the old children at once, which nulls the QPointer members, then builds new ones. It
// must not run from a signal of one of those children, as the sender would be destroyed under its
// own call.
void KXScreenLoadingView::setUPUI() {
    // Each show builds the content anew, so a theme change shows at the next show.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));

    KXThemeManager& theme = KXThemeManager::themeManager();
    m_background = theme.RightBGC();
    update();

    if (m_isHaveBackBtn) {
        m_backHomeBtn = new KXBaseButton(this);
        m_backHomeBtn->setAccessibleName(QStringLiteral("返回"));
        m_backHomeBtn->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton"), QSize(24, 24)));
        m_backHomeBtn->setDelegate(this);
        connect(m_backHomeBtn, &QAbstractButton::clicked, this, [this] { backHomeBtnclick(); });
        Layout::anchor(m_backHomeBtn).right(12).top(12).size(24, 24);
    } else {
        m_backHomeBtn = nullptr;
    }

    m_loadingIMg1 = new KXSpinningImageView(this);
    Layout::anchor(m_loadingIMg1).centerX().top(260).size(52, 52);
    m_loadingIMg2 = new KXSpinningImageView(this);
    // Centres the smaller logo in the larger one: (52 - 41) / 2 is 5 in whole pixels, so its top
    // is at 265.
    Layout::anchor(m_loadingIMg2).centerX().top(260 + (52 - 41) / 2).size(41, 41);

    m_text = new KXLabel(loadingText, this);
    QFont font(QStringLiteral("PingFangSC-Light"));
    font.setPointSizeF(14);
    m_text->setFont(font);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.6, 0.6, 0.6, 1.0));
    m_text->setPalette(pal);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->adjustSize();
    // The text starts 20 pixels below the outer logo, at 332.
    Layout::anchor(m_text).centerX().top(260 + 52 + 20).size(m_text->width() + 4, m_text->height());

    startImageRotation();
}

void KXScreenLoadingView::startImageRotation() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    m_loadingIMg1->setImage(KXImages::pixmap(theme.loadingOutLogoImgstr(), QSize(52, 52)));
    // The outer logo makes a full turn every 800 ms and the inner one half a turn every 500 ms.
    // With 1000 runs they rest after 800 and 500 seconds if the overlay is still up.
    m_loadingIMg1->startSpin(2 * M_PI, 800, 1000);
    m_loadingIMg2->setImage(KXImages::pixmap(theme.loadingInsideLogoImgstr(), QSize(41, 41)));
    m_loadingIMg2->startSpin(M_PI, 500, 1000);
}

void KXScreenLoadingView::backHomeBtnclick() {
    QPointer<QWidget> page = m_superBaseView;
    m_pendingRemoval = 0;
    // The overlay is a child of the page, so it has to leave before the page is deleted, or it
    // would be destroyed too. Clearing the pending id first makes an earlier dismiss do nothing
    // when its delay ends.
    detach();
    if (page) {
        page->hide();
        page->setParent(nullptr);
        page->deleteLater();
    }
}

void KXScreenLoadingView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button != m_backHomeBtn) return;
    button->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButtonHover"), QSize(24, 24)));
}

void KXScreenLoadingView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button != m_backHomeBtn) return;
    button->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton"), QSize(24, 24)));
}

void KXScreenLoadingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_background);
}
