/*
 * Builds the font list page, connects its row controller to the table, and decides which rows are
 * shown and when they are refreshed. The catalogue queries here take a numbered snapshot from
 * beginRequest, and an answer becomes the rows only while isCurrent still accepts that snapshot;
 * setDataArray then moves the number on, so a late answer cannot overwrite newer rows.
 * Notifications lead to a theme repaint, a one-row update, a full reload or a new read of the
 * catalogue. The kind and the rows live in m_list, while the filter, the scroll flag and the row
 * height are process-wide, so changing them here reaches beyond this one view.
 */
#include "Home/HomeListView/KXHomeListView.h"

#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeData/KXSortingData.h"
#include "Home/HomeListView/KXCloudFonts.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/ViewDelay.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Scrolling/LiveScroll.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/DataUpdate/KXCatalogueDataUpdate.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/HomeList/THSearchField.h"
#include "Widgets/Images/KXImages.h"

#include <QEvent>
#include <atomic>

namespace {

// The function-local static is initialised on first use and shared by the lists of the process;
// rows are 110 high until setHomeListRowHeight stores another value.
std::atomic<double>& rowHeightValue() {
    static std::atomic<double> value{110.0};
    return value;
}

// Without autoFillBackground a plain child widget would not paint its palette's background and the
// colour would stay invisible.
void paintBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Base, colour);  // a scroll area's viewport fills with Base
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

double KXHomeListView::homeListRowHeight() {
    return rowHeightValue().load();
}

void KXHomeListView::setHomeListRowHeight(double height) {
    rowHeightValue().store(height);
}

// Two ranges that do not meet: 0 gives 75, 0.25 gives 80 and values just under 0.5 approach 85,
// then 0.5 jumps to 90 and 1 gives 180. The floor of 75 only takes effect for a negative x.
double KXHomeListView::rowHeightForSliderValue(double x) {
    return x >= 0.5 ? 180 * x : std::max(75.0, 20 * x + 75);
}

// setUpUI must run first because it creates m_table, which attachTable needs. The sources and the
// delegate are passed as lambdas that read the current value when called, so a delegate or row
// height set after construction is still picked up.
KXHomeListView::KXHomeListView(QWidget* parent) : QWidget(parent), m_list(this) {
    setUpUI();
    m_list.attachTable(m_table, QString::fromLatin1(kCellIdentifier));
    m_list.setRowHeightSource([] { return homeListRowHeight(); });
    m_list.setTrailingRowsSource([this] { return trailingRows(); });
    KXFontListController::Owner owner = KXFamilyFontListView::ownerActions([this] { return delegate(); });
    owner.familyExpand = [this](KXBaseButton* button) { familyExpandBtnClick(button); };
    // After an add the list's own refresh of the row: a collection or an
    // enterprise filter may no longer hold the font.
    owner.collect = KXFamilyFontListView::collectAction(this, [this](int row) { refreshowCell(row); });
    m_list.setOwner(std::move(owner));

    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    auto theme = Dispatch::bound(this, [this] { applyTheme(); });
    center.addObserver(QStringLiteral("themeBtnClick"), this, [theme](const KXNotification&) { theme(); });
    auto refreshRow =
        Dispatch::bound(this, [this](const QVariantMap& info) { refresHomefontViewCell(info); });
    center.addObserver(QStringLiteral("refresHomefontViewCell"), this,
                       [refreshRow](const KXNotification& n) { refreshRow(n.userInfo); });
    auto reloadAll = Dispatch::bound(this, [this] { refresHomefontView(); });
    center.addObserver(QStringLiteral("removeFromSuperviewWithoutNeedingDisplay"), this,
                       [reloadAll](const KXNotification&) { reloadAll(); });
    // The rows shown came from a file that is no longer there.
    auto readAgain = Dispatch::bound(this, [this] { catalogueChanged(); });
    center.addObserver(KXCatalogueDataUpdate::kCatalogueChanged, this,
                       [readAgain](const KXNotification&) { readAgain(); });
    // Every live scroll of the program, whichever scroll view it moves.
    auto scrollStart = Dispatch::bound(this, [this] { scrollViewbeginScroll(); });
    center.addObserver(ScrollViewWillStartLiveScrollNotification, this,
                       [scrollStart](const KXNotification&) { scrollStart(); });
    auto scrollEnd = Dispatch::bound(this, [this] { scrollViewEndScroll(); });
    center.addObserver(ScrollViewDidEndLiveScrollNotification, this,
                       [scrollEnd](const KXNotification&) { scrollEnd(); });
    auto otherTheme = Dispatch::bound(this, [this] { applyTheme(); });
    center.addObserver(QStringLiteral("KXHomeSearchViewThemeBtnClick"), this,
                       [otherTheme](const KXNotification&) { otherTheme(); });
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("主页面列表"));
}

