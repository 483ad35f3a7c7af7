/*
 * Builds a fixed row of four toggle buttons from kTopics and marks those found in the shared
 * selection. That selection is read once, in the constructor; afterwards each click recolours its
 * button and hands {title: id} to the delegate, leaving the dictionary itself alone.
 */
#include "Home/Filter/KXHomeFilterViewTopicCell.h"

#include "Home/Filter/KXFilterTagButton.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "Widgets/Images/KXImages.h"

// The constructor assigns the named buttons by position, so reordering these entries also changes
// which button hotBtn() and the others return.
const KXHomeFilterViewTopicCell::Topic KXHomeFilterViewTopicCell::kTopics[4] = {
    {"热门", "901"}, {"最新", "902"}, {"免费", "903"}, {"晴岚", "904"}};

namespace {
const QColor kTopicOff(248, 248, 248);
}

KXHomeFilterViewTopicCell::KXHomeFilterViewTopicCell(QWidget* parent) : QWidget(parent) {
    const QStringList chosen = KXFilterVocabulary::ids(KXGlobalDataBase::sharedKXGlobalDataBase().filterD(),
                                                       KXFilterVocabulary::kTopicGroup);
    QList<KXFilterTagButton*> made;
    for (int i = 0; i < 4; ++i) {
        auto* b = new KXFilterTagButton(QString::fromUtf8(kTopics[i].title), this);
        b->setIdentifier(QString::fromLatin1(kTopics[i].id));
        b->setNormalFont(systemFontOfSize(12));
        b->setNormalColor(QColor(49, 49, 49));
        b->setLayerCornerRadius(2);
        b->setAlternateImage(KXImages::pixmap(QStringLiteral("filterButtonSelected"), QSize(40, 24)));
        // Buttons 40 wide at a step of 46 leave gaps of 6: they start at x = 10, 56, 102 and 148.
        b->setGeometry(10 + i * 46, 11, 40, 24);
        // Only a non-empty topic choice marks the buttons.
        b->setChecked(!chosen.isEmpty() && chosen.contains(b->identifier()));
        b->setLayerBackgroundColor(b->isChecked() ? QColor(Qt::white) : kTopicOff);
        connect(b, &QAbstractButton::clicked, this, [this, b] { topicBtnClick(b); });
        made << b;
    }
    m_hotBtn = made[0];
    m_newestBtn = made[1];
    m_freeBtn = made[2];
    m_qinglanBtn = made[3];
    m_qinglanBtn->setToolTip(QStringLiteral("晴岚字体"));
}

void KXHomeFilterViewTopicCell::topicBtnClick(KXFilterTagButton* button) {
    // The button has already toggled when clicked arrives, so the fill follows the new state.
    button->setLayerBackgroundColor(button->isChecked() ? QColor(Qt::white) : kTopicOff);
    if (m_delegate) m_delegate->filterViewTopicCellClick({{button->title(), button->identifier()}});
}
