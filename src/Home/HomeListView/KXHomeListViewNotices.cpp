// The bars and placeholders under the catalogue list's header: membership
// bar, notice bar, new-data bar with its half-hour count-down, new-font
// banner, header strip, no-result and empty-collection views.

#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeListView/KXRefreshCountDown.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"
#include "Widgets/SubMark/KXSubMarkViews.h"

#include <QLabel>
#include <QMouseEvent>

using namespace KXHomeListRules;

namespace {

// Builds the views shown above or in place of the list's rows and decides when they come and go.
// The notice bar, new-data bar, strip and placeholders are made on first use, start hidden and
// stay in a member pointer. The membership bar is instead thrown away and rebuilt at a refresh,
// because its form depends on the user's state, and that refresh also moves the rows below
// whatever is showing. News of fresh data shows the new-data bar and starts the count-down; a
// press on the bar, or the end of the count-down, hides it and can reload the list through
// setData.
QLabel* textLabel(QWidget* parent, const QString& text, qreal points, const QColor& colour) {
    auto* label = new KXLabel(text, parent);
    label->setFont(systemFontOfSize(points));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    // Lets a press on the text reach the view beneath, so that a KXClickView gets it wherever on
    // the bar the pointer is.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* imageLabel(QWidget* parent, const QString& name, const QSize& size) {
    auto* label = new KXLabel(parent);
    label->setPixmap(KXImages::pixmap(name, size));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A view that reports a press anywhere on it.
class KXClickView : public KXBaseView {
  public:
    KXClickView(QWidget* parent, std::function<void()> click)
        : KXBaseView(parent), m_click(std::move(click)) {}

  protected:
    // Reacts to the press rather than the release, with whichever mouse button. Accepting the
    // event keeps Qt from passing it on to the parent list.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (m_click) m_click();
    }

  private:
    std::function<void()> m_click;
};

}  // namespace

// ---- membership bar --------------------------------------------------------------------

void KXHomeListView::refreshMemberlistNoticeTitleView() {
    // Drops the old bar before anything else, because memberTitleView() hands back an existing one
    // unchanged and would keep showing an outdated form or day count. The bar is hidden at once,
    // while deleteLater() leaves the object alive until control is back in the event loop, so a
    // refresh that starts from one of its own buttons does not destroy that button during its
    // click.
    if (m_memberTitleView) {
        m_memberTitleView->hide();
        m_memberTitleView->deleteLater();
        m_memberTitleView = nullptr;
    }
    // Without a membership bar the rows still need a place: under the no-result view if that is
    // showing, else under the notice bar, else at the plain offset of 82. The no-result view is
    // tested first, so it wins when both are showing.
    if (memberBarFor(user().isMembership(), user().isMemberRemindDay()) == MemberBar::None) {
        if (m_noDataView && !m_noDataView->isHidden())
            placeRowsUnder(m_noDataView);
        else if (isNoticeShown())
            placeRowsUnder(m_noticeTitleView);
        else
            placeRows(82);
        return;
    }
    KXBaseView* bar = memberTitleView();
    bar->show();
    // With the geometry given in memberTitleView() this comes to 90 + 32 + 5 = 127.
    placeRows(bar->y() + bar->height() + 5);
}

