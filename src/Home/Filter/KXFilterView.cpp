/*
 * Shows a filter pane or the advanced sheet and passes changes of the tag selection to the owner.
 * selectedFilterType() picks the mode; the pane modes build the top bar, take one entry of
 * m_dataArray into m_classStr and m_tagsData, and fill m_bgView from them, so the data array has
 * to be set before a mode is chosen. Tag clicks change m_tagsDD under the group in m_classStr,
 * store it and go through tellOwner(). The owner may destroy the panel while it answers, so
 * handlers that go on afterwards check a QPointer first.
 */
#include "Home/Filter/KXFilterView.h"

#include "Home/Filter/KXFilterLayout.h"
#include "Home/Filter/KXFilterTagButton.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

namespace {

const QColor kGrey248(248, 248, 248);

}  // namespace

KXFilterView::KXFilterView(const QRect& frame, QWidget* parent) : KXBaseView(parent) {
    setGeometry(frame);
    // Alpha 51 of 255 makes a black veil of 20 percent over what lies beneath.
    setLayerBackgroundColor(QColor(0, 0, 0, 51));
}

// Defaulted here, where KXHTTPBUSINESS is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
KXFilterView::~KXFilterView() = default;

QList<KXFilterTagButton*> KXFilterView::paneButtons() const {
    if (!m_bgView) return {};
    return m_bgView->findChildren<KXFilterTagButton*>(QString(), Qt::FindDirectChildrenOnly);
}

KXFilterFontWeighCell* KXFilterView::weightCell() const {
    return m_bgView ? m_bgView->findChild<KXFilterFontWeighCell*>(QString(), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

KXAdvancedFilterView* KXFilterView::advancedView() const {
    return findChild<KXAdvancedFilterView*>(QString(), Qt::FindDirectChildrenOnly);
}

void KXFilterView::selectedFilterType(unsigned int mode) {
    // The topmost view is the sheet of an earlier selection: it goes.
    const QObjectList kids = children();
    // Qt keeps the topmost child last, so the walk starts at the end and skips children that are
    // not widgets. It stops at the first widget, sheet or not.
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w) continue;
        if (auto* sheet = qobject_cast<KXAdvancedFilterView*>(w)) {
            sheet->hide();
            sheet->setParent(nullptr);
            sheet->deleteLater();
        }
        break;
    }
    m_mode = mode;
    // The mode is not the entry's position: mode 1 reads entry 0, mode 3 entry 2 and mode 2 entry
    // 3. A number outside 1 to 4 stays in m_mode but builds nothing.
    switch (mode) {
        case 1:
            tagPane(0, false);
            break;
        case 3:
            tagPane(2, true);
            break;
        case 2:
            weightPane();
            break;
        case 4:
            advancedSheet();
            break;
        default:
            break;
    }
}

void KXFilterView::showTopBar() {
    if (!m_topAreaView) {
        m_topAreaView = new KXBaseView(this);
        m_topAreaView->setLayerBackgroundColor(Qt::white);
        Layout::anchor(m_topAreaView).left(0).right(0).top(0).height(40);

        m_titleLabel = new KXLabel(QStringLiteral("风格选项"), m_topAreaView);
        m_titleLabel->setFont(systemFontOfSize(12));
        QPalette pal = m_titleLabel->palette();
        pal.setColor(QPalette::WindowText, QColor(131, 131, 131));
        m_titleLabel->setPalette(pal);
        m_titleLabel->adjustSize();
        Layout::anchor(m_titleLabel).left(8).top(10);

        m_allSelectedBtn =
            KXBaseButton::buttonWithTitle(QStringLiteral("全部"), this, [this] { allSelectedBtnClick(); });
        m_allSelectedBtn->setParent(m_topAreaView);
        m_allSelectedBtn->resize(m_allSelectedBtn->sizeHint());
        Layout::anchor(m_allSelectedBtn).top(10).right(47);

        auto* separator = new KXBaseView(m_topAreaView);
        separator->setLayerBackgroundColor(QColor(225, 225, 225));
        Layout::anchor(separator).top(10).right(39).size(1, 12);

        m_clearSelectedBtn =
            KXBaseButton::buttonWithTitle(QStringLiteral("清除"), this, [this] { clearSelectedBtnClick(); });
        m_clearSelectedBtn->setParent(m_topAreaView);
        m_clearSelectedBtn->resize(m_clearSelectedBtn->sizeHint());
        Layout::anchor(m_clearSelectedBtn).top(10).right(8);

        m_bgView = new KXBaseView(this);
        m_bgView->setLayerBackgroundColor(Qt::white);

        m_cancelBtn =
            KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("filterviewClose"), QSize(48, 20)),
                                          this, [this] { filterviewCloseClick(); });
        m_cancelBtn->setParent(this);
        m_cancelBtn->setLayerBackgroundColor(Qt::white);
        m_cancelBtn->setLayerCornerRadius(5);
    }
    // Children added to a parent that is already on screen stay hidden until show() is called on
    // them.
    m_topAreaView->show();
    m_bgView->show();
    m_cancelBtn->show();
    clearButtonArea();
    // A starting size for zero tags. tagPane() places the area again once it knows the count; the
    // weight pane, or a pane without data, keeps this one.
    placeButtonArea(0);
}

