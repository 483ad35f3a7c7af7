// The catalogue list's answers to its bottom bar (theme, preview size, custom
// text), the catalogue in default order, and the custom previews: the service
// draws the text in the fonts of the rows around the visible ones.

#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/KXEnterpriseLists.h"
#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListView.h"

#include "Home/HomeData/KXRecentFonts.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

using namespace KXHomeListRules;

namespace {

// Carries changes of theme, size and text to the list and to the family list laid over it. A new
// text ends in changeFontImage(), which picks by tab between giving rows their own images back,
// setting a local title and asking the service for pictures. For pictures, the window's records go
// out as ids and the answer is matched to them by font id, away from the main thread, before the
// records change. Work that replaces the rows takes a generation from beginRequest(), and its
// answer is dropped once a newer request has begun.
std::vector<KXFontBaseModelPtr> recordsOf(const KXFontEntryList& rows, const KXHomeListRules::Window& w,
                                          bool wholeFamilies) {
    std::vector<KXFontBaseModelPtr> records;
    for (int i = w.start; i < w.start + w.count && i < int(rows.size()); ++i) {
        const KXFontEntry& e = rows[size_t(i)];
        // An entry without fonts adds nothing, so positions in the result need not match row
        // numbers.
        if (e.fonts.empty()) continue;
        if (wholeFamilies)
            records.insert(records.end(), e.fonts.begin(), e.fonts.end());
        else
            records.push_back(e.first());
    }
    return records;
}

QStringList idsOf(const std::vector<KXFontBaseModelPtr>& records) {
    QStringList ids;
    for (const KXFontBaseModelPtr& r : records) ids.append(QString::number(r->fontid));
    return ids;
}

}  // namespace

// ---- theme --------------------------------------------------------------------------------

void KXHomeListView::themeClick() {
    // The list changes before the notification goes out, so observers find the new theme already
    // applied.
    applyTheme();
    KXNotificationCenter::defaultCenter().post(QStringLiteral("KXHomeListViewThemeBtnClick"));
}

void KXHomeListView::homeListBottomViewThemeBtnClick() {
    themeClick();
    if (isFamilyListShown()) m_familyListView->bottomViewThemeBtnClick();
}

// Recolours what exists. Views made on first use are tested for null and not built here, as they
// read the theme when they are made.
void KXHomeListView::aroundTheme() {
    if (m_enterTopView) m_enterTopView->setIsRefreshUI(true);
    if (m_enterPrisenodataView) m_enterPrisenodataView->refreshTheme();
    if (m_noticeTitleView) m_noticeTitleView->setLayerBackgroundColor(theme().memberlistRightBgColor());
    for (KXBaseButton* b : otherTagBtnA()) {
        b->setNormalColor(theme().tagBtnNormalColor());
        b->setSelectedColor(theme().tagBtnSelectedColor());
    }
    if (m_selectedTagBtn) m_selectedTagBtn->setSelected(true);
    m_advancedBtn->setImage(KXImages::pixmap(theme().fontAdvanceBtnImgStr()));
    QPalette line = m_bottomTopLine->palette();
    line.setColor(QPalette::Window, theme().filterViewTopline());
    m_bottomTopLine->setPalette(line);
    const int kind = tabTypeNum();
    if ((kind == 2 || kind == 3) && m_subTitleView) {
        // The strip takes the list's new background when it is built again.
        const QString kept = m_customStr;
        m_subTitleView->deleteLater();
        // Cleared by hand, since deleteLater() leaves the old strip alive for now and
        // subTitleView() would return it instead of building a new one.
        m_subTitleView = nullptr;
        subTitleView()->show();
        m_customStr = kept;
    }
}

// ---- preview size -----------------------------------------------------------------------------

void KXHomeListView::sliderValueChange(float value) {
    // The height is set before the reload, so the rows are laid out with the new value.
    setHomeListRowHeight(rowHeightForSliderValue(value));
    m_table->reloadData();
}

// ---- custom text ------------------------------------------------------------------------------

void KXHomeListView::homeListBttomViewChangeStr(const QString& text) {
    // Stored as typed, with any spaces at the ends; changeFontImage() trims its own copy for its
    // tests and for the service.
    m_customStr = text;
    changeFontImage();
    if (!isFamilyListShown()) return;
    if (!text.isEmpty()) {
        m_familyListView->bottomViewChangeStr(text);
        return;
    }
    // The index was noted earlier and the rows may have been replaced since, so it is checked
    // against the present count. Outside that range the family list stays as it is.
    if (m_familyIndex < 0 || m_familyIndex >= m_list.count()) return;
    m_familyListView->refreshListWithFamily(m_list.rows()[size_t(m_familyIndex)]);
}

