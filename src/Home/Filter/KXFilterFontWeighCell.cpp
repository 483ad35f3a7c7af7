/*
 * Lays out five weight buttons, fills them from the group's tags and reports clicks to the
 * delegate. setDataA pairs buttons and tags by position and reads the checked state from the
 * process-wide selection, so setClassStr must come before it. A click recolours the button and
 * passes its id and tooltip on; changing the selection is left to the delegate.
 */
#include "Home/Filter/KXFilterFontWeighCell.h"

#include "Home/Filter/KXFilterTagButton.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "Widgets/Images/KXImages.h"

namespace {

constexpr int kButtonWidth = 42;
constexpr int kButtonHeight = 24;
constexpr int kGap = 4;
constexpr int kLeft = 12;
const QColor kOff(248, 248, 248);

}  // namespace

KXFilterFontWeighCell::KXFilterFontWeighCell(QWidget* parent) : QWidget(parent) {
    // Light to heavy, so the row shows the grades it stands for.
    const QFont::Weight weights[] = {QFont::Light, QFont::Normal, QFont::Medium, QFont::Bold, QFont::Black};
    for (int i = 0; i < 5; ++i) {
        auto* b = new KXFilterTagButton(QString(), this);
        QFont f = systemFontOfSize(12);
        f.setWeight(weights[i]);
        b->setNormalFont(f);
        b->setNormalColor(QColor(49, 49, 49));
        b->setLayerBackgroundColor(kOff);
        b->setLayerCornerRadius(2);
        b->setAlternateImage(
            KXImages::pixmap(QStringLiteral("filterButtonSelected"), QSize(kButtonWidth, kButtonHeight)));
        connect(b, &QAbstractButton::clicked, this, [this, b] { weightBtnClick(b); });
        m_all << b;
    }
    // Names follow the grade, not the index: the group's fourth tag, index 3, lands on
    // m_fontweightBtn7.
    m_fontweightBtn1 = m_all[0];
    m_fontweightBtn3 = m_all[1];
    m_fontweightBtn5 = m_all[2];
    m_fontweightBtn7 = m_all[3];
    m_fontweightBtn8 = m_all[4];
    resize(250, 40);
    // Qt holds back a hidden widget's resize event until it is shown, so the buttons are placed
    // directly here.
    place();
}

void KXFilterFontWeighCell::setDataA(const QVariantList& tags) {
    m_dataA = tags;
    m_buttonA = m_all;
    const QStringList chosen =
        KXFilterVocabulary::ids(KXGlobalDataBase::sharedKXGlobalDataBase().filterD(), m_classStr);
    // Runs over the buttons, not the tags, so tags past the fifth are ignored.
    for (int i = 0; i < m_buttonA.size(); ++i) {
        KXFilterTagButton* b = m_buttonA.at(i);
        if (i < tags.size()) {
            const QVariantMap tag = tags.at(i).toMap();
            b->setIdentifier(Json::toText(tag.value(QStringLiteral("tagid"))));
            b->setTitle(tag.value(QStringLiteral("tagname")).toString());
            b->setToolTip(tag.value(QStringLiteral("tips")).toString());
            b->setVisible(true);
        } else {
            // A weight the group does not name has nothing to choose.
            b->setIdentifier(QString());
            b->setToolTip(QString());
            b->setVisible(false);
        }
        // The empty-id test keeps a button without a tag from being switched on by an empty entry
        // in the chosen list.
        const bool on = !b->identifier().isEmpty() && chosen.contains(b->identifier());
        b->setChecked(on);
        b->setLayerBackgroundColor(on ? Qt::white : kOff);
    }
}

void KXFilterFontWeighCell::resizeEvent(QResizeEvent*) {
    place();
}

// Buttons start 46 apart, at x = 12, 58, 104, 150 and 196, so the last ends at 238 within the
// initial width of 250. In a row 55 high, top is 15.
void KXFilterFontWeighCell::place() {
    const int top = (height() - kButtonHeight) / 2;
    for (int i = 0; i < m_all.size(); ++i)
        m_all.at(i)->setGeometry(kLeft + i * (kButtonWidth + kGap), top, kButtonWidth, kButtonHeight);
}

// Qt flips a checkable button before it emits clicked, so isChecked() is already the new state.
// The tooltip doubles as the weight's name.
void KXFilterFontWeighCell::weightBtnClick(KXFilterTagButton* button) {
    button->setLayerBackgroundColor(button->isChecked() ? Qt::white : kOff);
    if (m_delegate)
        m_delegate->KXFilterFontWeighCellBtnClick({m_classStr, button->identifier(), button->toolTip()});
}

// The 68-wide buttons start at x = 8, 84, 160 and 236, so the row needs a width of 304.
KXFilterViewCell::KXFilterViewCell(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < 4; ++i) {
        auto* b = new KXFilterTagButton(QString(), this);
        b->setGeometry(8 + i * 76, 8, 68, 24);
        m_buttons << b;
    }
}
