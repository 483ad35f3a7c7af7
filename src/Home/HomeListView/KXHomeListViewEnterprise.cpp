// The catalogue list in enterprise mode (kind 10): the company's two lists,
// their notice, the enterprise filter, the empty state and the download of a
// whole list as one package in the browser; and what every kind change does
// to the bars around the list.

#include "Home/HomeListView/KXEnterpriseLists.h"
#include "Home/HomeListView/KXHomeListPanels.h"
#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListView.h"

#include "Home/HomeData/KXFilterData.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXEnterpriseTool.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

using namespace KXHomeListRules;

namespace {

// Shown when a filter matches nothing. A company list that is itself empty gets the same kind of
// view with its built-in message instead.
const QString kNoMatch = QStringLiteral("没找到您想要的字体");

// The last visible child of a widget.
QWidget* topmostOf(QWidget* parent) {
    if (!parent) return nullptr;
    const QObjectList kids = parent->children();
    // Qt keeps children in stacking order with the last one on top, so the backward walk meets the
    // frontmost first. Hidden children and separate windows are skipped.
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (w && !w->isHidden() && !w->isWindow()) return w;
    }
    return nullptr;
}

}  // namespace

// ---- kind changes ------------------------------------------------------------------------

void KXHomeListView::aroundKindChanged(int oldKind, int newKind) {
    // Clean-up shared by all kinds comes first and the enterprise step last, so that step starts
    // with no filter panel on top, no refresh countdown and no empty state from the old kind.
    removeFilterPanelIfTopmost();
    hideRefreshDataBar();
    cancelRefreshCountDown();
    if (m_memberTitleView) m_memberTitleView->hide();
    if (m_noDataView) {
        m_noDataView->deleteLater();
        // deleteLater() frees the view only when the event loop runs again, so the pointer is
        // cleared now. Other methods test it to see whether an empty state is standing.
        m_noDataView = nullptr;
    }
    if (newKind == 2 || newKind == 3)
        subTitleView()->show();
    else if (m_subTitleView)
        m_subTitleView->hide();
    enterpriseKindChanged(oldKind, newKind);
}

// Entering kind 10 builds the two cover bars once and picks the list to start with. Leaving it
// removes the bars and the empty view. A call that stays in kind 10 reuses the bars but picks the
// list again.
void KXHomeListView::enterpriseKindChanged(int oldKind, int newKind) {
    if (newKind != 10) {
        // Testing the top bar as well as the old kind removes bars that are still standing when
        // oldKind is not 10. A change between two other kinds without bars leaves the table's
        // position alone.
        if (oldKind == 10 || m_enterTopView) {
            if (m_enterTopView) m_enterTopView->deleteLater();
            if (m_enterBottomView) m_enterBottomView->deleteLater();
            if (m_enterPrisenodataView) m_enterPrisenodataView->deleteLater();
            m_enterTopView = nullptr;
            m_enterBottomView = nullptr;
            m_enterPrisenodataView = nullptr;
            if (m_noticeTitleView) m_noticeTitleView->hide();
            placeRows(85);
        }
        return;
    }
    const QVariantMap info = user().evipInfo();
    if (!m_enterTopView) {
        m_enterTopView = new KXEnterpriseTopCoverView(this);
        m_enterTopView->setGeometry(rect());
        m_enterTopView->setCoverDelegate(this);
        m_enterTopView->setIsRefreshUI(true);
        Layout::anchor(m_enterTopView).left(0).right(0).top(40).height(45);
        // layOver() registers the bar as a cover, so tag buttons and the target line built later
        // are stacked beneath it. The bottom bar is merely raised.
        layOver(m_enterTopView);

        m_enterBottomView = new KXEnterpriseBottomCoverView(this);
        m_enterBottomView->setDelegate(this);
        Layout::anchor(m_enterBottomView).left(0).right(0).bottom(36).height(45);
        m_enterBottomView->show();
        m_enterBottomView->raise();
    } else {
        m_enterTopView->setIsRefreshUI(true);
    }
    // The pending list is the starting choice when the list in effect has no fonts, even if the
    // pending one turns out empty too. currentEnterpriseList() and the download both follow this
    // flag.
    m_isEnterpriseWait = KXEnterpriseLists::isEmpty(info, KXEnterpriseLists::kFonts);
    m_enterTopView->setCompanyname(UserDefaults::standard().string(QStringLiteral("vip_company")));
}

