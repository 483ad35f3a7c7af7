/*
 * Shows one family's fonts by giving a KXFontListController a table, single-font rows and the
 * owner's actions. Data comes in through refreshListWithFamily or refreshListWithData, which fill
 * the header, hand the rows to the controller and reload the table. Theme, row and reload
 * notifications lead to the same few refresh methods. The widgets must exist before the controller
 * gets its table, which is why the constructor runs setupUI first.
 */
#include "Home/HomeListView/KXFamilyFontListView.h"

#include <QPointer>
#include "Home/Collections/KXCollectionServices.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>

namespace {

void paintBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Base, colour);  // a scroll area's viewport fills with Base
    w->setPalette(p);
    // Without this a plain child widget does not fill itself with its palette's background.
    w->setAutoFillBackground(true);
}

}  // namespace

// Takes a getter, not a delegate: it is asked at each click, so a delegate set later, replaced or
// gone is handled without building the actions again.
KXFontListController::Owner KXFamilyFontListView::ownerActions(
    std::function<KXHomeListViewDelegate*()> owner) {
    KXFontListController::Owner actions;
    actions.loginClick = [owner] {
        if (auto* d = owner()) d->loginClick();
    };
    actions.openMember = [owner] {
        if (auto* d = owner()) d->KXMemberListViewOpenMemberClick();
    };
    return actions;
}

// The list is held as a plain pointer, so it must live as long as anchor does; here it is a member
// of the widget passed as anchor.
std::function<void(const KXFontBaseModelPtr&)> KXFamilyFontListView::collectAction(
    QWidget* anchor, KXFontListController* list) {
    return collectAction(anchor, [list](int row) { list->reloadRow(row); });
}

std::function<void(const KXFontBaseModelPtr&)> KXFamilyFontListView::collectAction(
    QWidget* anchor, std::function<void(int)> refreshRow) {
    // The returned function may be kept longer than the widget, so the widget is watched and a
    // call after its end does nothing.
    QPointer<QWidget> guard(anchor);
    return [guard, refreshRow = std::move(refreshRow)](const KXFontBaseModelPtr& model) {
        if (!guard || !model) return;
        KXCollectionServices::current().showFontGroupAdd(guard, model->fontid, int(model->rowNum),
                                                         Dispatch::bound(guard, refreshRow));
    };
}

KXFamilyFontListView::KXFamilyFontListView(QWidget* parent) : KXBaseView(parent), m_list(this) {
    setupUI();
    m_list.attachTable(m_table, QString::fromLatin1(kCellIdentifier));
    m_list.setFamilyRows(false);
    // Asked through a function at each layout, so a new m_cellHeight counts from the next reload
    // without telling the controller.
    m_list.setRowHeightSource([this] { return m_cellHeight; });
    KXFontListController::Owner owner = ownerActions([this] { return familyDelegate(); });
    owner.collect = collectAction(this, &m_list);
    // The detail page covers the area the family list lies in.
    owner.detailHost = [this] { return parentWidget() ? parentWidget() : static_cast<QWidget*>(this); };
    m_list.setOwner(std::move(owner));

    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    // One bound function serves both theme notifications, whichever of the two views sent it.
    auto theme = Dispatch::bound(this, [this] { themeClick(); });
    center.addObserver(QStringLiteral("KXHomeSearchViewThemeBtnClick"), this,
                       [theme](const KXNotification&) { theme(); });
    center.addObserver(QStringLiteral("KXHomeListViewThemeBtnClick"), this,
                       [theme](const KXNotification&) { theme(); });
    auto refreshRow = Dispatch::bound(this, [this](const QVariantMap& info) {
        // A notification without a row number is ignored; toInt() would turn the missing value
        // into row 0.
        if (info.contains(QStringLiteral("rowNum")))
            refreshowCell(info.value(QStringLiteral("rowNum")).toInt());
    });
    center.addObserver(QStringLiteral("refresHomefontViewCell"), this,
                       [refreshRow](const KXNotification& n) { refreshRow(n.userInfo); });
    auto reloadAll = Dispatch::bound(this, [this] { m_table->reloadData(); });
    center.addObserver(QStringLiteral("removeFromSuperviewWithoutNeedingDisplay"), this,
                       [reloadAll](const KXNotification&) { reloadAll(); });
}

