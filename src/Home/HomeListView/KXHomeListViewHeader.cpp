// The catalogue list's header (tag row, filter button, active-filter dot,
// search) and what a tag or filter choice does to the rows.

#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListView.h"

#include "Home/HomeData/KXFilterData.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/RefeshDataCore/KXRefreshDataCore.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Images/KXImages.h"

#include <QFontMetrics>
#include <QLabel>

using namespace KXHomeListRules;

namespace {

// Tag buttons start at y 52. The line under the chosen tag runs from 77 to 80, just clear of the
// filter panel at 81 and the rows at 82.
constexpr int kTagTop = 52;
constexpr int kLineTop = 77;

}  // namespace

// ---- tag row --------------------------------------------------------------------

QList<KXBaseButton*> KXHomeListView::otherTagBtnA() const {
    // Buttons already destroyed read as null and are left out, so positions here may differ from
    // those in m_otherTagBtnA.
    QList<KXBaseButton*> buttons;
    for (const QPointer<KXBaseButton>& b : m_otherTagBtnA)
        if (b) buttons.append(b);
    return buttons;
}

// Rebuilds the tag row from the new data and restores the selection without asking for rows:
// filterViewTagsClick() is not called, so a refresh of the tags alone does not reload the list.
void KXHomeListView::setFilterDataDic(const QVariantMap& tagList) {
    if (m_familyListView) {
        // An open family list is left through its normal way back before its view is deleted.
        backButtonClick();
        m_familyListView->deleteLater();
        m_familyListView = nullptr;
        if (m_backButton) m_backButton->deleteLater();
    }
    for (const QPointer<KXBaseButton>& b : m_otherTagBtnA)
        if (b && b != m_selectedTagBtn) b->deleteLater();
    // The selected button stays (hidden) until a new one is chosen: an empty
    // row keeps the title of the tag in force.
    if (m_selectedTagBtn) m_selectedTagBtn->hide();
    // Buttons and entries are filled in step and share their indexes: outsideTagBtnClick() finds a
    // button's entry by its position. A tag that is not visible goes into neither list.
    m_otherTagBtnA.clear();
    m_tagEntries.clear();
    if (m_targetLine) m_targetLine->deleteLater();
    m_filterDataDic = tagList;

    m_targetLine = new KXBaseView(this);
    m_targetLine->setLayerBackgroundColor(QColor(255, 224, 43));
    // The place for the first tag. It is moved below only when a later tag is kept.
    m_targetLine->setGeometry(12, kLineTop, 27, 3);
    m_targetLine->show();
    // A new child would otherwise lie on top of a search page or enterprise bar that is open
    // during the rebuild.
    placeUnderCovers(m_targetLine);

    const QFont font = systemFontOfSize(13);
    const QFontMetrics metrics(font);
    const quint32 type = user().userType();
    const bool loggedIn = user().islogin();
    const QString vipType = UserDefaults::standard().string(KXDefaultsKey::vip_type);
    QList<int> widths;
    for (const QVariant& v : tagList.value(QStringLiteral("show_list")).toList()) {
        const QVariantMap entry = v.toMap();
        if (!isTagVisible(entry, type, loggedIn, vipType)) continue;
        const QString title = entry.value(QStringLiteral("tagname")).toString();
        KXBaseButton* b = KXBaseButton::buttonWithTitle(title, this, nullptr);
        b->setParent(this);
        connect(b, &QAbstractButton::clicked, this, [this, b] { outsideTagBtnClick(b); });
        b->setNormalFont(font);
        b->setSelectedFont(font);
        b->setNormalColor(theme().tagBtnNormalColor());
        b->setSelectedColor(theme().tagBtnSelectedColor());
        // The object name carries the tag's identifier. outsideTagBtnClick() filters by it, and
        // the next rebuild uses it to find the selected tag again.
        b->setObjectName(entry.value(QStringLiteral("tagid")).toString());
        b->setDelegate(this);
        b->resize(b->sizeHint());
        // The text width is collected, not the button's, and the buttons are placed after the loop
        // because tagLefts() works from the whole row.
        widths.append(metrics.horizontalAdvance(title));
        m_otherTagBtnA.append(b);
        m_tagEntries.append(entry);
        placeUnderCovers(b);
        b->show();
    }
    const QList<int> lefts = tagLefts(widths);
    for (int i = 0; i < m_otherTagBtnA.size(); ++i) m_otherTagBtnA[i]->move(lefts[i], kTagTop);

    if (!m_otherTagBtnA.isEmpty()) {
        // A rebuilt row keeps the tag in force when it still has it; else the first is chosen.
        KXBaseButton* kept = m_otherTagBtnA.first();
        if (m_selectedTagBtn)
            for (KXBaseButton* b : std::as_const(m_otherTagBtnA))
                if (b->objectName() == m_selectedTagBtn->objectName() && b->title() == m_selectedTagTitle) {
                    kept = b;
                    break;
                }
        // The old button may go only after the search above, which compares against its object
        // name.
        if (m_selectedTagBtn) m_selectedTagBtn->deleteLater();
        m_selectedTagBtn = kept;
        m_selectedTagBtn->setSelected(true);
        if (kept != m_otherTagBtnA.first())
            m_targetLine->setGeometry(kept->x() + 3, kLineTop, kept->width() - 6, 3);
        // Saved before it is overwritten, because m_generation.tag has to be compared with the
        // title that was in force until now.
        const QString before = m_selectedTagTitle;
        m_selectedTagTitle = m_selectedTagBtn->title();
        // A read still on its way stands for this tag when it lists the whole
        // catalogue (what the first tag shows), or when it was asked for before
        // the row had any tag (a choice made while the row was on its way):
        // the row coming is no choice of the user's.
        if (m_generation.tag == before && (m_generation.filter.isEmpty() || before.isEmpty()))
            m_generation.tag = m_selectedTagTitle;
    }
}