// Brings the notice and the empty view in line with m_list. The old empty view is dropped first,
// so rows that have arrived are not left covered and a second empty view is not laid over the
// first.
void KXHomeListView::enterpriseRowsChanged() {
    if (m_enterPrisenodataView) {
        m_enterPrisenodataView->deleteLater();
        m_enterPrisenodataView = nullptr;
    }
    if (m_list.count() > 0) {
        KXBaseView* notice = noticeTitleView();
        // The contract state of the list shown (a filter notice may have stood there).
        m_noticeImage->setPixmap(KXImages::pixmap(QStringLiteral("enterpriseToptitleicon"), QSize(14, 11)));
        m_noticeTitleLabel->setText(m_isEnterpriseWait ? kContractPending : kContractInEffect);
        noticeTitleView();  // the pending text stands 2 points further right
        notice->show();
        notice->raise();
        // Leaves room above the rows for the top bar, which ends at 85 (40 + 45), and the notice.
        placeRows(130);
        return;
    }
    auto* empty = new KXEnterpriseNodataView(this);
    m_enterPrisenodataView = empty;
    Layout::pinEdges(empty);
    empty->show();
    empty->raise();
}

// Reads the user's enterprise info afresh on each call, so the result follows the latest info and
// the current m_isEnterpriseWait.
KXFontEntryList KXHomeListView::currentEnterpriseList() const {
    return KXEnterpriseLists::rows(
        user().evipInfo(), m_isEnterpriseWait ? KXEnterpriseLists::kPendingFonts : KXEnterpriseLists::kFonts);
}

// ---- the two lists -------------------------------------------------------------------------

void KXHomeListView::KXEnterpriseTopCoverViewWaitBtnClick(bool isWait) {
    // Must be compared before the flag is assigned below. Only a real switch drops the filter, its
    // panels and the scroll position; enterpriseFilterViewTagsClick() passes the unchanged value
    // just to reload the list.
    if (isWait != m_isEnterpriseWait) {
        KXGlobalDataBase::sharedKXGlobalDataBase().setFilterD(QVariantMap());
        // Goes through the children rather than m_filterView alone, so a panel that is no longer
        // the known one is deleted as well.
        for (QObject* o : children())
            if (auto* panel = qobject_cast<KXHomeListFilterPanel*>(o)) panel->deleteLater();
        m_filterView = nullptr;
        if (m_filterPointView) m_filterPointView->hide();
        m_table->scrollRowToVisible(0);
    }
    m_isEnterpriseWait = isWait;
    if (!m_customStr.isEmpty()) m_customStr = QString(QStringLiteral(""));
    KXBaseView* notice = noticeTitleView();
    notice->hide();
    m_noticeImage->setPixmap(KXImages::pixmap(QStringLiteral("enterpriseToptitleicon"), QSize(14, 11)));
    m_noticeTitleLabel->setText(isWait ? kContractPending : kContractInEffect);
    noticeTitleView()->show();
    // The flag has to be set by now, because currentEnterpriseList() chooses the list by it.
    setDataArray(currentEnterpriseList());
    if (m_list.count() > 0) {
        // The notice of the list shown, whatever the other list holds.
        m_noticeTitleLabel->setText(isWait ? kContractPending : kContractInEffect);
        noticeTitleView();
    }
    placeRows(130);
}

