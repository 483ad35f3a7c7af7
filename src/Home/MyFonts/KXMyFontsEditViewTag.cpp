/*
 * Draws one tag as a bordered box with its name and two small buttons, and turns mouse movement
 * into dragging. setInfo feeds it a record, from which the label, tooltip, identifier and button
 * visibility follow. The box moves itself under the pointer but knows nothing of its neighbours:
 * it reports each step, the end of a drag and the button clicks to its delegate, which decides on
 * order, renaming and deletion. The hover colour is kept in m_borderColour and read by paintEvent.
 */
#include "Home/MyFonts/KXMyFontsEditViewTag.h"

#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kEditViewTagButtonSize = 16;
}  // namespace

KXMyFontsEditViewTag::KXMyFontsEditViewTag(QWidget* parent) : KXBaseView(parent) {
    // The box is hidden during construction, so Qt delays the resizeEvent and layoutParts does not
    // run before the label and buttons exist.
    resize(kWidth, kHeight);
    m_tagLabel = new KXLabel(this);
    m_tagLabel->setObjectName(QStringLiteral("tagLabel"));
    m_tagLabel->setFont(systemFontOfSize(12));
    m_tagLabel->setTextFormat(Qt::PlainText);
    // Without this the label would be the target of presses on the name, instead of the box that
    // handles the drag.
    m_tagLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_editBtn = new KXBaseButton(this);
    m_editBtn->setObjectName(QStringLiteral("editBtn"));
    m_editBtn->setToolTip(QStringLiteral("重命名"));
    m_deleteBtn = new KXBaseButton(this);
    m_deleteBtn->setObjectName(QStringLiteral("deleteBtn"));
    m_deleteBtn->setToolTip(QStringLiteral("删除"));
    connect(m_editBtn, &QAbstractButton::clicked, this, [this] { editBtnClick(); });
    connect(m_deleteBtn, &QAbstractButton::clicked, this, [this] { deleteBtnClick(); });
    setUPUI();
}

void KXMyFontsEditViewTag::setUPUI() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    setLayerCornerRadius(2);
    m_borderColour = theme.myFontsEditTagBorderColor();
    m_editBtn->setDelegate(this);
    m_deleteBtn->setDelegate(this);
    m_editBtn->setImage(KXImages::pixmap(QStringLiteral("editTagsViewEditTagBtn")));
    m_deleteBtn->setImage(KXImages::pixmap(QStringLiteral("editTagsViewDeleteTagBtn")));
    QPalette palette = m_tagLabel->palette();
    palette.setColor(QPalette::WindowText, theme.myFontsEditTagTitleColor());
    m_tagLabel->setPalette(palette);
    layoutParts();
}

// Works from the right edge inward, because the label gets what the buttons leave. In a box w
// wide, delete starts at w - 22, edit at w - 42, and the label spans 8 to w - 46; with the buttons
// hidden it reaches w - 8.
void KXMyFontsEditViewTag::layoutParts() {
    const int h = height();
    const int y = (h - kEditViewTagButtonSize) / 2;
    m_deleteBtn->setGeometry(width() - 6 - kEditViewTagButtonSize, y, kEditViewTagButtonSize,
                             kEditViewTagButtonSize);
    m_editBtn->setGeometry(m_deleteBtn->x() - 4 - kEditViewTagButtonSize, y, kEditViewTagButtonSize,
                           kEditViewTagButtonSize);
    // isHidden() tells whether the button itself was hidden. isVisible() would also be false while
    // the box or panel is not yet on screen, which is the case when setInfo first runs.
    const int labelRight = m_editBtn->isHidden() ? width() - 8 : m_editBtn->x() - 4;
    m_tagLabel->setGeometry(8, 0, std::max(0, labelRight - 8), h);
    // The name is shortened from the full text in m_info, not from the label, so a box that grows
    // again regains the cut letters. The label must have its new width first.
    const QString name = m_info.value(QStringLiteral("tag_name")).toString();
    m_tagLabel->setText(
        QFontMetrics(m_tagLabel->font()).elidedText(name, Qt::ElideRight, m_tagLabel->width()));
}

void KXMyFontsEditViewTag::setInfo(const QVariantMap& info) {
    m_info = info;
    const QString name = info.value(QStringLiteral("tag_name")).toString();
    // The tooltip holds the full name, since the label may show it cut off.
    setToolTip(name);
    // Every box has its pair: the names say which tag they act on.
    m_editBtn->setAccessibleName(QStringLiteral("重命名 %1").arg(name));
    m_deleteBtn->setAccessibleName(QStringLiteral("删除 %1").arg(name));
    m_identifier = Json::toText(info.value(QStringLiteral("id")));
    const bool isDefault = Json::toInt(info.value(QStringLiteral("is_default"))) == 1;
    // The default tag can be neither renamed nor deleted here. This precedes layoutParts, which
    // widens the label when the edit button is hidden.
    m_editBtn->setHidden(isDefault);
    m_deleteBtn->setHidden(isDefault);
    layoutParts();
}