// Makes one of two forms: the renewal reminder on a remind day, otherwise the promotion. The state
// is read while building, so a change of it shows after refreshMemberlistNoticeTitleView() has
// cleared the pointer. It does not ask whether a bar is due at all; the caller settles that first
// with memberBarFor().
KXBaseView* KXHomeListView::memberTitleView() {
    if (m_memberTitleView) return m_memberTitleView;
    auto* bar = new KXBaseView(this);
    m_memberTitleView = bar;
    bar->setLayerBackgroundColor(QColor(255, 250, 245));
    bar->setGeometry(10, 90, width() - 20, 32);
    Layout::anchor(bar).top(90).left(10).right(10).height(32);
    // Puts the bar directly behind the table in the stacking order, so the table covers it
    // wherever the two overlap.
    bar->stackUnder(m_table);

    if (user().isMemberRemindDay()) {
        Layout::anchor(imageLabel(bar, QStringLiteral("littleHornImage"), QSize(12, 10)))
            .left(12)
            .top(12)
            .size(12, 10);
        QColor ink(141, 80, 0);
        ink.setAlphaF(0.9f);
        QLabel* text = textLabel(
            bar, QStringLiteral("您的会员服务还剩%1天即将到期").arg(user().membershipRemainingDay()), 12,
            ink);
        text->setAlignment(Qt::AlignCenter);
        m_membershipDeadlineRemindLabel = text;
        Layout::anchor(text).left(29).centerY().size(text->sizeHint().width(), text->sizeHint().height());

        KXBaseButton* renew =
            KXBaseButton::buttonWithTitle(QStringLiteral("立即续费"), this, [this] { renewBtnClick(); });
        // The bar becomes the button's parent, so the button moves, shows and is deleted together
        // with it.
        renew->setParent(bar);
        renew->setLayerBackgroundColor(QColor(255, 212, 130));
        renew->setLayerCornerRadius(12);
        renew->setNormalColor(QColor(94, 59, 8));
        renew->setNormalFont(systemFontOfSize(11));
        renew->setAlignment(Qt::AlignCenter);
        renew->setDelegate(this);
        m_renewBtn = renew;
        Layout::anchor(renew).top(5).right(11).size(66, 24);
        return bar;
    }

    // The promotion: the left part of a wide banner and its button image, clickable as a whole.
    bar->setLayerCornerRadius(4);
    // A missing "open_member" entry gives an empty map and so two empty addresses: the bar then
    // has no pictures but can still be clicked.
    const QVariantMap offer = user().userTrialActivityInfo().value(QStringLiteral("open_member")).toMap();
    auto* show = new KXLabel(bar);
    show->setScaledContents(true);
    show->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is far wider than the bar and Qt clips a child to its parent. In a list 400 wide
    // the bar is 380 wide, so the first 380 of the 1600 pixels are seen.
    Layout::anchor(show).left(0).centerY().size(1600, 32);
    auto* right = new KXLabel(bar);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->setAttribute(Qt::WA_TransparentForMouseEvents);
    Layout::anchor(right).right(0).centerY().size(110, 32);
    const QUrl banner(offer.value(QStringLiteral("nav_url")).toString());
    const QUrl button(offer.value(QStringLiteral("nav_button_url")).toString());
    if (banner.isValid() && !banner.isEmpty()) KXShownPicture::load(show, banner, QSize(1600, 32));
    // Drawn at its own size, at the right: no larger than its place.
    if (button.isValid() && !button.isEmpty())
        ImageLoader::sharedLoader().setImage(right, button, QPixmap(), {}, false, QSize(110, 32));
    // Added last, so it lies above both pictures and takes the click for the whole bar.
    auto* cover = KXBaseButton::buttonWithTitle(QString(), this, [this] { topNoticeviewClick(); });
    cover->setParent(bar);
    cover->setLayerBackgroundColor(Qt::transparent);
    Layout::pinEdges(cover);
    return bar;
}

void KXHomeListView::topNoticeviewClick() {
    KXMemberFontTaskMap::sharedKXMemberFontTaskMap().listTitleViewOpenMember();
}

void KXHomeListView::renewBtnClick() {
    KXHomeListPanels::openPurchasePage(KXHomeListPanels::PurchaseOpening::Renewal);
}

// ---- notice bar -------------------------------------------------------------------------

KXBaseView* KXHomeListView::noticeTitleView() {
    // Built once and hidden; whoever wants the bar on screen has to call show() on it.
    if (!m_noticeTitleView) {
        auto* bar = new KXBaseView(this);
        m_noticeTitleView = bar;
        bar->setLayerBackgroundColor(theme().memberlistRightBgColor());
        bar->hide();
        m_noticeImage = imageLabel(bar, QStringLiteral("enterpriseToptitleicon"), QSize(14, 11));
        Layout::anchor(m_noticeImage).left(12).top(15).size(14, 11);
        m_noticeTitleLabel = textLabel(bar, kContractInEffect, 11, QColor(181, 144, 100));
        m_noticeTitleLabel->setWordWrap(true);
        m_noticeTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        bar->raise();
    }
    // Placed again at each call, not just when built, because the height follows the tab and the
    // right margin follows the text. Code that changes the label's text has to call this method
    // again for the margin to fit.
    const int height = tabTypeNum() == 10 ? 40 : 55;
    const int right = m_noticeTitleLabel->text() == kContractPending ? 18 : 20;
    Layout::anchor(m_noticeTitleView).left(0).right(0).top(87).height(height);
    // The text box runs from 14 to 54, which fits the bar of 55. In the bar of 40 its first 26
    // pixels are visible, and the top alignment keeps the first line within them.
    Layout::anchor(m_noticeTitleLabel).left(28).right(right).top(14).height(40);
    return m_noticeTitleView;
}

// ---- new-data bar -------------------------------------------------------------------------