void KXHomeListView::confirmBtnClickWithString(const QString& text) {
    m_customStr = text;
    changeFontImage();
}

void KXHomeListView::editBtnClick() {
    // A second click while the editor is on top does nothing, so editors do not pile up.
    if (qobject_cast<KXHomeEditStrView*>(topmostChild())) return;
    removeFilterPanelIfTopmost();
    auto* editor = new KXHomeEditStrView(this);
    editor->setEditDelegate(this);
    Layout::pinEdges(editor);
    layOver(editor);
}

// ---- catalogue in default order ---------------------------------------------------------------

void KXHomeListView::customPopoverControllerzDidChooseIndex(int) {
    // Taken before any rows are set, so that answers to earlier queries count as stale and cannot
    // overwrite the catalogue.
    const Generation g = beginRequest(QVariantMap());
    const KXCloudFonts::Shared cached = KXCloudFonts::get();
    if (cached) {
        KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
        m_list.setRows(withOwnRecords(*cached));
        m_table->reloadData();
        m_table->scrollRowToVisible(0);
    }
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);
    KXCloudFonts::refreshInBackground(this, [this, g, cached](KXCloudFonts::Shared rows) {
        // A stale answer, or an empty one, never replaces what the list shows;
        // the list already shows the kept rows when the file has not changed.
        if (!rows || !isCurrent(g)) return;
        // With nothing kept, cached is null and differs from the rows that arrived, so the list is
        // filled here for the first time.
        if (rows != cached) {
            m_list.setRows(withOwnRecords(*rows));
            m_table->reloadData();
        }
        m_table->scrollRowToVisible(0);
        updateEmptyStates();
    });
}

void KXHomeListView::loginClick() {
    if (auto* d = delegate()) d->loginClick();
}

void KXHomeListView::memberButtonClicked() {
    m_list.cellMemberBtnClick();
}

void KXHomeListView::backToiCloudBtnClick() {
    if (auto* d = delegate()) d->backToCloudBtn();
}

// ---- custom previews ----------------------------------------------------------------------------

void KXHomeListView::changeFontImage() {
    const QString text = m_customStr.trimmed();
    const int kind = tabTypeNum();
    if (text.isEmpty() && kind == 1) {
        // The query gives the rows their own images again.
        filterViewTagsClick(KXGlobalDataBase::sharedKXGlobalDataBase().filterD());
        return;
    }
    if (kind == 10) {
        if (text.isEmpty()) {
            // The lists again from the first answer: the rows get their own images back.
            const QVariantMap q = user().origEvipfonts().value(QStringLiteral("quorvel_data")).toMap();
            // The generation is taken before the work is queued, so a request begun during the
            // preparation makes this result stale.
            const Generation g = beginRequest(QVariantMap());
            auto done = Dispatch::bound(this, [this, g](const KXEnterpriseLists::Prepared& lists) {
                if (!isCurrent(g)) return;
                user().setEvipInfo(lists.info);
                m_list.setRows(lists.shown);
                m_table->reloadData();
            });
            Dispatch::async(Dispatch::Priority::High, [q, done] { done(KXEnterpriseLists::prepare(q)); });
            return;
        }
        // Here the first font of an entry gets the title, while tab 2 below sets it on all of
        // them. This tab then goes on to ask the service as well.
        for (const KXFontEntry& e : m_list.rows())
            if (!e.fonts.empty()) e.first()->localTitle = m_customStr;
    }
    if (kind == 2) {
        for (const KXFontEntry& e : m_list.rows())
            for (const KXFontBaseModelPtr& f : e.fonts) f->localTitle = m_customStr;
        m_table->reloadData();
        return;
    }
    if (m_list.count() == 0) return;
    if (m_customStr.isEmpty() && kind == 3) {
        const Generation g = beginRequest(QVariantMap());
        KXRecentFonts::GetRecentFontsData(
            Dispatch::bound(this, [this, g](std::vector<KXFontBaseModelPtr> fonts) {
                if (!isCurrent(g)) return;
                KXFontEntryList rows;
                // Each recent font becomes a row of its own, not grouped by family.
                for (KXFontBaseModelPtr& f : fonts) rows.emplace_back(std::move(f));
                setDataArray(std::move(rows));
            }));
        return;
    }
    if (text.isEmpty()) return;
    // The rows are redrawn at once; the pictures follow when the service answers.
    m_table->reloadData();
    renderPreviews(text);
}