// The observers were registered with this object as their key, so one call removes them together;
// their handlers capture this and must not outlive it.
KXHomeListView::~KXHomeListView() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

// The event is only observed and still goes on to QWidget. Show and ParentChange may both arrive
// for the same window; enteredWindow sorts out the repeats.
bool KXHomeListView::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) enteredWindow();
    return QWidget::event(event);
}

// Does nothing while the list is hidden, is itself the top-level window, or is shown again in the
// window already remembered, so the timer is started once per window entered.
void KXHomeListView::enteredWindow() {
    QWidget* shownIn = window();
    if (!isVisible() || shownIn == this || shownIn == m_window) return;
    m_window = shownIn;
    Dispatch::afterViewDelay(this, 2000, [this] {
        // Within the 2 seconds the window may have been destroyed, which empties the QPointer, or
        // the list may have moved to another one; in both cases the focus there is left alone.
        if (!m_window || window() != m_window) return;
        if (QWidget* field = m_window->focusWidget()) field->clearFocus();
    });
}

void KXHomeListView::setUpUI() {
    // Every new list starts in the same look ("the" "0"; the flag names the day set).
    KXThemeManager::themeManager().setIsNight(true);
    UserDefaults::standard().setValue(QStringLiteral("the"), QStringLiteral("0"));

    m_advancedBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("筛选"), this, [this] { advancedBtnClick(); });
    m_advancedBtn->setParent(this);
    m_advancedBtn->setDelegate(this);
    m_advancedBtn->setToolTip(QStringLiteral("筛选"));
    m_topView = new KXHomeListTopView(this);
    m_topView->searchBlock = [this] { searchingClick(); };
    m_bottomTopLine = new QWidget(this);
    paintBackground(m_bottomTopLine, QColor(255, 255, 255, 51));
    m_bottomView = new KXHomeListBottomView(this);
    m_bottomView->setDelegate(this);

    m_table = new TableView(this);
    m_table->setDelegate(this);
    m_table->setSelectionHighlight(false);

    // The bands depend on each other: the top view takes 0 to 40, the line sits at 80 and the
    // table starts at 85, so changing one height means checking the others. applyTheme comes last
    // because it uses the top view, bottom view and table without null checks.
    Layout::anchor(m_bottomView).left(0).right(0).bottom(0).height(44);
    Layout::anchor(m_advancedBtn).top(51).right(6).size(50, 20);
    Layout::anchor(m_topView).top(0).left(0).right(0).height(40);
    Layout::anchor(m_bottomTopLine).top(80).left(10).right(10).height(1);
    Layout::anchor(m_table).top(85).left(5).right(5).bottom(40);
    applyTheme();
}

// Reads the colour from the theme manager at the time of the call, so a theme change must be
// stored there before this runs. The viewport is a widget of its own inside the table and is
// painted separately; the family list is only told if it has already been made.
void KXHomeListView::applyTheme() {
    const QColor bg = KXThemeManager::themeManager().RightBGC();
    paintBackground(this, bg);
    paintBackground(m_table, bg);
    paintBackground(m_table->viewport(), bg);
    m_topView->refreshHomeListTopViewUI();
    m_bottomView->refreshHomeListBottomViewUI();
    m_table->reloadData();
    if (m_familyListView) m_familyListView->themeClick();
    aroundTheme();
}