QWidget* KXHomeListView::refreshDataView() {
    if (!m_refreshDataView) {
        auto* bar = new KXClickView(this, [this] { refreshDataViewClick(); });
        m_refreshDataView = bar;
        Layout::anchor(bar).left(0).right(0).top(85).height(34);
        QLabel* text =
            textLabel(bar, QStringLiteral("点此更新字体列表或半小时后自动刷新"), 12, QColor(210, 173, 116));
        Layout::anchor(text).centerX(-8).top(8).size(text->sizeHint().width(), text->sizeHint().height());
        bar->hide();
        bar->raise();
    }
    // Set outside the building branch, so a bar made under an earlier theme takes the present
    // colour when it is next asked for.
    m_refreshDataView->setLayerBackgroundColor(theme().refreshDataViewColor());
    return m_refreshDataView;
}

bool KXHomeListView::isCountingDown() const {
    return m_countDown && m_countDown->isRunning();
}

// Showing the bar is handed to the main thread, and the selected tag is looked at when that step
// runs, not when the news arrives. The count-down starts whatever tag is selected.
void KXHomeListView::haveNewRecommentData() {
    KXCloudFonts::refreshInBackground();
    Dispatch::onMain(this, [this] {
        if (m_selectedTagTitle == kAllTitle) {
            QWidget* bar = refreshDataView();
            bar->show();
            // Over the list, under a page the user has laid over it.
            placeUnderCovers(bar);
        }
    });
    // A second piece of news replaces the running count-down, so the half hour is counted from the
    // latest one.
    cancelRefreshCountDown();
    m_countDown = std::make_unique<KXRefreshCountDown>(this, [this] {
        cancelRefreshCountDown();
        // A hidden bar means there is nothing left to do: it was not shown for this tag, or it has
        // been hidden since.
        if (!isRefreshDataViewShown()) return;
        KXLogDebug(QStringLiteral("new recommendations: half an hour passed, the catalogue reloads"));
        hideRefreshDataBar();
        // With another tag selected the bar just goes away, and the rows of that tag are left as
        // they are.
        if (m_selectedTagTitle == kAllTitle) setData();
    });
    m_countDown->start();
}

// Can be called with no count-down present. Afterwards the pointer is null, so isCountingDown()
// answers false.
void KXHomeListView::cancelRefreshCountDown() {
    if (m_countDown) m_countDown->cancel();
    m_countDown.reset();
}

void KXHomeListView::hideRefreshDataBar() {
    if (m_refreshDataView) m_refreshDataView->hide();
}

// The count-down is stopped as well, or it would still be running after the user has already
// reloaded. Unlike the timed reload, this one clears KXCloudFonts before it calls setData().
void KXHomeListView::refreshDataViewClick() {
    hideRefreshDataBar();
    cancelRefreshCountDown();
    KXCloudFonts::clear();
    setData();
}

// ---- the main window's refreshes --------------------------------------------------------------

void KXHomeListView::refreshHomeListData() {
    const QString title = m_selectedTagBtn ? m_selectedTagBtn->title() : QString();
    if (title == kAllTitle) {
        global().setTagfFilterStr(QString());
        global().setEnLanguage(false);
        global().setFilterD(QVariantMap());
        filterViewTagsClick(QVariantMap());
        return;
    }
    if (title != kMemberTitle && title != kNewFontsTagTitle && title != kFreeTitle) return;
    // The button carries its tag's id as its object name: the name "12" gives a filter whose
    // kFontTagsGroup entry is the list ["12"].
    const QString id = m_selectedTagBtn->objectName();
    global().setTagfFilterStr(id);
    const QVariantMap tags{{kFontTagsGroup, QVariantList{id}}};
    global().setFilterD(tags);
    filterViewTagsClick(tags);
}

void KXHomeListView::refreshLatestWordView() {
    if (m_selectedTagTitle.contains(kNewFontsWord))
        scrollViewEndScroll();
    else if (m_NewWordActivtyView)
        m_NewWordActivtyView->hide();
}

// Leaving the member tag merely hides the bar; the rows are not moved here. Coming back to it
// builds a new bar through the refresh.
void KXHomeListView::refreshMemberUIData() {
    if (m_selectedTagTitle == kMemberTitle)
        refreshMemberlistNoticeTitleView();
    else if (m_memberTitleView)
        m_memberTitleView->hide();
}

// ---- new-font banner ------------------------------------------------------------------------

void KXHomeListView::updateNewWordBanner(quint32 userType) {
    user().updateNewWordInfo(
        Dispatch::bound(this, [this, userType](const QVariantMap&) { applyNewWordBanner(userType); }));
}