// Makes a tag the selected one and turns it into a filter. The recommendation info and the global
// filter values are stored before filterViewTagsClick() runs, since the query and its no-filter
// branch depend on them.
void KXHomeListView::outsideTagBtnClick(KXBaseButton* button) {
    if (!button) return;
    // Comes before the test for the same tag, so clicking the tag already chosen still closes an
    // open panel but asks for no new rows.
    removeFilterPanelIfTopmost();
    if (button == m_selectedTagBtn) return;
    if (m_selectedTagBtn) {
        m_selectedTagBtn->setSelected(false);
        // A hidden selected button is one that setFilterDataDic() kept from an earlier row. It is
        // no longer in m_otherTagBtnA, so this is the place that has to delete it.
        if (m_selectedTagBtn->isHidden()) m_selectedTagBtn->deleteLater();
    }
    m_selectedTagBtn = button;
    button->setSelected(true);
    const QString title = button->title();
    m_selectedTagTitle = title;
    if (m_targetLine) m_targetLine->setGeometry(button->x() + 3, kLineTop, button->width() - 6, 3);

    // The recommendation context orders the query's results.
    const int index = m_otherTagBtnA.indexOf(button);
    // A button outside the current row gives index -1 and so an empty context, which clears the
    // recommendation info of the previous tag.
    QVariantMap context = index >= 0 ? m_tagEntries.value(index) : QVariantMap();
    if (title == kMemberTitle) {
        // Member fonts come without the recommendation list.
        context.insert(QStringLiteral("recommend"), QString(QStringLiteral("")));
        user().setRecommendInfo(context);
        refreshMemberlistNoticeTitleView();
    } else {
        user().setRecommendInfo(context);
        if (m_memberTitleView) m_memberTitleView->hide();
    }
    // The new-fonts tag is recognised by a word within its title, unlike the member and
    // whole-catalogue tags, whose titles are compared in full.
    if (title.contains(kNewFontsWord))
        updateNewWordBanner(user().userType());
    else if (m_NewWordActivtyView)
        m_NewWordActivtyView->hide();

    // Leaving the whole catalogue while its refresh bar is up drops the bar and its countdown. If
    // there is new data, the kept catalogue is still refreshed in the background. The callback
    // touches no member of this view.
    if (title != kAllTitle && isRefreshDataViewShown()) {
        hideRefreshDataBar();
        cancelRefreshCountDown();
        KXRefreshDataCore::sharedKXRefreshDataCore().hasNewData(Dispatch::bound(this, [](bool fresh) {
            if (fresh) KXCloudFonts::refreshInBackground();
        }));
    }

    // A tag with an identifier becomes a filter with one value: "15" gives the font-tags group
    // holding just "15". A tag without one stands for no filter.
    const QString id = button->objectName();
    if (!id.isEmpty()) {
        global().setTagfFilterStr(id);
        const QVariantMap tags{{kFontTagsGroup, QVariantList{id}}};
        global().setFilterD(tags);
        filterViewTagsClick(tags);
    } else {
        // Must be cleared before the call below: the no-filter branch reads this value, and for a
        // tag that is not the first it would filter by the previous tag's identifier.
        global().setTagfFilterStr(QString());
        global().setEnLanguage(false);
        global().setFilterD(QVariantMap());
        filterViewTagsClick(QVariantMap());
    }
}