// The number of extra rows below the fonts. The title is matched by substring, so "新字推荐" counts as
// well as "新字" in kind 1; kind 10 gets its row whatever the tag.
int KXHomeListView::trailingRows() const {
    const int kind = tabTypeNum();
    if (kind == 10) return 1;
    return kind == 1 && m_selectedTagTitle.contains(QString::fromUtf8(kNewFontsTitle)) ? 1 : 0;
}

// Switches the list to another kind and drops what belonged to the old one: open pages, preview
// text, filter and notices. The old kind is read before m_list takes the new one, because
// aroundKindChanged needs both. The filter is cleared before selectFirstTag, so the new rows do
// not start from the previous kind's choices.
void KXHomeListView::setTabTypeNum(int kind) {
    KXNotificationCenter::defaultCenter().post(QStringLiteral("removeRecomDetail"));
    closeFontFinder();
    if (isFamilyListShown()) backButtonClick();
    const int oldKind = m_list.tabTypeNum();
    m_list.setTabTypeNum(kind);
    aroundKindChanged(oldKind, kind);
    m_customStr = QString(QStringLiteral(""));
    // The bar's field goes with the text: it never shows a text the rows do not draw.
    m_bottomView->customStrTF()->clear();
    m_bottomView->setCustomStr(QString());
    if (m_filterPointView) m_filterPointView->hide();
    if (m_noticeTitleView) m_noticeTitleView->hide();
    KXGlobalDataBase::sharedKXGlobalDataBase().setFilterD(QVariantMap());
    if (kind == 1) {
        m_customStr = QString();
        selectFirstTag();
    }
    // Judged from the rows m_list holds at this moment; setDataArray decides again when the rows
    // of the collection arrive.
    m_collectionEmpty = kind == 4 && m_list.count() == 0;
    updateEmptyStates();
    m_table->reloadData();
    m_table->scrollRowToVisible(0);
    applyTheme();
}

// Replaces the rows, whether they come from a caller or from a query's answer. Because the serial
// moves on here too, an answer applies once: a request numbered 7 sets its rows, the serial
// becomes 8, and a second delivery for 7 is refused.
void KXHomeListView::setDataArray(KXFontEntryList rows) {
    // A query still running for an earlier request must not replace these rows.
    ++m_generation.serial;
    m_list.setRows(std::move(rows));
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    m_table->reloadData();
    const int kind = tabTypeNum();
    m_collectionEmpty = (kind == 4 || kind == 3) && m_list.count() == 0;
    if (kind == 10) enterpriseRowsChanged();
    updateEmptyStates();
}

// Takes the snapshot an answer is later checked against. With the serial at 4, the new request
// gets 5 and an answer still on its way for 4 is refused. Kind, tag and text are copied here, so
// callers must set them before calling. The text is trimmed so that added outer spaces do not make
// an answer stale.
KXHomeListView::Generation KXHomeListView::beginRequest(const QVariantMap& filter) {
    Generation g;
    g.serial = ++m_generation.serial;
    g.kind = tabTypeNum();
    g.tag = m_selectedTagTitle;
    g.filter = filter;
    g.text = m_customStr.trimmed();
    m_generation = g;
    return g;
}

// The filter is not compared: filterWithTags takes a new serial for each choice, so an answer for
// an older filter already fails on the number.
bool KXHomeListView::isCurrent(const Generation& g) const {
    // Rows set since, another kind or tag, or another preview text: the answer is stale.
    // The tag is the one the request in force stands for (a rebuilt tag row may carry it over).
    return g.serial == m_generation.serial && g.kind == tabTypeNum() &&
           m_generation.tag == m_selectedTagTitle && g.text == m_customStr.trimmed();
}