void KXFilterView::placeButtonArea(int n) {
    const int h = KXFilterLayout::paneAreaHeight(n);
    Layout::anchor(m_bgView).left(0).right(0).top(40).height(h);
    // The 40 is the height of the top bar. Up to 16 tags the close button overlaps the area by 3:
    // with h = 80, 16 tags put it at 117 and 17 tags at 120.
    const int closeTop = 40 + h - (n > 16 ? 0 : 3);
    Layout::anchor(m_cancelBtn).centerX().top(closeTop).size(48, 20);
    m_cancelBtn->raise();
}

void KXFilterView::clearButtonArea() {
    if (!m_bgView) return;
    for (QWidget* w : m_bgView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->hide();
        // deleteLater() leaves the widget alive until the event loop runs. Detaching it now keeps
        // paneButtons() and weightCell() from finding old children beside the new ones.
        w->setParent(nullptr);
        w->deleteLater();
    }
}

// Loads the group name and its tags for the current language. False means the two language lists
// are not there, and the members keep their former values. A position past the end still returns
// true but leaves both empty, as firstKey() and first() must not be called on an empty map.
bool KXFilterView::takeLanguageEntry(int position) {
    if (m_dataArray.size() < 2) return false;
    const QVariantList language = m_dataArray.value(global().isEnLanguage() ? 0 : 1).toList();
    const QVariantMap entry = language.value(position).toMap();
    m_classStr = entry.isEmpty() ? QString() : entry.firstKey();
    m_tagsData = entry.isEmpty() ? QVariantList() : entry.first().toList();
    return true;
}

void KXFilterView::tagPane(int position, bool typePane) {
    showTopBar();
    if (!takeLanguageEntry(position)) return;
    // The checked state comes from the process-wide dictionary, not from m_tagsDD, so a new panel
    // shows earlier choices.
    const QStringList chosen = KXFilterVocabulary::ids(global().filterD(), m_classStr);
    QList<int> widths = KXFilterLayout::titleWidths(m_tagsData);
    // All frames are worked out before the loop because the pictures are requested at the final
    // button size. The loop needs one frame for each tag, in the same order.
    const QList<QRect> frames = KXFilterLayout::paneFrames(
        widths, typePane ? KXFilterLayout::Pane::Type : KXFilterLayout::Pane::Style);
    for (int i = 0; i < m_tagsData.size(); ++i) {
        const QVariantMap tag = m_tagsData.at(i).toMap();
        auto* b = new KXFilterTagButton(tag.value(QStringLiteral("tagname")).toString(), m_bgView);
        const qint64 tagNumber = Json::toInt(tag.value(QStringLiteral("tagid")));
        b->setIdentifier(QString::number(tagNumber));
        b->setNormalFont(systemFontOfSize(12));
        b->setNormalColor(QColor(49, 49, 49));
        b->setImage(KXImages::pixmap(QStringLiteral("filterbtnnormalbg"), frames.at(i).size()));
        b->setAlternateImage(KXImages::pixmap(QStringLiteral("filterButtonSelected"), frames.at(i).size()));
        b->setLayerBackgroundColor(kGrey248);
        b->setChecked(chosen.contains(b->identifier()));
        b->setGeometry(frames.at(i));
        b->show();
        connect(b, &QAbstractButton::clicked, this, [this, b] { btnClick(b); });
    }
    placeButtonArea(int(m_tagsData.size()));
}