// ---- filter button, panel, dot, hover, search --------------------------------------

QWidget* KXHomeListView::topmostChild() const {
    const QObjectList kids = children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (w && !w->isHidden() && !w->isWindow()) return w;
    }
    // Null means that no child is visible. Callers cast or compare the result, and both cope with
    // null.
    return nullptr;
}

void KXHomeListView::removeFilterPanelIfTopmost() {
    // Takes the panel out of the view but keeps it known: the filter button's
    // next click then only forgets it.
    if (auto* panel = qobject_cast<KXHomeListFilterPanel*>(topmostChild())) {
        panel->hide();
        Layout::release(panel);
    }
}

// Returns the known panel only while it is the topmost child; otherwise it makes a new one and
// remembers it. The result is null when no maker is registered or the maker gives nothing, so
// callers must test it.
KXHomeListFilterPanel* KXHomeListView::filterView() {
    if (m_filterView && topmostChild() == m_filterView) return m_filterView;
    const KXHomeListPanels::FilterPanelMaker make = KXHomeListPanels::filterPanelMaker();
    KXHomeListFilterPanel* panel = make ? make(this) : nullptr;
    if (!panel) return nullptr;
    panel->setParent(this);
    Layout::anchor(panel).left(0).right(0).bottom(0).top(81);
    panel->show();
    panel->raise();
    m_filterView = panel;
    return panel;
}

// Works as a switch: a known panel is closed and forgotten, otherwise a new one is opened. On each
// path the delegate and the type are set after the groups, so the panel opens on its final
// content.
void KXHomeListView::advancedBtnClick() {
    if (m_filterView) {
        m_filterView->hide();
        m_filterView->deleteLater();
        m_filterView = nullptr;
        return;
    }
    KXHomeListFilterPanel* panel = filterView();
    if (!panel) return;
    panel->setTypeNum(tabTypeNum());
    const QVariantList groups = m_filterDataDic.value(QStringLiteral("tags")).toList();
    // Set before the request for the personal tags, so the panel can still open with the
    // catalogue's groups if that request fails.
    panel->setDataArray(groups);
    if (tabTypeNum() == 10 && !user().vipFilterTags().isEmpty()) {
        // The panel may be closed before the answer comes. It is a child of this view, so a live
        // guard also means that the view captured by the callbacks still exists.
        QPointer<KXHomeListFilterPanel> guard(panel);
        auto open = [this, guard] {
            if (!guard) return;
            guard->setListDelegate(this);
            guard->selectedFilterType(4);
        };
        KXHTTPBUSINESS(this).getMyTopicWithTagversion(
            QString(QStringLiteral("")),
            [guard, groups, open](const QVariantMap& answer) {
                // An answer without an error code also reads as 0 and counts as success. The vip
                // groups are read again here, after the answer, and come first, then the personal
                // tags, then the catalogue's groups.
                if (guard && answer.value(QStringLiteral("errcode")).toInt() == 0) {
                    QVariantList all = KXUserCenterConfig::sharedKXUserCenterConfig().vipFilterTags();
                    all.append(evipMyfontFilterTag());
                    all.append(groups);
                    guard->setDataArray(all);
                }
                open();
            },
            [open](const KXHTTPError&) { open(); });
        return;
    }
    panel->setListDelegate(this);
    panel->selectedFilterType(4);
}

// Creates the dot hidden on first use and raises it on each call; whether it shows is left to the
// caller. Mouse events pass through it, so it does not block what lies beneath.
QWidget* KXHomeListView::filterPointView() {
    if (!m_filterPointView) {
        m_filterPointView = new KXBaseView(this);
        m_filterPointView->setLayerBackgroundColor(QColor(255, 216, 41));
        m_filterPointView->setLayerCornerRadius(3);
        m_filterPointView->setAttribute(Qt::WA_TransparentForMouseEvents);
        Layout::anchor(m_filterPointView).top(53).right(38).size(6, 6);
        m_filterPointView->hide();
    }
    m_filterPointView->raise();
    return m_filterPointView;
}

// Hovering borrows the selected look for tag buttons and the filter button. The real selection is
// held in m_selectedTagBtn, not in the button's state.
void KXHomeListView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (!button) return;
    if (button == m_renewBtn) {
        button->setLayerBackgroundColor(QColor(255, 225, 169));
    } else if (button == m_backButton) {
        button->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButtonHover")));
    } else if (button == m_advancedBtn) {
        button->setSelected(true);
        button->setImage(KXImages::pixmap(theme().fontAdvanceBtnHoverImgStr()));
        button->setNormalColor(theme().tagBtnSelectedColor());
    } else {
        button->setSelected(true);
    }
}

