/*
 * Turns one group's tag list into toggle buttons and carries their clicks outwards. setDataA()
 * stores the tags and setUPUI() rebuilds the whole row, reading the group name and list kind as
 * they stand at that moment, so setClassStr() and setTypeNum() have to come before setDataA(). The
 * checked marks come from the shared filter dictionary and are taken only while building. A click
 * runs through btnClick(), which clears the rest of a single-choice group, tells the delegate,
 * recolours the button and may send a report.
 */
#include "Home/Filter/KXHomeFilterViewListCell.h"

#include "Home/Filter/KXFilterLayout.h"
#include "Home/Filter/KXFilterTagButton.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Images/KXImages.h"

namespace {

const QColor kListCellOff(248, 248, 248);
const QColor kHover(236, 236, 236);
const QColor kListCellOn(255, 255, 255);

}  // namespace

KXHomeFilterViewListCell::KXHomeFilterViewListCell(QWidget* parent) : QWidget(parent) {}

KXHomeFilterViewListCell::~KXHomeFilterViewListCell() = default;

void KXHomeFilterViewListCell::setDataA(const QVariantList& tags) {
    m_dataA = tags;
    setUPUI();
}

QList<KXFilterTagButton*> KXHomeFilterViewListCell::buttons() const {
    return findChildren<KXFilterTagButton*>(QString(), Qt::FindDirectChildrenOnly);
}

KXFilterTagButton* KXHomeFilterViewListCell::buttonForTag(const QString& id) const {
    for (KXFilterTagButton* b : buttons())
        if (b->identifier() == id) return b;
    return nullptr;
}

void KXHomeFilterViewListCell::setUPUI() {
    // Old buttons are detached at once, not just scheduled for deletion, because buttons() and
    // buttonForTag() search the direct children and would otherwise still find them beside the new
    // ones.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();  // the click that rebuilt the row may still be running in it
        child->setParent(nullptr);
    }
    const QStringList chosen =
        KXFilterVocabulary::ids(KXGlobalDataBase::sharedKXGlobalDataBase().filterD(), m_classStr);
    const bool personal = m_classStr == KXFilterVocabulary::kPersonalGroup;
    const QVariantList shown =
        KXFilterVocabulary::offeredTags(m_dataA, KXFilterVocabulary::Viewer::current(), m_typeNum);
    // The loop below reads one frame per offered tag by index, so widths and frames must come from
    // the filtered list and not from m_dataA.
    const QList<QRect> frames = KXFilterLayout::tagRowFrames(KXFilterLayout::titleWidths(shown), personal);
    for (int i = 0; i < shown.size(); ++i) {
        const QVariantMap tag = shown.at(i).toMap();
        const QString name = tag.value(QStringLiteral("tagname")).toString();
        const QString id = Json::toText(tag.value(QStringLiteral("tagid")));
        auto* b = new KXFilterTagButton(name, this);
        b->setIdentifier(id);
        b->setNormalFont(systemFontOfSize(12));
        const bool hot = Json::toInt(tag.value(QStringLiteral("is_hot"))) != 0 && m_typeNum != 10;
        b->setNormalColor(hot ? QColor(255, 61, 0) : QColor(49, 49, 49));
        // The length counts UTF-16 units: a name of 7 takes the second picture, one of 8 the
        // first. The frame's size is passed along, so the frames must be known before this point.
        b->setAlternateImage(KXImages::pixmap(
            name.size() >= 8 ? QStringLiteral("bgfiltertagSelect") : QStringLiteral("filterButtonSelected"),
            frames.at(i).size()));
        b->setToolTip(tag.contains(QStringLiteral("tips")) ? tag.value(QStringLiteral("tips")).toString()
                                                           : name);
        b->setDelegate(this);
        b->setLayerBackgroundColor(kListCellOff);
        if (chosen.contains(id)) {
            b->setChecked(true);
            b->setLayerBackgroundColor(kListCellOn);
        }
        b->setLayerCornerRadius(2);
        b->setGeometry(frames.at(i));
        b->show();
        // Qt emits clicked after a checkable button has toggled, so btnClick() sees the new state
        // in isChecked().
        connect(b, &QAbstractButton::clicked, this, [this, b] { btnClick(b); });
    }
}

void KXHomeFilterViewListCell::btnClick(KXFilterTagButton* button) {
    const QString id = button->identifier();
    if (m_classKey == KXFilterVocabulary::kCopyrightKind) {
        KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
        QVariantMap shared = global.filterD();
        const QStringList list = KXFilterVocabulary::ids(shared, m_classStr);
        // Single choice: with "12" chosen and "15" clicked, the other buttons are switched off and
        // the group is emptied before the owner hears of "15". Clicking "12" again skips this,
        // since the list contains it.
        if (shared.contains(m_classStr) && !list.isEmpty() && !list.contains(id)) {
            for (KXFilterTagButton* other : buttons()) {
                if (other == button) continue;
                other->setChecked(false);
                other->setLayerBackgroundColor(kListCellOff);
            }
            // The dictionary was fetched into a local map, so the change counts only once it is
            // written back; the other groups go back unchanged.
            shared.insert(m_classStr, QVariantList());
            global.setFilterD(shared);
        }
    }
    // The owner may rebuild this row while it is told; read the state first.
    const bool on = button->isChecked();
    const QString title = button->title();
    // The guard turns null if the button is destroyed during the owner's call, and the recolouring
    // is then skipped.
    QPointer<KXFilterTagButton> guard(button);
    if (m_delegate) m_delegate->filterViewCellTagClick({{m_classStr, id}});
    if (guard) guard->setLayerBackgroundColor(on ? kListCellOn : kListCellOff);
    // Switching a tag off is not reported, nor is anything in the personal group. The service
    // object is made at the first report and reused.
    if (on && m_classStr != KXFilterVocabulary::kPersonalGroup) {
        if (!m_httpR) m_httpR = std::make_unique<KXHTTPBUSINESS>(this);
        KXFilterVocabulary::sendFilterReport(*m_httpR, title, id);
    }
}

void KXHomeFilterViewListCell::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // A checked button keeps its own fill under the mouse.
    if (!button->isChecked()) button->setLayerBackgroundColor(kHover);
}

void KXHomeFilterViewListCell::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (!button->isChecked()) button->setLayerBackgroundColor(kListCellOff);
}