// Rewrites the user's own tags into the form of a filter group, so advancedBtnClick() can put them
// beside the other groups. A tag with tag_name "A" and id 7 becomes tagname "A" and tagid 7.
// Without tags the group is still returned, with empty data.
QVariantMap KXHomeListView::evipMyfontFilterTag() {
    QVariantList data;
    for (const QVariant& v : user().myfontFilterTags()) {
        const QVariantMap tag = v.toMap();
        data.append(QVariantMap{{QStringLiteral("tagname"), tag.value(QStringLiteral("tag_name"))},
                                {QStringLiteral("tagid"), tag.value(QStringLiteral("id"))}});
    }
    return {{QStringLiteral("classname"), QStringLiteral("个人标签")},
            {QStringLiteral("classkey"), QStringLiteral("个人标签")},
            {QStringLiteral("line"), 3},
            {QStringLiteral("data"), data}};
}

// The kind 10 branch of filterViewTagsClick(). An empty choice brings the whole company list back;
// any other choice is matched off the calling path against the fonts of the list shown.
void KXHomeListView::enterpriseFilterViewTagsClick(const QVariantMap& tags) {
    if (m_enterPrisenodataView) {
        m_enterPrisenodataView->deleteLater();
        m_enterPrisenodataView = nullptr;
    }
    if (tags.isEmpty()) {
        if (m_noticeTitleView) m_noticeTitleView->hide();
        if (m_filterPointView) m_filterPointView->hide();
        if (m_noDataView) {
            m_noDataView->deleteLater();
            m_noDataView = nullptr;
            placeRows(82);
        }
        // With a custom preview text the rows are put back directly, since the list-switch routine
        // would erase that text. Without one, the routine also restores the notice and the
        // position of the rows.
        if (!m_customStr.isEmpty()) {
            m_list.setRows(currentEnterpriseList());
            m_table->reloadData();
        } else {
            KXEnterpriseTopCoverViewWaitBtnClick(m_isEnterpriseWait);
        }
        return;
    }
    filterPointView()->show();
    // Limits the filter to the company's own fonts: every font of every entry is counted, so a
    // family with 12 and 13 and a single font 20 give "12,13,20".
    QStringList ids;
    for (const KXFontEntry& e : currentEnterpriseList())
        for (const KXFontBaseModelPtr& f : e.fonts) ids.append(QString::number(f->fontid));
    // Taken before the work starts, so that an answer overtaken by a newer choice is recognised
    // and released instead of replacing the newer rows.
    const Generation g = beginRequest(tags);
    auto done = Dispatch::bound(this, [this, g](KXFontEntryList& result) {
        if (!isCurrent(g)) return releaseFontEntryListInBackground(std::move(result));
        applyEnterpriseFilterResult(std::move(result));
    });
    Dispatch::async(Dispatch::Priority::High, [ids = ids.join(u','), tags, done] {
        QVariantMap choice = tags;
        done(KXFilterData().filterDataWithFontids(ids, choice));
    });
}

void KXHomeListView::applyEnterpriseFilterResult(KXFontEntryList result) {
    if (!result.empty()) {
        // The pending list keeps its notice while filtered, so the rows start 5 below it: a notice
        // at y 85 with height 40 puts them at 130. Otherwise they start at 82.
        if (m_isEnterpriseWait && isNoticeShown())
            placeRows(m_noticeTitleView->y() + m_noticeTitleView->height() + 5);
        else
            placeRows(82);
        if (result.size() == 1 && result.front().isFamily()) {
            // Copied because emplace_back() can move the entries and leave a reference to the
            // front one dangling. The family entry stands for the first font, so the loop starts
            // at 1: a family of four gives four rows.
            KXFontEntry family = result.front();
            for (const KXFontBaseModelPtr& f : family.fonts) f->is_family_Expand = 1;
            for (size_t i = 1; i < family.fonts.size(); ++i) result.emplace_back(family.fonts[i]);
        }
        // Moves the generation on, so a request begun earlier no longer counts as current once
        // these rows are in place.
        ++m_generation.serial;
        m_list.setRows(std::move(result));
        if (m_noDataView) m_noDataView->hide();
        m_table->reloadData();
        m_table->scrollRowToVisible(0);
        if (!m_customStr.trimmed().isEmpty())
            changeFontImage();
        else
            m_table->reloadData();
        return;
    }
    // Here no match leaves the list empty, whereas applyFilterResult() offers the whole catalogue
    // as suggestions.
    showEnterpriseNoMatch();
    ++m_generation.serial;
    m_list.setRows({});
    m_table->reloadData();
}