// A refused answer is handed over for release instead of being destroyed here, where freeing a
// long list would hold up the main thread. The scroll position goes back to the top only when rows
// were really replaced.
void KXHomeListView::showEntries(const Generation& g, KXFontEntryList rows) {
    if (!isCurrent(g)) {
        releaseFontEntryListInBackground(std::move(rows));
        return;
    }
    setDataArray(std::move(rows));
    m_table->scrollRowToVisible(0);
}

void KXHomeListView::selectFirstTag() {
    const QList<KXBaseButton*> buttons = otherTagBtnA();
    // With no tag row yet there is nothing to select, so the whole catalogue is loaded instead.
    if (buttons.isEmpty()) return setData();
    // The row starts over at its first tag, as if the user chose it: its rows come with it.
    if (m_selectedTagBtn) {
        m_selectedTagBtn->setSelected(false);
        // A hidden selected button is left from a row no longer displayed and is disposed of here.
        // isHidden stays false when only a parent is hidden, so a button of the current row
        // survives while the list is off screen.
        if (m_selectedTagBtn->isHidden()) m_selectedTagBtn->deleteLater();
    }
    // deleteLater destroys the button only when control returns to the event loop, so the QPointer
    // would still point to it. Clearing it by hand lets the click below start with no tag
    // selected, even if the first button was the selected one.
    m_selectedTagBtn = nullptr;
    outsideTagBtnClick(buttons.first());
}

// Sets the kind on m_list directly rather than through setTabTypeNum, which itself reaches this
// method through selectFirstTag and would recurse. The default order is stored first, then loading
// goes through the sort choice with index 0.
void KXHomeListView::setData() {
    m_list.setTabTypeNum(1);
    UserDefaults::standard().setValue(QStringLiteral("sortingSelected"), QStringLiteral("默认排序"));
    customPopoverControllerzDidChooseIndex(0);
}

void KXHomeListView::setDataNewWithoutDelay() {
    m_list.setTabTypeNum(1);
    UserDefaults::standard().setValue(QStringLiteral("sortingSelected"), QStringLiteral("默认排序"));
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    const Generation g = beginRequest(QVariantMap());
    // Read off the main thread; the answer (kept when it has rows) becomes the rows.
    KXCloudFonts::refreshInBackground(this, [this, g](KXCloudFonts::Shared rows) {
        // The rows come as a shared pointer, so a stale answer is simply let go here. A null
        // pointer gives an empty list, which still replaces the old rows.
        if (!isCurrent(g)) return;
        setDataArray(rows ? withOwnRecords(*rows) : KXFontEntryList());
        m_table->scrollRowToVisible(0);
    });
}

// The choice is recorded globally before the query starts, so catalogueChanged can repeat it later
// even if this answer never applies.
void KXHomeListView::filterWithTags(const QVariantMap& tags) {
    KXGlobalDataBase::sharedKXGlobalDataBase().setFilterD(tags);
    const Generation g = beginRequest(tags);
    QVariantMap choice = tags;
    KXFilterData().dataByTagsDictionary(
        choice, Dispatch::bound(this, [this, g](KXFontEntryList& rows) { showEntries(g, std::move(rows)); }));
}

// The kept rows are cleared first, otherwise the new read could be served from the old file's
// copy. That happens in any kind, but the query is repeated only for kind 1 without a preview
// text; otherwise the rows on screen stay as they are.
void KXHomeListView::catalogueChanged() {
    KXCloudFonts::clear();
    // The choice in force, read again (the catalogue with its tag or filter).
    if (tabTypeNum() == 1 && m_customStr.trimmed().isEmpty())
        filterViewTagsClick(KXGlobalDataBase::sharedKXGlobalDataBase().filterD());
}

// Redraws the present rows only: no query is sent and the serial stays, so an answer under way can
// still apply.
void KXHomeListView::refresHomefontView() {
    m_table->reloadData();
}

