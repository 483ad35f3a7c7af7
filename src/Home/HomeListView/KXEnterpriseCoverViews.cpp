/*
 * Builds the widgets laid over the list in enterprise mode and turns their clicks into delegate
 * calls; none of them holds font data. On a refresh the bar asks KXEnterpriseLists whether each
 * stored list is empty and lets KXHomeListRules decide what stays visible. Positions are fixed
 * distances given to Layout anchors, so a button or label is measured first and anchored
 * afterwards. A delegate is looked up at the moment of the click, and without one the click does
 * nothing.
 */
#include "Home/HomeListView/KXEnterpriseCoverViews.h"

#include "Home/HomeListView/KXEnterpriseLists.h"
#include "Home/HomeListView/KXHomeListRules.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

namespace {

// The palette is copied, changed in one role and set back, so the label keeps its other colours.
void colourLabel(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace

// ---- top bar ------------------------------------------------------------------

KXEnterpriseTopCoverView::KXEnterpriseTopCoverView(QWidget* parent) : KXBaseView(parent) {
    setLayerBackgroundColor(theme().RightBGC());
    m_targetLine = new KXBaseView(this);
    m_targetLine->setLayerBackgroundColor(QColor(255, 224, 43));

    auto makeListButton = [this](const QString& title) {
        KXBaseButton* b = KXBaseButton::buttonWithTitle(title, this, nullptr);
        b->setParent(this);
        // The handler needs the button itself, and b exists only once buttonWithTitle has
        // returned, so the click is connected here and no action is passed above.
        connect(b, &QAbstractButton::clicked, this, [this, b] { topButtonClick(b); });
        b->setNormalFont(systemFontOfSize(16));
        b->setNormalColor(theme().myFontsTagTitleColor());
        b->setFocusPolicy(Qt::NoFocus);
        // Sized after font and title are set, because the anchors below take width() and height()
        // as they are now.
        b->resize(b->sizeHint());
        return b;
    };
    m_companyBtn = makeListButton(QStringLiteral("企业商用字体"));
    m_waitEffectiveFontBtn = makeListButton(QStringLiteral("待生效字体"));
    Layout::anchor(m_companyBtn).left(11).top(18).size(m_companyBtn->width(), m_companyBtn->height());
    // Starts 10 px after the first button: with that one 100 wide, left is 11 + 100 + 10 = 121.
    Layout::anchor(m_waitEffectiveFontBtn)
        .left(11 + m_companyBtn->width() + 10)
        .top(18)
        .size(m_waitEffectiveFontBtn->width(), m_waitEffectiveFontBtn->height());

    m_filterBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(theme().fontAdvanceBtnImgStr()), this,
                                                [this] { filterBtnClick(); });
    m_filterBtn->setParent(this);
    m_filterBtn->setToolTip(QStringLiteral("筛选"));
    m_filterBtn->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
    Layout::anchor(m_filterBtn).right(10).top(15).size(20, 20);

    // A band behind the lower part of the chosen list's title.
    m_targetLine->lower();
    placeLineUnder(m_companyBtn);
}

// The band takes left edge and width from the button, but its top from the constant 18 that both
// buttons are anchored at. It is 6 high and ends 2 px above the button's lower edge: for a height
// of 24 it runs from 34 to 40, while the button ends at 42.
void KXEnterpriseTopCoverView::placeLineUnder(KXBaseButton* b) {
    const QRect r = b->geometry();
    Layout::anchor(m_targetLine).left(r.left()).top(18 + r.height() - 2 - 6).size(r.width(), 6);
}

// The flag is stored in both cases; false does nothing more.
void KXEnterpriseTopCoverView::setIsRefreshUI(bool refresh) {
    m_isRefreshUI = refresh;
    if (!refresh) return;
    m_companyBtn->setNormalColor(theme().myFontsTagTitleColor());
    setLayerBackgroundColor(theme().RightBGC());
    const QVariantMap info = KXUserCenterConfig::sharedKXUserCenterConfig().evipInfo();
    // Only emptiness is asked for, in whichever form the lists are stored, so no rows are built
    // for this.
    const KXHomeListRules::EnterpriseBar bar = KXHomeListRules::enterpriseBarFor(
        !KXEnterpriseLists::isEmpty(info, KXEnterpriseLists::kFonts),
        !KXEnterpriseLists::isEmpty(info, KXEnterpriseLists::kPendingFonts));
    // A refresh only hides: a list that comes back later keeps its button hidden.
    if (!bar.waitVisible) m_waitEffectiveFontBtn->hide();
    if (!bar.companyVisible) m_companyBtn->hide();
    if (!bar.markerVisible) m_targetLine->hide();
    // Without the company button before it, the pending button moves from its computed place to
    // the left margin of 11 and keeps its size.
    if (bar.waitAtLeft)
        Layout::anchor(m_waitEffectiveFontBtn)
            .left(11)
            .top(18)
            .size(m_waitEffectiveFontBtn->width(), m_waitEffectiveFontBtn->height());
    m_filterBtn->setImage(KXImages::pixmap(theme().fontAdvanceBtnImgStr()));
    m_waitEffectiveFontBtn->setNormalColor(theme().myFontsTagTitleColor());
    update();
}

// With the pending button hidden there is no second list to switch to, so the click is dropped
// before marker or delegate hear of it. Otherwise the marker moves first and the delegate then
// gets true for the pending list, false for the company list.
void KXEnterpriseTopCoverView::topButtonClick(KXBaseButton* b) {
    if (m_waitEffectiveFontBtn->isHidden()) return;
    placeLineUnder(b);
    if (auto* d = coverDelegate()) d->KXEnterpriseTopCoverViewWaitBtnClick(b == m_waitEffectiveFontBtn);
}

void KXEnterpriseTopCoverView::filterBtnClick() {
    if (auto* d = coverDelegate()) d->KXEnterpriseTopCoverViewFilterBtnClick();
}

void KXEnterpriseTopCoverView::searchingClick() {
    if (auto* d = coverDelegate()) d->KXEnterpriseTopCoverViewSearchBtnClick();
}

// ---- empty state ----------------------------------------------------------------

KXEnterpriseNodataView::KXEnterpriseNodataView(QWidget* parent)
    : KXBaseView(parent), m_image(new KXLabel(this)), m_showLable(new KXLabel(this)) {
    setLayerBackgroundColor(theme().RightBGC());
    const QPixmap picture = KXImages::pixmap(theme().enterpriseNodataViewImgStr());
    m_image->setPixmap(picture);
    // The logical size, not the pixel size: a picture 400 pixels wide with a device ratio of 2 is
    // laid out 200 wide.
    const QSize size = picture.deviceIndependentSize().toSize();
    Layout::anchor(m_image).centerX().top(268).size(size.width(), size.height());
    m_showLable->setFont(systemFontOfSize(14));
    m_showLable->setAlignment(Qt::AlignCenter);
    colourLabel(m_showLable, theme().enterpriseNodataLabelColor());
    // Set before the label is anchored, so that the sizeHint below measures the real text.
    setMessage(kNoFontsText);
    Layout::anchor(m_showLable)
        .centerX()
        .top(268 + size.height() + 15)
        .height(m_showLable->sizeHint().height());
}

// Only colours and picture change: the message stays, so a text set through setMessage outlives a
// theme switch, and the anchors are left as they were.
void KXEnterpriseNodataView::refreshTheme() {
    setLayerBackgroundColor(theme().RightBGC());
    m_image->setPixmap(KXImages::pixmap(theme().enterpriseNodataViewImgStr()));
    colourLabel(m_showLable, theme().enterpriseNodataLabelColor());
    update();
}

// The width is fixed anew for each text because the label is centred by it; the hint gets 4 px to
// spare, so 200 becomes 204. The top follows the picture's present geometry: a picture at 268 and
// 120 high puts the text at 403.
void KXEnterpriseNodataView::setMessage(const QString& text) {
    m_showLable->setText(text);
    m_showLable->resize(m_showLable->sizeHint().width() + 4, m_showLable->sizeHint().height());
    Layout::anchor(m_showLable)
        .centerX()
        .top(m_image->y() + m_image->height() + 15)
        .width(m_showLable->width());
}

// ---- download-all badge ----------------------------------------------------------

KXEnterpriseBottomCoverView::KXEnterpriseBottomCoverView(QWidget* parent)
    : QWidget(parent), m_imageView(new KXLabel(this)) {
    // Only the badge is the cover's: the rows under the rest stay reachable.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    KXImages::showOn(m_imageView, QStringLiteral("enterpiseDownloadBg.gif"));
    m_button = KXBaseButton::buttonWithTitle(QString(), this, [this] { downloadBtnClick(); });
    m_button->setParent(this);
    // The button lies on the picture with the same 200 × 45 rectangle, so it must be transparent
    // for the picture to show while the button takes the clicks.
    m_button->setLayerBackgroundColor(Qt::transparent);
    m_button->setCursor(Qt::PointingHandCursor);
    Layout::anchor(m_imageView).right(0).bottom(0).size(200, 45);
    Layout::anchor(m_button).right(0).bottom(0).size(200, 45);
}

// The mask is in the widget's own coordinates, so it has to be computed again at every size: at
// 900 × 600 it starts at (700, 555). It limits painting as well as clicks, so anything added
// outside the badge would not be seen. The numbers must match the anchors in the constructor.
void KXEnterpriseBottomCoverView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Clicks beside the badge fall through to the rows.
    setMask(QRegion(width() - 200, height() - 45, 200, 45));
}

void KXEnterpriseBottomCoverView::downloadBtnClick() {
    if (auto* d = delegate()) d->KXEnterpriseBottomCoverViewDownloadFont();
}