void KXMyFontsEditViewTag::editBtnClick() {
    // The box changes nothing itself; the new name comes back through setInfo. Without a delegate
    // the click has no effect.
    if (KXMyFontsEditViewTagDelegate* d = tagDelegate()) d->editTagButtonClick(this);
}

void KXMyFontsEditViewTag::deleteBtnClick() {
    if (KXMyFontsEditViewTagDelegate* d = tagDelegate()) d->tagButtonDelete(this);
}

void KXMyFontsEditViewTag::kxbasebuttonMouseEntered(KXBaseButton* button) {
    KXThemeManager& theme = KXThemeManager::themeManager();
    if (button == m_editBtn)
        m_editBtn->setImage(KXImages::pixmap(theme.myFontsHeaderEditTagImgStr()));
    else if (button == m_deleteBtn)
        m_deleteBtn->setImage(KXImages::pixmap(theme.editTagsViewDeleteTagBtnImgStr()));
}

void KXMyFontsEditViewTag::kxbasebuttonMouseExited(KXBaseButton* button) {
    // These are the same image names setUPUI starts with, so leaving restores the resting look.
    if (button == m_editBtn)
        m_editBtn->setImage(KXImages::pixmap(QStringLiteral("editTagsViewEditTagBtn")));
    else if (button == m_deleteBtn)
        m_deleteBtn->setImage(KXImages::pixmap(QStringLiteral("editTagsViewDeleteTagBtn")));
}

QPoint KXMyFontsEditViewTag::pointInPanel(const QMouseEvent* event) const {
    // Through global coordinates: the item itself moves under the pointer.
    const QPoint global = event->globalPosition().toPoint();
    // Without a parent the global point serves as it is, because dragging uses differences between
    // points.
    return parentWidget() ? parentWidget()->mapFromGlobal(global) : global;
}

void KXMyFontsEditViewTag::mousePressEvent(QMouseEvent* event) {
    // Accepting the event, whatever the button, keeps it from passing on to the panel behind.
    event->accept();
    if (event->button() == Qt::RightButton) {
        // A right press ends a drag like a release.
        if (KXMyFontsEditViewTagDelegate* d = tagDelegate()) d->tagEndDragged();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_lastDragLocation = pointInPanel(event);
    raise();  // drawn above the others while it moves
}

void KXMyFontsEditViewTag::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // A move event carries no single button of its own, so the held ones are read from buttons().
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return;
    KXLogDebug(QStringLiteral("-----------状态-%1-").arg(int(event->type())));
    const QPoint p = pointInPanel(event);
    // Moves by the pointer's step since the last event: from (100, 80) to (112, 77) shifts the box
    // by 12 and -3. Because the step is added to pos(), a box the panel has just put into a new
    // slot carries on from that slot.
    move(pos() + (p - m_lastDragLocation));
    m_lastDragLocation = p;
    if (KXMyFontsEditViewTagDelegate* d = tagDelegate()) d->tagButtonDragged(p, this);
}

void KXMyFontsEditViewTag::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    m_pressed = false;
    // This also runs after a plain click without movement; the panel then lays the boxes out in an
    // unchanged order.
    if (KXMyFontsEditViewTagDelegate* d = tagDelegate()) d->tagEndDragged();
    KXLogDebug(QStringLiteral("-----------点起状态-%1-").arg(int(event->type())));
}

void KXMyFontsEditViewTag::enterEvent(QEnterEvent* event) {
    KXBaseView::enterEvent(event);
    // paintEvent reads this colour, so update() is needed to make the change visible.
    m_borderColour = KXThemeManager::themeManager().myFontsEditTagHovBorderColor();
    update();
}

void KXMyFontsEditViewTag::leaveEvent(QEvent* event) {
    KXBaseView::leaveEvent(event);
    m_borderColour = KXThemeManager::themeManager().myFontsEditTagBorderColor();
    update();
}

void KXMyFontsEditViewTag::paintEvent(QPaintEvent* event) {
    KXBaseView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_borderColour, 1));
    p.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole line inside the
    // box. The radius of 2 matches the corner radius set in setUPUI.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

void KXMyFontsEditViewTag::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    // Moves the buttons to the new right edge and shortens the name for the new label width.
    layoutParts();
}
