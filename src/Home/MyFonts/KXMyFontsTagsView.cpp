/*
 * Turns tag records into chips, places them row by row, and passes clicks and the height it needs
 * on to a delegate. setupData and addTagButton both make chips through makeChip, keep them in
 * m_tagsArray in display order and end in layoutTags. That pass places the chips and the strip and
 * then calls report; a delegate that resizes the bar in answer brings on resizeEvent and another
 * pass, which goes on until the height stops changing. The checked state of the expand button is
 * the record of whether the bar is expanded, and layoutTags reads it to pick the height.
 */
#include "Home/MyFonts/KXMyFontsTagsView.h"

#include "Home/MyFonts/KXMyFontsTag.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Images/KXImages.h"

#include <QPushButton>
#include <QResizeEvent>

const QColor KXMyFontsTagsView::kCreateYellow(255, 224, 43);
const QColor KXMyFontsTagsView::kCreateHover(255, 216, 32);

namespace {
const QString kLaunchImage = QStringLiteral(" launchTagButton");  // the name begins with a blank
const QString kCloseImage = QStringLiteral("closeTagButton");
}  // namespace

KXMyFontsTagsView::KXMyFontsTagsView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXMyFontsTagsView"));
}

// Builds the strip and its button on first use and gives the strip the theme's background on each
// call. Both fields are set before placeStrip runs, because placeStrip uses them directly.
KXBaseView* KXMyFontsTagsView::bottomView() {
    if (!m_bottomView) {
        m_bottomView = new KXBaseView(this);
        m_bottomView->setObjectName(QStringLiteral("tagsBottomView"));
        m_launchCloseBtn = new QPushButton(m_bottomView);
        m_launchCloseBtn->setObjectName(QStringLiteral("launchCloseBtn"));
        m_launchCloseBtn->setCheckable(true);
        m_launchCloseBtn->setFlat(true);
        m_launchCloseBtn->setFocusPolicy(Qt::NoFocus);
        m_launchCloseBtn->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        m_launchCloseBtn->setIconSize(QSize(60, 15));
        m_launchCloseBtn->setIcon(KXImages::icon(kLaunchImage));
        connect(m_launchCloseBtn, &QPushButton::clicked, this, [this] { selectorlaunchCloseBtnClick(); });
        placeStrip(22);
    }
    m_bottomView->setLayerBackgroundColor(theme().RightBGC());
    return m_bottomView;
}

void KXMyFontsTagsView::placeStrip(int h) {
    // Its bottom edge 1 point above the bar's; the button centred on the strip's bottom edge.
    m_bottomView->setGeometry(0, height() - 1 - h, width(), h);
    m_launchCloseBtn->setGeometry((width() - 60) / 2, h - 15, 60, 15);
}

KXMyFontsTag* KXMyFontsTagsView::makeChip(const QVariantMap& record) {
    auto* chip = new KXMyFontsTag(
        Json::toText(record.value(QStringLiteral("tag_name"))), [this](KXMyFontsTag* c) { tagBtnClick(c); },
        this);
    chip->setCornerRadius(2);
    chip->setBorderNormalColor(Qt::transparent);
    chip->setBorderWidth(1);
    chip->setBorderHighlightColor(kCreateYellow);
    chip->setBackgroundNormalColor(theme().myFontsTagNormoalColor());
    chip->setBackgroundHighlightColor(theme().myFontsTagSelectedColor());
    chip->setHoverBgColor(theme().myFontsTagHoverColor());
    chip->setTitleNormalColor(theme().myFontsTagTitleColor());
    // The "id" of a record wins over its "tag_id"; a record that has only "tag_id", such as a
    // fixed chip of the page, is known by that.
    const QString id = record.contains(QStringLiteral("id"))
                           ? Json::toText(record.value(QStringLiteral("id")))
                           : Json::toText(record.value(QStringLiteral("tag_id")));
    chip->setIdentifier(id);
    if (record.contains(QStringLiteral("tips")))
        chip->setToolTip(Json::toText(record.value(QStringLiteral("tips"))));
    // Later steps win: the local-fonts chip keeps its icon even when marked default.
    const QString name = chip->title();
    // These colours must come after the theme colours set above, which would otherwise replace
    // them.
    if (Json::toText(record.value(QStringLiteral("id"))) == KXMyFontsTag::kCreateTitle) {
        chip->setImageStr(QStringLiteral("addTagsButton"));
        chip->setBackgroundNormalColor(kCreateYellow);
        chip->setHoverBgColor(kCreateHover);
    }
    if (name == QStringLiteral("喜欢的字体") || Json::toInt(record.value(QStringLiteral("is_default"))) != 0)
        chip->setImageStr(QStringLiteral("likeFontsTag"));
    if (name == QStringLiteral("本地字体")) chip->setImageStr(QStringLiteral("localFontsTag"));
    if (name == QStringLiteral("最近常用")) chip->setImageStr(QStringLiteral("myFontsRecent"));
    // Qt leaves a child hidden when it is added to a parent already on screen, so each new chip
    // has to be shown.
    chip->show();
    return chip;
}