void KXHomeListView::applyNewWordBanner(quint32 userType) {
    // Three conditions together: tab 1, a mark type other than 0, and the rule for this pair of
    // user type and mark type. If one fails, a banner that exists is hidden but kept.
    const bool allowed = tabTypeNum() == 1 && user().subMarkViewType() != 0 &&
                         newWordBannerAllowed(userType, user().subMarkViewType());
    if (!allowed) {
        if (m_NewWordActivtyView) m_NewWordActivtyView->hide();
        return;
    }
    KXSubMarkViews* marks = KXSubMarkViews::sharedKXSubMarkViews();
    // Takes over the banner that KXSubMarkViews delivers. A null one is stored too, but not shown.
    auto keep = [this](KXBaseView* banner) {
        m_NewWordActivtyView = banner;
        if (banner && m_selectedTagTitle.contains(kNewFontsWord)) banner->show();
    };
    if (!m_NewWordActivtyView) marks->getNewWordActivtyView(keep);
    // A banner without a parent widget is not inside any view, so it is asked for again.
    if (m_NewWordActivtyView && !m_NewWordActivtyView->parentWidget()) marks->getNewWordActivtyView(keep);
    if (m_NewWordActivtyView) m_NewWordActivtyView->show();
    marks->refreshBgImage();
}

// ---- strip and placeholders -----------------------------------------------------------------

KXBaseView* KXHomeListView::subTitleView() {
    if (!m_subTitleView) {
        auto* strip = new KXBaseView(this);
        m_subTitleView = strip;
        strip->setLayerBackgroundColor(palette().color(QPalette::Window));
        Layout::anchor(strip).left(0).right(0).top(0).height(45);
        Layout::anchor(imageLabel(strip, QStringLiteral("search-active"), QSize(37, 26)))
            .left(-2)
            .top(8)
            .size(37, 26);
        auto* line = new KXBaseView(strip);
        line->setLayerBackgroundColor(theme().CustomTFLineNormal());
        // The icon starts at 8 and is 26 high, so the line lies directly beneath it at 34, inside
        // the strip's 45.
        Layout::anchor(line).left(10).right(10).top(8 + 26).height(1);
        strip->hide();
    }
    m_subTitleView->raise();
    return m_subTitleView;
}

// The view covers 110 to 260 in the list: cloud at the top, message below it, and the heading for
// the suggested fonts on the last 20 pixels, directly above where the rows can follow.
QWidget* KXHomeListView::noDataView() {
    if (!m_noDataView) {
        auto* view = new QWidget(this);
        m_noDataView = view;
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->setGeometry(0, 110, width(), 150);
        Layout::anchor(view).left(0).right(0).top(110).height(150);
        Layout::anchor(imageLabel(view, QStringLiteral("nodataCloud"), QSize(60, 60)))
            .centerX()
            .top(20)
            .size(60, 60);
        QLabel* text =
            textLabel(view, QStringLiteral("云字库没找到您要的字体\n我们给您找到了您可能喜欢的字体"), 12,
                      QColor(153, 153, 153));
        text->setAlignment(Qt::AlignCenter);
        Layout::anchor(text).centerX().top(90).size(text->sizeHint().width(), text->sizeHint().height());
        QLabel* heading = textLabel(view, QStringLiteral("精选推荐字体"), 12, QColor(151, 125, 98));
        Layout::anchor(heading).left(5).right(5).bottom(0).height(20);
        // Behind its siblings, unlike groupNoDataView(), which is raised in front of them.
        view->lower();
        view->hide();
    }
    return m_noDataView;
}

// One view serves two tabs, so the message is chosen again at each call: tab 3 speaks of fonts
// used, any other of favourites. It lies in front of the list but lets mouse events through.
QWidget* KXHomeListView::groupNoDataView() {
    if (!m_groupNoDataView) {
        auto* view = new QWidget(this);
        m_groupNoDataView = view;
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        Layout::anchor(view).left(0).right(0).top(205).height(120);
        Layout::anchor(imageLabel(view, QStringLiteral("localFont"), QSize(60, 60)))
            .centerX()
            .top(0)
            .size(60, 60);
        m_groupNoDataLabel = textLabel(view, QString(), 12, QColor(153, 153, 153));
        m_groupNoDataLabel->setAlignment(Qt::AlignCenter);
        Layout::anchor(m_groupNoDataLabel).left(0).right(0).top(70).height(36);
        view->hide();
    }
    m_groupNoDataLabel->setText(tabTypeNum() == 3 ? QStringLiteral("还没有使用字体，赶快体验吧")
                                                  : QStringLiteral("还未收藏字体，赶紧去收藏吧"));
    m_groupNoDataView->raise();
    return m_groupNoDataView;
}

// Reads the row count at the moment of the call, so it has to run after the rows have been set.
// Hiding goes through the member pointer, which avoids building the placeholder just to hide it.
void KXHomeListView::updateEmptyStates() {
    const int kind = tabTypeNum();
    if ((kind == 3 || kind == 4) && m_list.count() == 0)
        groupNoDataView()->show();
    else if (m_groupNoDataView)
        m_groupNoDataView->hide();
}
