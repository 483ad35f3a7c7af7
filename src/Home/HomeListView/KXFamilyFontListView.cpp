#include "Home/HomeListView/KXFamilyFontListView.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QLabel>

namespace {

void paintBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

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

KXFamilyFontListView::KXFamilyFontListView(QWidget* parent) : KXBaseView(parent), m_list(this) {
    setupUI();
    m_list.attachTable(m_table, QString::fromLatin1(kCellIdentifier));
    m_list.setFamilyRows(false);
    m_list.setRowHeightSource([this] { return m_cellHeight; });
    m_list.setOwner(ownerActions([this] { return familyDelegate(); }));

    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    auto theme = Dispatch::bound(this, [this] { themeClick(); });
    center.addObserver(QStringLiteral("KXHomeSearchViewThemeBtnClick"), this,
                       [theme](const KXNotification&) { theme(); });
    center.addObserver(QStringLiteral("KXHomeListViewThemeBtnClick"), this,
                       [theme](const KXNotification&) { theme(); });
    auto refreshRow = Dispatch::bound(this, [this](const QVariantMap& info) {
        if (info.contains(QStringLiteral("rowNum")))
            refreshowCell(info.value(QStringLiteral("rowNum")).toInt());
    });
    center.addObserver(QStringLiteral("refresHomefontViewCell"), this,
                       [refreshRow](const KXNotification& n) { refreshRow(n.userInfo); });
    auto reloadAll = Dispatch::bound(this, [this] { m_table->reloadData(); });
    center.addObserver(QStringLiteral("removeFromSuperviewWithoutNeedingDisplay"), this,
                       [reloadAll](const KXNotification&) { reloadAll(); });
}

KXFamilyFontListView::~KXFamilyFontListView() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

void KXFamilyFontListView::setupUI() {
    m_titleNameLabel = new QLabel(this);
    QFont titleFont = m_titleNameLabel->font();
    titleFont.setPointSize(16);
    m_titleNameLabel->setFont(titleFont);
    Layout::anchor(m_titleNameLabel).top(20).left(10).size(220, 20);

    m_titleNumLabel = new QLabel(this);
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
    m_table->reloadData();
}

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
    m_list.setRows(std::move(rows));
    themeClick();
}

std::vector<KXFontBaseModelPtr> KXFamilyFontListView::dataArray() const {
    std::vector<KXFontBaseModelPtr> out;
    for (const KXFontEntry& e : m_list.rows()) out.push_back(e.first());
    return out;
}

void KXFamilyFontListView::bottomViewSliderValueChange(double x) {
    m_cellHeight = x >= 0.5 ? 180 * x : std::max(75.0, 20 * x + 75);
    m_table->reloadData();
}

void KXFamilyFontListView::bottomViewChangeStr(const QString& text) {
    m_customStr = text;
    changeFontImage();
}

std::optional<std::pair<int, int>> KXFamilyFontListView::imageRange(int firstVisible, int count) {
    const int start = firstVisible < kImageLead ? 0 : firstVisible - kImageLead;
    const int length = start + kImageWindow >= count ? count - start : kImageWindow;
    if (start > count || length > count || length <= 0) return std::nullopt;
    return std::make_pair(start, length);
}

void KXFamilyFontListView::changeFontImage() {
    if (m_list.count() == 0 || m_customStr.isEmpty()) return;
    m_table->reloadData();
    const auto range = imageRange(m_table->rowsInVisibleRect().location, m_list.count());
    if (!range) return;
    QStringList ids;
    for (int r = range->first; r < range->first + range->second; ++r)
        ids << QString::number(m_list.recordAt(r)->fontid);
    if (!m_business) m_business = std::make_unique<KXHTTPBUSINESS>();
    const int request = ++m_imageRequest;
    m_business->GetFontImgsByString(
        m_customStr, ids,
        Dispatch::bound(this,
                        [this, request, range](const QVariantMap& answer) {
                            // Only the answer of the latest text counts.
                            if (request != m_imageRequest ||
                                answer.value(QStringLiteral("errcode")).toInt() != 0)
                                return;
                            const QVariantList lists = answer.value(QStringLiteral("quorvel_data"))
                                                           .toMap()
                                                           .value(QStringLiteral("lists"))
                                                           .toList();
                            getNewShowData(lists, range->first, range->second);
                        }),
        [](const KXHTTPError&) {});
}

void KXFamilyFontListView::getNewShowData(const QVariantList& lists, int start, int length) {
    // Few rows (at most 100): matched here, on the main thread, where records change.
    QHash<int, QVariantMap> byId;
    for (const QVariant& v : lists) {
        const QVariantMap item = v.toMap();
        const int id = item.value(QStringLiteral("fontid")).toInt();
        if (!byId.contains(id)) byId.insert(id, item);
    }
    QList<int> rows;
    for (int r = start; r < start + length && r < m_list.count(); ++r) {
        const KXFontBaseModelPtr m = m_list.recordAt(r);
        auto it = byId.constFind(m->fontid);
        if (it == byId.cend()) continue;
        m->image = it->value(QStringLiteral("image")).toString();
        m->night_image = it->value(QStringLiteral("night_image")).toString();
        m->isnew_imgage = QString();
        rows << r;
    }
    m_list.reloadRows(rows);
}

void KXFamilyFontListView::refreshowCell(int row) {
    if (row < 0 || row >= m_list.count()) return;
    m_list.reloadRow(row);
}