// rowNum is optional; without it no single row is refreshed. The tag request for kind 10 is sent
// either way, and its answer and errors are not used here.
void KXHomeListView::refresHomefontViewCell(const QVariantMap& userInfo) {
    if (userInfo.contains(QStringLiteral("rowNum")))
        refreshowCell(userInfo.value(QStringLiteral("rowNum")).toInt());
    if (tabTypeNum() == 10 && !user().vipFilterTags().isEmpty()) {
        if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
        m_business->getMyTopicWithTagversion(QString(), Dispatch::bound(this, [](const QVariantMap&) {}),
                                             [](const KXHTTPError&) {});
    }
}

// Takes one of four paths: kind 4 checks whether the font is still in the collection, kind 10 with
// tags asks the service first, kind 10 without tags redraws the table, and other kinds reload the
// one row.
void KXHomeListView::refreshowCell(int n) {
    const int kind = tabTypeNum();
    if (kind == 4) {
        const KXFontBaseModelPtr m = m_list.recordAt(n);
        if (!m) return;
        for (const QVariant& group : user().groupsInfo()) {
            const QVariantMap folder = group.toMap();
            // Finds the open collection by id and looks for the font in it. If the collection
            // holds 12 and 15, a row with font 15 stays untouched, while a row with font 20 falls
            // out of the loops and is removed. A collection that is no longer listed also leads to
            // removal.
            if (folder.value(QStringLiteral("id")).toString() != m_groupID) continue;
            for (const QVariant& entry : folder.value(QStringLiteral("fonts")).toList())
                if (KXFontListController::fontIdOfGroupEntry(entry) == m->fontid) return;
        }
        // The font left the collection; its last font leaves the empty state.
        m_list.removeRow(n);
        m_collectionEmpty = m_list.count() == 0;
        updateEmptyStates();
        m_table->reloadData();
        return;
    }
    if (kind == 10 && !user().vipFilterTags().isEmpty()) {
        if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
        m_business->getMyTopicWithTagversion(
            QString(),
            Dispatch::bound(this,
                            [this, n](const QVariantMap& answer) {
                                // The row is looked up when the answer arrives, not when the
                                // request was sent, so a row that has gone by then ends the
                                // refresh. A missing errcode reads as 0 and counts as success.
                                const KXFontBaseModelPtr m = m_list.recordAt(n);
                                if (!m || answer.value(QStringLiteral("errcode")).toInt() != 0) return;
                                // The own tags chosen in the filter, if any.
                                const QVariantList chosen = KXGlobalDataBase::sharedKXGlobalDataBase()
                                                                .filterD()
                                                                .value(KXFilterData::kPersonalTagsGroup)
                                                                .toList();
                                // active means that at least one chosen tag is among the user's
                                // own, holds that at least one of those tags contains the font.
                                // With tags 3 (font 10) and 5 (fonts 11 and 12) chosen, font 12
                                // stays and font 14 is removed. With none chosen active stays
                                // false, so the row is only reloaded.
                                bool active = false;
                                bool holds = false;
                                for (const QVariant& t : user().myfontFilterTags()) {
                                    const QVariantMap tag = t.toMap();
                                    bool listed = false;
                                    for (const QVariant& c : chosen)
                                        listed |= c.toString() == tag.value(QStringLiteral("id")).toString();
                                    if (!listed) continue;
                                    active = true;
                                    for (const QVariant& f : tag.value(QStringLiteral("fonts")).toList())
                                        holds |= KXFontListController::fontIdOfGroupEntry(f) == m->fontid;
                                }
                                if (active && !holds) {
                                    m_list.removeRow(n);
                                    if (m_list.count() == 0) showEnterpriseNoMatch();
                                    m_table->reloadData();
                                    return;
                                }
                                m_list.reloadRow(n);
                                // The kind is read again because the user may have switched lists
                                // while the request was running.
                                if (auto* d = delegate()) d->refreshCollection(tabTypeNum());
                            }),
            [](const KXHTTPError&) {});
        return;
    }
    if (kind == 10) {
        m_table->reloadData();
        return;
    }
    // The index can come from a notification meant for other rows, so one outside this list is
    // ignored.
    if (n < 0 || n >= m_list.count()) return;
    m_list.reloadRow(n);
    if (auto* d = delegate()) d->refreshCollection(kind);
}

