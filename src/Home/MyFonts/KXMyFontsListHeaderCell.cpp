/*
 * Shows a section record as a row and turns clicks into delegate calls. setInfoDic() stores the
 * record and refreshes texts, colours and icon, while the fold state is kept apart and set through
 * setIsUnfold(). A click on the text field flips that state and reports it; a click on the icon
 * reports the record for editing. Pointer moves over the row switch the icon between its two
 * looks, except for the fixed titles, which are recognised by their text.
 */
#include "Home/MyFonts/KXMyFontsListHeaderCell.h"

#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QResizeEvent>

namespace {
// A style sheet, so that the application's own sheet does not win over it.
void setHeaderTextColour(QLabel* label, const QColor& colour) {
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
}
}  // namespace

KXMyFontsListHeaderCell::KXMyFontsListHeaderCell(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QString::fromLatin1(kIdentifier));
    resize(1000, 30);
    // The wheel over a section header scrolls the list.
    setAllowScroll(true);
    m_topLineView = new KXBaseView(this);
    m_bottomLineView = new KXBaseView(this);
    m_topLineView->setAllowScroll(true);
    m_bottomLineView->setAllowScroll(true);
    m_titleLabel = new KXLabel(this);
    m_titleLabel->setFont(systemFontOfSize(12));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_iconButton = new KXBaseButton(this);
    m_iconButton->setObjectName(QStringLiteral("iconButton"));
    m_iconButton->setImage(KXImages::pixmap(QStringLiteral("myfontsListTag"), QSize(18, 18)));
    m_iconButton->setAlternateImage(
        KXImages::pixmap(QStringLiteral("editTagsViewEditTagBtn"), QSize(18, 18)));
    connect(m_iconButton, &QAbstractButton::clicked, this, [this] { editBtnClick(); });
    m_iconButton->hide();

    m_arrowImageView = new KXLabel(this);
    m_arrowImageView->setScaledContents(true);
    m_arrowImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_arrowImageView->hide();

    m_expandLabel = new KXBaseTextField(this);
    m_expandLabel->setObjectName(QStringLiteral("expandLabel"));
    m_expandLabel->setEditable(false);
    m_expandLabel->setFrame(false);
    m_expandLabel->setFont(systemFontOfSize(12));
    m_expandLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    m_expandLabel->setTextColor(theme().myFontHeaderExpandColor());
    m_expandLabel->setToolTip(QStringLiteral("全部字体"));
    m_expandLabel->setDelegate(this);
    // Gives the arrow and the fold text their first content, so both widgets must exist by now. A
    // new row counts as open.
    setIsUnfold(false);
}

// The comparison is exact and uses the text in the record, so these strings must stay equal to the
// titles the sections are given.
bool KXMyFontsListHeaderCell::isFixedTitle(const QString& title) {
    return title == QStringLiteral("本地字体") || title == QStringLiteral("最近常用") ||
           title == QStringLiteral("喜欢的字体");
}

void KXMyFontsListHeaderCell::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_topLineView->setGeometry(0, 0, w, 6);
    m_bottomLineView->setGeometry(0, h - 1, w, 1);
    // The title's bottom 12 above the row's bottom; the other parts centred on it.
    const int titleH = 18;
    // At the height of 30 set in the constructor the title starts at 0 and the centre is 9.
    const int titleTop = h - 12 - titleH;
    const int centre = titleTop + titleH / 2;
    // A row 1000 wide leaves 872 for the title. Below 128 the difference would turn negative, so
    // it is held at 0.
    m_titleLabel->setGeometry(28, titleTop, std::max(0, w - 20 - 28 - 80), titleH);
    m_iconButton->setGeometry(12, centre - 9, 18, 18);
    m_expandLabel->setGeometry(w - 60, centre - 9, 60, 18);  // text left of the arrow
    // The arrow lies within the right part of the text field. It lets the mouse through and was
    // created before the field, so a click on it reaches the field and folds the section.
    m_arrowImageView->setGeometry(w - 15 - 18, centre - 9, 18, 18);
    const QString title = Json::toText(m_infoDic.value(QStringLiteral("tag_name")));
    // Cut again from the record's full title, because the label may hold an already shortened text
    // that could not grow back in a wider row.
    m_titleLabel->setText(
        QFontMetrics(m_titleLabel->font()).elidedText(title, Qt::ElideRight, m_titleLabel->width()));
}

