/*
 * Draws a strip with a capsule, an icon and a text, and turns mouse input on them into one search
 * action. The capsule reports presses through its delegate, the text through an event filter, and
 * both end in KXBaseviewmouseDown(). Colours and the icon are read from the theme at construction
 * and again on refresh, so a new themed part needs setting in both places.
 */
#include "Widgets/HomeList/KXHomeListTopView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

namespace {

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

}  // namespace

KXHomeListTopView::KXHomeListTopView(QWidget* parent)
    : QWidget(parent),
      m_bgview(new KXBaseView(this)),
      m_iconImg(new KXLabel(this)),
      m_textFiled(new KXLabel(this)) {
    const KXThemeManager& theme = KXThemeManager::themeManager();
    m_layer.backgroundColor = theme.homelistTopBgColor();

    m_bgview->setDelegate(this);
    m_bgview->setLayerBackgroundColor(theme.homelistTopTFBgColor());
    m_bgview->setLayerCornerRadius(13);
    Layout::anchor(m_bgview).size(180, 24).left(10).top(8);

    m_iconImg->setPixmap(KXImages::pixmap(theme.searchImgStr(), QSize(20, 20)));
    // The icon spans 17 to 37 and the text starts at 38. Both are centred on the strip while the
    // capsule's middle is at 8 + 12 = 20, so they line up with it when the strip is 40 high.
    Layout::anchor(m_iconImg).size(20, 20).left(17).centerY();

    m_textFiled->setText(QStringLiteral("搜索字体"));
    m_textFiled->setFont(systemFontOfSize(12));
    setTextColour(m_textFiled, theme.CustomTFText());
    // Measured after the text and font are set, since both decide the size. A refresh changes only
    // the colour, so the size still holds.
    const QSize fit = m_textFiled->sizeHint();
    Layout::anchor(m_textFiled).size(fit.width(), fit.height()).left(38).centerY();
    // The text stands for a click recogniser: a click on it searches too.
    m_textFiled->installEventFilter(this);
}

void KXHomeListTopView::refreshHomeListTopViewUI() {
    const KXThemeManager& theme = KXThemeManager::themeManager();
    m_layer.backgroundColor = theme.homelistTopBgColor();
    m_bgview->setLayerBackgroundColor(theme.homelistTopTFBgColor());
    m_iconImg->setPixmap(KXImages::pixmap(theme.searchImgStr(), QSize(20, 20)));
    setTextColour(m_textFiled, theme.CustomTFText());
    update();
}

// The arguments go unused, which lets the event filter pass a null view.
void KXHomeListTopView::KXBaseviewmouseDown(QMouseEvent*, KXBaseView*) {
    if (KXHomeListTopViewDelegate* d = delegate()) d->homeListTopViewSearchClick();
    if (searchBlock) searchBlock();
}

bool KXHomeListTopView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_textFiled && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // A release outside the text, after dragging off it, does not search.
        if (me->button() == Qt::LeftButton && m_textFiled->rect().contains(me->position().toPoint())) {
            KXBaseviewmouseDown(me, nullptr);
            return true;
        }
    }
    if (watched == m_textFiled && event->type() == QEvent::MouseButtonPress) {
        event->accept();  // keeps the release coming to the text
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void KXHomeListTopView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_layer.paint(p, rect());
}