// Made hidden on first use, then kept as a child of this view and reused. It gets the delegate
// known at that moment, which is why familyExpandBtnClick passes it again.
KXFamilyFontListView* KXHomeListView::familyListView() {
    if (!m_familyListView) {
        m_familyListView = new KXFamilyFontListView(this);
        m_familyListView->setFamilyDelegate(m_delegate.get());
        m_familyListView->hide();
    }
    return m_familyListView;
}

KXBaseButton* KXHomeListView::backButton() {
    if (!m_backButton) {
        m_backButton = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton")),
                                                     this, [this] { backButtonClick(); });
        m_backButton->setParent(this);
        m_backButton->setAccessibleName(QStringLiteral("返回"));
        m_backButton->setLayerCornerRadius(4);
        // The list's hover handler swaps its image while the pointer is over it.
        m_backButton->setDelegate(this);
        m_backButton->hide();
    }
    return m_backButton;
}

// The row number travels in the button's objectName: "3" opens row 3, while an empty or
// non-numeric name, or a number past the last font, does nothing.
void KXHomeListView::familyExpandBtnClick(KXBaseButton* button) {
    if (!button) return;
    bool ok = false;
    const int i = button->objectName().toInt(&ok);
    if (!ok || i < 0 || i >= m_list.count()) return;
    m_familyIndex = i;
    KXFamilyFontListView* family = familyListView();
    family->setFamilyDelegate(m_delegate.get());
    // The row height may have changed since the family list was last open, because the slider only
    // informs it while it is shown.
    family->setCellHeight(homeListRowHeight());
    Layout::anchor(family).top(40).left(0).right(0).bottom(40);
    layOver(family);
    family->refreshListWithFamily(m_list.rows()[size_t(i)]);
    KXBaseButton* back = backButton();
    Layout::anchor(back).top(8).right(10).size(24, 24);
    back->show();
    // Raised after layOver, otherwise the family list would cover the button that closes it.
    back->raise();
}

// Only hides the two widgets, so the next opening reuses them; m_familyIndex keeps the last opened
// row.
void KXHomeListView::backButtonClick() {
    if (m_familyListView) m_familyListView->hide();
    if (m_backButton) m_backButton->hide();
}

void KXHomeListView::scrollViewbeginScroll() {
    KXGlobalDataBase::sharedKXGlobalDataBase().setScrollSate(true);
}

void KXHomeListView::scrollViewEndScroll() {
    KXGlobalDataBase::sharedKXGlobalDataBase().setScrollSate(false);
    // The catalogue's and the company's rows now in view get their custom previews.
    const int kind = tabTypeNum();
    // The scroll flag is already cleared when previews are requested, so they are made for the
    // rows where scrolling stopped and not for those passed on the way.
    if ((kind == 1 || kind == 10) && !m_customStr.trimmed().isEmpty()) changeFontImage();
    if (m_selectedTagTitle.contains(QString::fromUtf8(kNewFontsTitle)))
        applyNewWordBanner(KXUserCenterConfig::sharedKXUserCenterConfig().userType());
    else if (m_NewWordActivtyView)
        m_NewWordActivtyView->hide();
}

// Stores the height before the reload, since the table's height source reads it back: a value of
// 0.75 makes rows 135 high. An open family list receives the raw slider value, not the height.
void KXHomeListView::homeListBottomViewSliderValueChange(float value) {
    setHomeListRowHeight(rowHeightForSliderValue(value));
    m_table->reloadData();
    if (isFamilyListShown()) m_familyListView->bottomViewSliderValueChange(value);
}