void KXFilterView::weightPane() {
    showTopBar();
    m_titleLabel->setText(QStringLiteral("字重选项"));
    m_titleLabel->adjustSize();
    auto* cell = new KXFilterFontWeighCell;
    cell->setDelegate(this);
    if (takeLanguageEntry(3)) {
        cell->setClassStr(m_classStr);
        cell->setDataA(m_tagsData);
        cell->setParent(m_bgView);
        Layout::anchor(cell).left(0).right(0).top(0).height(40);
        cell->show();
    } else {
        // The cell was never given a parent, so nothing else would delete it.
        cell->deleteLater();
    }
}

void KXFilterView::advancedSheet() {
    auto* sheet = new KXAdvancedFilterView;
    sheet->setTypeNum(m_typeNum);
    sheet->setDelegate(this);
    sheet->setDataArray(m_dataArray);
    // The sheet fills the panel, so the bar goes. The label and both buttons are its children and
    // die with it; their plain pointers are cleared here, and the null bar makes showTopBar()
    // build a new one.
    if (m_topAreaView) {
        m_topAreaView->hide();
        m_topAreaView->deleteLater();
        m_topAreaView = nullptr;
        m_titleLabel = nullptr;
        m_allSelectedBtn = nullptr;
        m_clearSelectedBtn = nullptr;
    }
    sheet->setParent(this);
    Layout::pinEdges(sheet);
    sheet->show();
    sheet->raise();
}

void KXFilterView::tellOwner() {
    KXFilterViewDelegate* owner = delegate();
    if (!owner) return;
    m_tagsDD.tellOwner(m_tagsStr, [owner](const QVariantMap& tags) { owner->filterViewTagsClick(tags); });
}

void KXFilterView::report(const QString& name, const QVariant& key) {
    if (!m_httpR) m_httpR = std::make_unique<KXHTTPBUSINESS>(this);
    KXFilterVocabulary::sendFilterReport(*m_httpR, name, key);
}

void KXFilterView::btnClick(KXFilterTagButton* button) {
    // Everything needed from the button is read before the owner is told, since its answer may
    // delete the button. The click has already switched the checked state, so "on" is the new
    // state, and only switching on is reported.
    const QString id = button->identifier();
    const bool on = button->isChecked();
    const QString title = button->title();
    m_tagsDD.toggle(m_classStr, id);
    m_tagsDD.store();
    QPointer<KXFilterView> self(this);
    tellOwner();
    if (self && on) report(title, id.toLongLong());
}

void KXFilterView::KXFilterFontWeighCellBtnClick(const KXFilterWeightEvent& event) {
    m_tagsDD.toggle(event.group, event.weightId);
    QPointer<KXFilterView> self(this);
    tellOwner();
    // Storing and reporting both use members, so they are skipped when the owner has destroyed the
    // panel.
    if (!self) return;
    m_tagsDD.store();
    if (!event.weightName.isEmpty()) report(event.weightName, event.weightId);
}

void KXFilterView::allSelectedBtnClick() {
    if (m_classStr.isEmpty()) return;  // no pane has named a group yet
    QStringList ids;
    // In mode 2 the pane holds a weight cell and no tag buttons, so this loop gives no ids; the
    // branch below sets the group instead.
    for (KXFilterTagButton* b : paneButtons()) {
        b->setChecked(true);
        ids << b->identifier();
    }
    m_tagsDD.setGroup(m_classStr, ids);
    m_tagsDD.store();
    if (m_mode == 2) {
        // Every grade, whatever the ids of the five buttons.
        m_tagsDD.setGroup(m_classStr, {"1", "2", "3", "4", "5", "6", "7", "8"});
        m_tagsDD.store();
        clearButtonArea();
        weightPane();
    }
    tellOwner();
}

void KXFilterView::clearSelectedBtnClick() {
    // With nothing chosen in this group there is nothing to clear, and the owner is not told.
    if (!m_tagsDD.dictionary().contains(m_classStr)) return;
    m_tagsDD.removeGroup(m_classStr);
    m_tagsDD.store();
    clearButtonArea();
    selectedFilterType(m_mode);
    tellOwner();
}

void KXFilterView::filterviewCloseClick() {
    hide();
    setParent(nullptr);
    // The click comes from m_cancelBtn, a child of this view. Deleting at once would destroy the
    // button while its signal is still being handled.
    deleteLater();
}

void KXFilterView::filterViewTagsClick(const QVariantMap& tags) {
    // The sheet's working dictionary becomes the panel's, shared or not as it is.
    if (KXAdvancedFilterView* sheet = advancedView())
        m_tagsDD = sheet->selection();
    else
        m_tagsDD.adopt(tags);
    tellOwner();
}