void KXHomeListView::kxbasebuttonMouseExited(KXBaseButton* button) {
    // The chosen tag is left alone: clearing the look borrowed for hovering would also remove the
    // mark of its selection.
    if (!button || button == m_selectedTagBtn) return;
    if (button == m_renewBtn) {
        button->setLayerBackgroundColor(QColor(255, 212, 130));
    } else if (button == m_backButton) {
        button->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton")));
    } else if (button == m_advancedBtn) {
        button->setSelected(false);
        button->setImage(KXImages::pixmap(theme().fontAdvanceBtnImgStr()));
        button->setNormalColor(QColor(149, 152, 160));
    } else {
        button->setSelected(false);
    }
}

void KXHomeListView::searchingClick() {
    const KXHomeListPanels::SearchPageMaker make = KXHomeListPanels::searchPageMaker();
    QWidget* page = make ? make(this, tabTypeNum()) : nullptr;
    if (!page) return;
    page->setParent(this);
    Layout::pinEdges(page);
    // Laying the page over registers it as a cover, so a tag row rebuilt while the user searches
    // stays beneath it.
    layOver(page);
}

void KXHomeListView::layOver(QWidget* page) {
    // Covers deleted since the last call read as null and are dropped here. A page already
    // registered is not added twice, just shown and raised again.
    m_covers.removeAll(nullptr);
    if (!m_covers.contains(page)) m_covers.append(page);
    page->show();
    page->raise();
}

// Puts a view directly below the lowest cover and thereby below the others too. With children in
// the order table, bar, search page, new view, the new view ends up between table and bar. Without
// covers it goes on top.
void KXHomeListView::placeUnderCovers(QWidget* view) {
    // Children are kept in stacking order: the first cover found is the lowest.
    for (QObject* child : children()) {
        auto* cover = qobject_cast<QWidget*>(child);
        if (cover && cover != view && m_covers.contains(cover)) {
            view->stackUnder(cover);
            return;
        }
    }
    view->raise();
}

// ---- choices to rows ---------------------------------------------------------------

void KXHomeListView::placeRows(int top) {
    // Only the top edge varies; the side margins of 5 and the 40 left free at the bottom stay the
    // same for every caller.
    Layout::anchor(m_table).top(top).left(5).right(5).bottom(40);
}

void KXHomeListView::placeRowsUnder(QWidget* view) {
    // Uses the view's geometry as it is at the time of the call and adds no gap: a view at y 82
    // with height 50 puts the rows at 132.
    placeRows(view->y() + view->height());
}

// Turns a choice into rows. Kind 10 has its own path, a filter is answered later through
// applyFilterResult(), and an empty choice falls back to the selected tag, the kept catalogue or a
// new read.
void KXHomeListView::filterViewTagsClick(const QVariantMap& tags) {
    if (tabTypeNum() == 10) {
        enterpriseFilterViewTagsClick(tags);
        return;
    }
    if (!tags.isEmpty()) {
        // Taken from the whole tag list of the data, not from the buttons, so it includes tags
        // that were not visible to this user.
        QStringList rowIds;
        for (const QVariant& v : m_filterDataDic.value(QStringLiteral("show_list")).toList())
            rowIds.append(v.toMap().value(QStringLiteral("tagid")).toString());
        filterPointView()->setVisible(showsFilterDot(tags, rowIds, m_selectedTagTitle));
        const Generation g = beginRequest(tags);
        // The query works on its own copy, while the callback keeps the choice as it was made for
        // the licence notice.
        QVariantMap choice = tags;
        KXFilterData().dataByTagsDictionary(choice,
                                            Dispatch::bound(this, [this, g, tags](KXFontEntryList& matches) {
                                                applyFilterResult(g, tags, std::move(matches));
                                            }));
        return;
    }

    // No filter.
    if (m_filterPointView) m_filterPointView->hide();
    if (m_noticeTitleView) m_noticeTitleView->hide();
    if (m_noDataView) {
        m_noDataView->deleteLater();
        m_noDataView = nullptr;
    }
    if (isNoticeShown())
        placeRows(m_noticeTitleView->y() + m_noticeTitleView->height() + 5);
    else
        placeRows(82);
    const QList<KXBaseButton*> buttons = otherTagBtnA();
    const QString tagId = global().TagfFilterStr();
    // A later tag without an identifier counts as the first.
    if (!buttons.isEmpty() && m_selectedTagBtn != buttons.first() && !tagId.isEmpty()) {
        // Clearing the filter while a later tag is selected returns to that tag's own filter, not
        // to the whole catalogue. The choice passed on is not empty, so the call does not come
        // back here.
        const QVariantMap own{{kFontTagsGroup, QVariantList{tagId}}};
        global().setFilterD(own);
        filterViewTagsClick(own);
        return;
    }
    if (!m_customStr.trimmed().isEmpty()) {
        // The cached catalogue at once; its previews follow.
        ++m_generation.serial;
        // If no catalogue is kept yet, the present rows stay until something replaces them.
        if (const KXCloudFonts::Shared cached = KXCloudFonts::get()) m_list.setRows(withOwnRecords(*cached));
        KXCloudFonts::refreshInBackground();
        changeFontImage();
        return;
    }
    setDataNewWithoutDelay();
}