// Asks for a window of rows near the first visible one, not for the whole list. Whole families are
// sent, so the other styles of a row get their pictures too. A failed request leaves the present
// images in place.
void KXHomeListView::renderPreviews(const QString& text) {
    const int first = std::max(0, m_table->rowsInVisibleRect().location);
    const Window w = previewWindow(first, m_list.count());
    if (!w.valid()) return;
    const std::vector<KXFontBaseModelPtr> window = recordsOf(m_list.rows(), w, true);
    if (window.empty()) return;
    KXHTTPBUSINESS(this).GetFontImgsByString(
        text, idsOf(window),
        [this, window, text](const QVariantMap& answer) {
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            // An answer for a text no longer in force would bring back old previews.
            if (text != m_customStr.trimmed()) return;
            const QVariantList lists =
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("lists")).toList();
            getNewShowData(lists, window);
        },
        [](const KXHTTPError&) {});
}

void KXHomeListView::getNewShowData(const QVariantList& answer,
                                    const std::vector<KXFontBaseModelPtr>& window) {
    struct Found {
        KXFontBaseModelPtr record;
        QString image;
        QString nightImage;
    };
    // The view can be destroyed while the matching runs. The guard is tested on the main thread,
    // before anything of the view is touched.
    const QPointer<KXHomeListView> guard(this);
    Dispatch::async(Dispatch::Priority::Default, [guard, answer, window] {
        // Matching only reads; the records change on the main thread with the reload.
        auto found = std::make_shared<std::vector<Found>>();
        for (const KXFontBaseModelPtr& r : window) {
            for (const QVariant& v : answer) {
                const QVariantMap e = v.toMap();
                // With records 7, 8 and 9 and an answer for 9 and 7, found holds 7 and then 9, and
                // record 8 keeps its image. If an id comes twice in the answer, the first entry
                // counts.
                if (e.value(QStringLiteral("fontid")).toInt() != r->fontid) continue;
                found->push_back({r, e.value(QStringLiteral("image")).toString(),
                                  e.value(QStringLiteral("night_image")).toString()});
                break;
            }
        }
        Dispatch::onMain([guard, found] {
            if (!guard) return;
            for (const Found& f : *found) {
                f.record->image = f.image;
                f.record->night_image = f.nightImage;
                f.record->isnew_imgage = QString(QStringLiteral(""));
            }
            // Only the rows that show these records are drawn again.
            QList<int> rows;
            // Read now and not at the request, so the row numbers fit the present list. A record
            // no longer listed is still updated but causes no redraw.
            const KXFontEntryList& shown = guard->m_list.rows();
            for (int i = 0; i < int(shown.size()); ++i)
                for (const Found& f : *found)
                    if (std::find(shown[size_t(i)].fonts.begin(), shown[size_t(i)].fonts.end(), f.record) !=
                        shown[size_t(i)].fonts.end()) {
                        rows.append(i);
                        // One match is enough, so a row whose family has several new pictures is
                        // listed once.
                        break;
                    }
            if (!rows.isEmpty()) guard->m_table->reloadDataForRowIndexes(rows);
        });
    });
}

// Works like renderPreviews(), but with the first font of a row, since recordsOf() is told not to
// take whole families. A font missing from the answer keeps its old count, and the whole table is
// reloaded afterwards.
void KXHomeListView::getFontsPraiseInfo() {
    const int first = std::max(0, m_table->rowsInVisibleRect().location);
    const Window w = praiseWindow(first, m_list.count());
    if (!w.valid()) return;
    const std::vector<KXFontBaseModelPtr> window = recordsOf(m_list.rows(), w, false);
    KXHTTPBUSINESS(this).getFontPriseInfoWithFontid(
        idsOf(window),
        [this, window](const QVariantMap& answer) {
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            const QVariantList praise =
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("praise")).toList();
            for (const KXFontBaseModelPtr& r : window)
                for (const QVariant& v : praise) {
                    const QVariantMap e = v.toMap();
                    if (e.value(QStringLiteral("fontid")).toInt() != r->fontid) continue;
                    r->praise_num = e.value(QStringLiteral("praise_num")).toLongLong();
                    break;
                }
            m_table->reloadData();
        },
        [](const KXHTTPError&) {});
}