// Observers are registered under this, so the one call takes off all of them.
KXFamilyFontListView::~KXFamilyFontListView() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

// The header takes the top 50 px: titles from 20 to 40, the line at 49, the table from 50 down.
void KXFamilyFontListView::setupUI() {
    m_titleNameLabel = new KXLabel(this);
    QFont titleFont = m_titleNameLabel->font();
    titleFont.setPointSize(16);
    m_titleNameLabel->setFont(titleFont);
    Layout::anchor(m_titleNameLabel).top(20).left(10).size(220, 20);

    m_titleNumLabel = new KXLabel(this);
    QFont countFont = m_titleNumLabel->font();
    countFont.setPointSize(12);
    m_titleNumLabel->setFont(countFont);
    m_titleNumLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_titleNumLabel->setStyleSheet(QStringLiteral("color: rgb(180, 180, 180);"));
    Layout::anchor(m_titleNumLabel).top(20).right(10).size(60, 20);

    m_bottomLine = new QWidget(this);
    Layout::anchor(m_bottomLine).top(49).left(8).right(8).height(1);

    m_table = new TableView(this);
    m_table->setSelectionHighlight(false);
    Layout::anchor(m_table).top(50).left(0).right(0).bottom(0);
    // Last, because themeClick paints each of the widgets made above.
    themeClick();
}

void KXFamilyFontListView::themeClick() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    paintBackground(this, theme.RightBGC());
    paintBackground(m_table, theme.RightBGC());
    paintBackground(m_table->viewport(), theme.RightBGC());
    paintBackground(m_bottomLine, theme.filterViewTopline());
    QPalette p = m_titleNameLabel->palette();
    p.setColor(QPalette::WindowText, theme.familyFontListViewTitleColor());
    m_titleNameLabel->setPalette(p);
    // The visible rows are made again so that they are laid out under the new theme.
    // refreshListWithData relies on this reload too.
    m_table->reloadData();
}

// Copies are made at each call, so flags and pictures written here stay off the owner's records
// and do not carry over to the next opening.
void KXFamilyFontListView::refreshListWithFamily(const KXFontEntry& family) {
    std::vector<KXFontBaseModelPtr> copies;
    copies.reserve(family.count());
    for (const KXFontBaseModelPtr& f : family.fonts) copies.push_back(f->copy());
    refreshListWithData(copies);
}

// An empty list leaves the former title and sets the count to 0. Otherwise the first record names
// the family and must not be null; null records after it get no row.
void KXFamilyFontListView::refreshListWithData(const std::vector<KXFontBaseModelPtr>& fonts) {
    if (!fonts.empty()) {
        const KXFontBaseModelPtr& first = fonts.front();
        m_titleNameLabel->setText(first->sort_name.isEmpty() ? first->fontname : first->sort_name);
    }
    m_titleNumLabel->setText(QStringLiteral("%1款字体").arg(fonts.size()));
    KXFontEntryList rows;
    rows.reserve(fonts.size());
    for (const KXFontBaseModelPtr& f : fonts)
        if (f) rows.emplace_back(f);
    // setRows does not reload the table; the themeClick that follows does.
    m_list.setRows(std::move(rows));
    themeClick();
}

// Each row holds a single font here, so first() of each entry gives the whole list.
std::vector<KXFontBaseModelPtr> KXFamilyFontListView::dataArray() const {
    std::vector<KXFontBaseModelPtr> out;
    for (const KXFontEntry& e : m_list.rows()) out.push_back(e.first());
    return out;
}

// From 0.5 up the height is 180 times the value, so 0.5 gives 90 and 1 gives 180. Below that it
// grows slowly from 75: 0.4 gives 83. The max keeps 75 as the floor for a negative value.
void KXFamilyFontListView::bottomViewSliderValueChange(double x) {
    m_cellHeight = x >= 0.5 ? 180 * x : std::max(75.0, 20 * x + 75);
    m_table->reloadData();
}

void KXFamilyFontListView::bottomViewChangeStr(const QString& text) {
    // Stored first, because changeFontImage reads the text from this field.
    m_customStr = text;
    changeFontImage();
}

// The number may come from a notification that does not say which list it means, so it can lie
// past this family's end.
void KXFamilyFontListView::refreshowCell(int row) {
    if (row < 0 || row >= m_list.count()) return;
    m_list.reloadRow(row);
}