void KXHomeListView::applyFilterResult(const Generation& g, const QVariantMap& tags,
                                       KXFontEntryList matches) {
    if (!isCurrent(g)) {
        // A newer choice, kind, tag or text is in force: this answer must not replace its rows.
        releaseFontEntryListInBackground(std::move(matches));
        return;
    }
    // Counts fonts, not rows: a family of four and a single font make 5. It is added up before the
    // matches are moved away and before an opened family adds rows of its own.
    qint64 total = 0;
    for (const KXFontEntry& e : matches) total += qint64(e.count());
    const bool found = !matches.empty();
    const bool custom = !m_customStr.trimmed().isEmpty();
    if (found) {
        if (isMemberBarShown())
            placeRows(m_memberTitleView->y() + m_memberTitleView->height() + 5);
        else
            placeRows(82);
        // One family found: shown opened, its other fonts as rows of their own.
        if (matches.size() == 1 && matches.front().isFamily()) {
            // A copy, because adding rows to matches can move the entry it came from.
            KXFontEntry family = matches.front();
            for (const KXFontBaseModelPtr& f : family.fonts) f->is_family_Expand = 1;
            for (size_t i = 1; i < family.fonts.size(); ++i) matches.emplace_back(family.fonts[i]);
        }
        m_list.setRows(std::move(matches));
        if (m_noDataView) m_noDataView->hide();
        m_table->reloadData();
        m_table->scrollRowToVisible(0);
        if (custom)
            changeFontImage();
        else
            m_table->reloadData();
    } else {
        QWidget* none = noDataView();
        none->show();
        placeRowsUnder(none);
        // With a custom text the present rows stay and just their previews are renewed; the
        // suggestions below are for the standard previews.
        if (custom) {
            m_table->reloadData();
            changeFontImage();
        } else if (const KXCloudFonts::Shared all = KXCloudFonts::get()) {
            // Never an empty list: the whole catalogue is offered as suggestions.
            m_list.setRows(withOwnRecords(*all));
            m_table->reloadData();
        } else {
            // Nothing kept yet: the suggestions come with the catalogue read.
            KXCloudFonts::refreshInBackground(this, [this, g](KXCloudFonts::Shared rows) {
                // Tested a second time because the choice may have changed during the catalogue
                // read. A failed read gives null and leaves the rows as they are.
                if (!rows || !isCurrent(g)) return;
                m_list.setRows(withOwnRecords(*rows));
                m_table->reloadData();
            });
        }
    }
    updateEmptyStates();

    // Hidden first, so a notice from an earlier licence choice does not outlive it; it returns
    // below only if this choice has a licence group.
    if (m_noticeTitleView) m_noticeTitleView->hide();
    const QVariantList licences = tags.value(kLicenceGroup).toList();
    if (!licences.isEmpty()) {
        // If several licences are chosen, the notice names the last one. With name "X", count 30
        // and 12 matching fonts, it gives X and 30 for the licence and 12 for the whole choice.
        const QString t = licences.last().toString();
        const QVariantMap e = global().copyrightCountDic().value(t).toMap();
        KXBaseView* notice = noticeTitleView();
        m_noticeTitleLabel->setText(QStringLiteral("所选筛选选项中包含%1字体%2个，满足筛选条件字体%3个")
                                        .arg(e.value(QStringLiteral("name")).toString(),
                                             e.value(QStringLiteral("count")).toString(),
                                             QString::number(total)));
        m_noticeImage->setPixmap(KXImages::pixmap(QStringLiteral("noticeTitleFiltericon"), QSize(14, 11)));
        Layout::anchor(notice).left(0).right(0).top(87).height(55);
        notice->show();
        // The rows were already placed above without regard to the notice. This later placement
        // replaces that one, so it has to stay after it.
        if (found)
            placeRows(140);
        else
            placeRowsUnder(noDataView());
    }
}