void KXMyFontsTagsView::setupData(const QVariantList& records) {
    if (records.isEmpty()) return;
    // The old chips are deleted later, from the event loop: a rebuild may be started by the click
    // of one of these chips, whose code is then still running.
    for (KXMyFontsTag* chip : std::as_const(m_tagsArray)) chip->deleteLater();
    m_tagsArray.clear();
    QVariantList all = records;
    all.prepend(QVariantMap{{QStringLiteral("tag_name"), KXMyFontsTag::kCreateTitle},
                            {QStringLiteral("id"), KXMyFontsTag::kCreateTitle}});
    for (const QVariant& record : std::as_const(all)) {
        KXMyFontsTag* chip = makeChip(record.toMap());
        m_tagsArray.append(chip);
        chip->stackUnder(bottomView());  // the strip covers the chips where they overlap
    }
    layoutTags(width());
}

void KXMyFontsTagsView::addTagButton(const QVariantMap& record) {
    KXMyFontsTag* chip = makeChip(record);
    // Index 4 lies behind the create-tag chip and three more. The page inserts the same record at
    // index 3 of its own list, which has no create-tag chip, so the two orders agree.
    if (m_tagsArray.size() < 4)
        m_tagsArray.append(chip);
    else
        m_tagsArray.insert(4, chip);
    chip->stackUnder(bottomView());
    layoutTags(width());
}

void KXMyFontsTagsView::markChosen(const QStringList& identifiers) {
    for (KXMyFontsTag* chip : std::as_const(m_tagsArray))
        if (!chip->isCreateChip()) chip->setState(identifiers.contains(chip->identifier()) ? 1 : 0);
}

void KXMyFontsTagsView::renameTagButton(const QVariantMap& record) {
    const QString id = Json::toText(record.value(QStringLiteral("id")));
    for (KXMyFontsTag* chip : std::as_const(m_tagsArray))
        if (chip->identifier() == id) chip->setTitle(Json::toText(record.value(QStringLiteral("tag_name"))));
}

void KXMyFontsTagsView::refreshUI() {
    for (KXMyFontsTag* chip : std::as_const(m_tagsArray)) {
        chip->setBorderNormalColor(Qt::transparent);
        chip->setBorderHighlightColor(kCreateYellow);
        chip->setTitleNormalColor(theme().myFontsTagTitleColor());
        chip->setBackgroundNormalColor(theme().myFontsTagNormoalColor());
        chip->setBackgroundHighlightColor(theme().myFontsTagSelectedColor());
        chip->setHoverBgColor(theme().myFontsTagHoverColor());
        // The create-tag chip has just been given the theme colours with the others, so its yellow
        // is put back last.
        if (chip->identifier() == KXMyFontsTag::kCreateTitle) {
            chip->setBackgroundNormalColor(kCreateYellow);
            chip->setHoverBgColor(kCreateHover);
        }
    }
    bottomView()->setLayerBackgroundColor(theme().RightBGC());
}

// Each chip takes 92 plus a gap of 7, and a chip that would pass W starts a new row 32 lower. With
// W 740 the chips stand at x 10, 109 and so on to 604; the eighth would need 703 + 99 = 802, so it
// goes to x 10, y 42.
void KXMyFontsTagsView::layoutTags(double W) {
    if (m_tagsArray.isEmpty()) return;
    int x = 10;
    int y = 10;
    for (KXMyFontsTag* chip : std::as_const(m_tagsArray)) {
        QRect frame(x, y, kChipWidth, kChipHeight);
        if (x + kChipWidth + 7 > W) {
            y += kChipHeight + 8;
            frame = QRect(10, y, kChipWidth, kChipHeight);
        }
        chip->setGeometry(frame);
        x = frame.left() + kChipWidth + 7;
    }
    KXBaseView* strip = bottomView();
    // The rows start at y 10, 42, 74, 106, 138 and 170, so the strip first shows with the sixth
    // row.
    if (y < 146) {
        strip->hide();
    } else {
        strip->show();
        strip->raise();
        placeStrip(22);
    }
    if (!m_delegate) return;
    double h = y + 8 + 40;
    // One row reports 10 + 48 = 58 and five rows 186. Six rows report 192 while collapsed and 218
    // once expanded.
    if (y >= 150 && !m_launchCloseBtn->isChecked()) h = 192;
    report(h);
}

void KXMyFontsTagsView::report(double h) {
    // Stored before the call, because the delegate may resize the bar and so cause a nested
    // report, whose newer height must remain.
    m_reportedHeight = h;
    if (KXMyFontsTagsViewDelegate* d = m_delegate.get()) d->KXMyFontsTagsViewTagMaxHeight(h);
}

void KXMyFontsTagsView::selectorlaunchCloseBtnClick() {
    bottomView();
    // The heights reported here only start a new layout pass. Expanding six rows reports 24 + 70 =
    // 94, the page resizes the bar, and layoutTags then reports 218; collapsing reports 210 first
    // and then 192.
    placeStrip(20);
    m_launchCloseBtn->setIcon(KXImages::icon(m_launchCloseBtn->isChecked() ? kCloseImage : kLaunchImage));
    if (!m_launchCloseBtn->isChecked()) {
        report(210);
    } else {
        // The final height follows from the layout pass of the redraw.
        const double last = m_tagsArray.isEmpty() ? 0 : m_tagsArray.last()->geometry().height();
        report(last + 70);
    }
}

void KXMyFontsTagsView::tagBtnClick(KXMyFontsTag* chip) {
    if (KXMyFontsTagsViewDelegate* d = m_delegate.get())
        d->KXMyFontsTagsViewTagButtonClick(
            {{QStringLiteral("tag_name"), chip->title()}, {QStringLiteral("tag_id"), chip->identifier()}});
}

void KXMyFontsTagsView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    layoutTags(event->size().width());
}