// Does not read "isUnfold" from the record. Whoever reuses a row for another section has to call
// setIsUnfold() as well.
void KXMyFontsListHeaderCell::setInfoDic(const QVariantMap& info) {
    m_infoDic = info;
    setUPUI();
}

void KXMyFontsListHeaderCell::setUPUI() {
    const QString title = Json::toText(m_infoDic.value(QStringLiteral("tag_name")));
    m_titleLabel->setToolTip(title);
    setHeaderTextColour(m_titleLabel, theme().listcellTitleLabel());
    m_topLineView->setLayerBackgroundColor(theme().myFontHeaderTopLineColor());
    m_bottomLineView->setLayerBackgroundColor(theme().myFontHeaderBottomLineColor());
    m_iconButton->show();
    m_arrowImageView->show();
    m_expandLabel->setTextColor(theme().listcellTitleLabel());
    setLayerBackgroundColor(theme().myFontHeaderBgColor());
    m_iconButton->setEnabled(!isFixedTitle(title));
    // Drops the edit look that a previous record may have left on the row.
    setIconOn(false);
    m_titleLabel->setText(
        QFontMetrics(m_titleLabel->font()).elidedText(title, Qt::ElideRight, m_titleLabel->width()));
}

// True means folded, against what the name suggests: the text then offers "展开", to open the
// section. This only changes the look; the delegate is told by arrowBtnClick().
void KXMyFontsListHeaderCell::setIsUnfold(bool folded) {
    m_isUnfold = folded;
    m_arrowImageName = folded ? QStringLiteral("preImgBtnStrD") : QStringLiteral("preImgBtnStrDS");
    m_arrowImageView->setPixmap(KXImages::pixmap(m_arrowImageName, QSize(18, 18)));
    m_expandLabel->setText(folded ? QStringLiteral("展开") : QStringLiteral("收起"));
}

// The state flips before the report, so the delegate gets the new value: an open row sends
// "isUnfold" = true. The value goes into a copy, and the row's own record stays as it was given.
void KXMyFontsListHeaderCell::arrowBtnClick() {
    setIsUnfold(!m_isUnfold);
    if (KXMyFontsListHeaderCellDelegate* d = m_delegate.get()) {
        QVariantMap copy = m_infoDic;
        copy.insert(QStringLiteral("isUnfold"), m_isUnfold);
        d->KXMyFontsListHeaderCellUnfoldClick(copy);
    }
}

void KXMyFontsListHeaderCell::editBtnClick() {
    // A disabled button emits no click, but this method is public and can be called directly, so
    // fixed sections are held back here too.
    if (!m_iconButton->isEnabled()) return;
    if (KXMyFontsListHeaderCellDelegate* d = m_delegate.get()) d->KXMyFontsListHeaderCellEditTag(m_infoDic);
}

// Changes the selected flag and the normal image together, so that the icon shows the same picture
// for either.
void KXMyFontsListHeaderCell::setIconOn(bool on) {
    m_iconOn = on;
    m_iconButton->setSelected(on);
    m_iconButton->setImage(KXImages::pixmap(
        on ? QStringLiteral("editTagsViewEditTagBtn") : QStringLiteral("myfontsListTag"), QSize(18, 18)));
}

void KXMyFontsListHeaderCell::mouseEntered() {
    if (isFixedTitle(Json::toText(m_infoDic.value(QStringLiteral("tag_name"))))) return;
    setIconOn(true);
}

void KXMyFontsListHeaderCell::mouseExited() {
    if (isFixedTitle(Json::toText(m_infoDic.value(QStringLiteral("tag_name"))))) return;
    setIconOn(false);
}

void KXMyFontsListHeaderCell::enterEvent(QEnterEvent*) {
    mouseEntered();
}

void KXMyFontsListHeaderCell::leaveEvent(QEvent*) {
    mouseExited();
}

void KXMyFontsListHeaderCell::KXBaseTextFieldMouseClick(KXBaseTextField*) {
    arrowBtnClick();
}

void KXMyFontsListHeaderCell::KXBaseTextFieldMousEnter(KXBaseTextField*) {
    m_expandLabel->setTextColor(theme().listcellTitleLabel());
}

void KXMyFontsListHeaderCell::KXBaseTextFieldMouseExited(KXBaseTextField*) {
    m_expandLabel->setTextColor(theme().myFontHeaderExpandColor());
}