void KXHomeListView::showEnterpriseNoMatch() {
    if (!m_enterPrisenodataView) {
        auto* empty = new KXEnterpriseNodataView(this);
        m_enterPrisenodataView = empty;
        empty->setMessage(kNoMatch);
        Layout::anchor(empty).left(0).right(0).top(40).bottom(0);
        empty->show();
    }
    // An open filter panel has to stay above the message, or the user could not change the choice
    // that found nothing.
    if (m_filterView && !m_filterView->isHidden())
        m_enterPrisenodataView->stackUnder(m_filterView);
    else
        m_enterPrisenodataView->raise();
}

// ---- download of a whole list ------------------------------------------------------------------

void KXHomeListView::KXEnterpriseBottomCoverViewDownloadFont() {
    // The alerts belong to the parent where there is one, so they cover its whole area and can
    // outlive this list.
    QWidget* host = parentWidget() ? parentWidget() : this;
    // A click while the confirmation is already in front is ignored, so confirmations do not pile
    // up.
    if (qobject_cast<KXBaseAlertChooseView*>(topmostOf(host))) return;
    const QVariantMap info = user().evipInfo();
    if (info.isEmpty()) return;
    const QString key =
        m_isEnterpriseWait ? QStringLiteral("unfont_download_url") : QStringLiteral("download_url");
    // A missing key ends quietly, while a key with an empty address tells the user that the link
    // is still being generated.
    if (!info.contains(key)) return;
    const QString url = info.value(key).toString();
    if (url.isEmpty()) {
        auto* notice = new KXBaseAlertCheckView(QStringLiteral("下载链接正在生成中，请稍后再试"), QString(),
                                                QStringLiteral("关闭"), false, host);
        Layout::pinEdges(notice);
        notice->show();
        notice->raise();
        return;
    }
    // A failed size query arrives as 0 and still offers the download.
    KXEnterpriseTool().getUrlFileLength(
        url, Dispatch::bound(this, [this](qint64 length, const std::optional<KXHTTPError>&) {
            presentEnterpriseAlertWithFontsLength(length);
        }));
}

void KXHomeListView::presentEnterpriseAlertWithFontsLength(qint64 length) {
    const QString size = packageSizeText(length);
    // The info is captured here together with the size, so a later change of the user's info does
    // not alter the addresses behind this alert.
    const QVariantMap info = user().evipInfo();
    Dispatch::runOnMain(this, [this, size, info] {
        QWidget* host = parentWidget() ? parentWidget() : this;
        auto* alert = new KXBaseAlertChooseView(QStringLiteral("确定下载该字体包文件么？"),
                                                QStringLiteral("文件需要%1左右空间").arg(size),
                                                QStringLiteral("取消"), QStringLiteral("确定"), host);
        // The alert hangs on the host, not on this list, so the list may be gone by the time the
        // user answers.
        QPointer<KXHomeListView> list(this);
        alert->isSureBlock = [list, info](bool sure) {
            if (!sure || !list) return;
            const QString key = list->isEnterpriseWait() ? QStringLiteral("unfont_download_url")
                                                         : QStringLiteral("download_url");
            // Only http(s) package addresses reach the browser.
            KXEnterpriseTool().browserDownloadZipWithUrlpath(info.value(key).toString());
        };
        Layout::pinEdges(alert);
        alert->show();
        alert->raise();
    });
}
