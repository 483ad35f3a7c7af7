/*
 * Shows one cloud font as a toggle button with its name, a border and a tick in the corner. The
 * selection is not owned by the item: it is read from the shared user config when data is set and
 * written back on each click. After a click a notification is posted, by which the upload view
 * brings its select-all box up to date. KXFontUploadWebItem is a thin wrapper that keeps such a
 * view at its own size.
 */
#include "Home/Upload/KXFontUploadWebItemView.h"

#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Text/TextLimit.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int kMaxTitle = 12;
const QColor kSelectedBorder(0xFF, 0xE0, 0x2B);
const QColor kNormalBorder(0xF5, 0xF5, 0xF5);

}  // namespace

KXFontUploadWebItemView::KXFontUploadWebItemView(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    m_button = new KXBaseButton(this);
    m_button->setTitle(QStringLiteral("1224"));
    m_button->setLayerCornerRadius(3);
    QFont font = m_button->normalFont();
    font = systemFontOfSize(12);
    m_button->setNormalFont(font);
    m_button->setSelectedFont(font);
    m_button->setNormalBgColor(QColor(0xF5, 0xF5, 0xF5));
    m_button->setSelectedBgColor(Qt::white);
    m_button->setNormalColor(QColor(0x22, 0x22, 0x22));
    m_button->setSelectedColor(QColor(0x22, 0x22, 0x22));
    m_button->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_button->setSelected(false);
    connect(m_button, &QAbstractButton::clicked, this, [this] { buttonClick(); });

    m_selectedImg = new KXLabel(this);
    m_selectedImg->setPixmap(KXImages::pixmap(QStringLiteral("uploadCloudSelected"), QSize(14, 14)));
    m_selectedImg->setFixedSize(14, 14);
    m_selectedImg->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button starts unselected, so this hides the tick until data or a click says otherwise.
    setbuttonSelectedState();
}

void KXFontUploadWebItemView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is inset by 1 on each side so that it does not cover the border drawn in
    // paintEvent.
    m_button->setGeometry(rect().adjusted(1, 1, -1, -1));
    m_selectedImg->move(width() - 1 - 14, height() - 1 - 14);
}

void KXFontUploadWebItemView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_button->selected() ? kSelectedBorder : kNormalBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

// Length is counted in UTF-16 units: a name of 12 is shown whole, one of 13 is cut to 12 and gets
// three dots.
QString KXFontUploadWebItemView::shownTitle(const QString& fontname) {
    return fontname.size() > kMaxTitle ? cutToUtf16Units(fontname, kMaxTitle) + QStringLiteral("...")
                                       : fontname;
}

QString KXFontUploadWebItemView::idText() const {
    return Json::toText(m_data.value(QStringLiteral("fontid")));
}

void KXFontUploadWebItemView::setData(const QVariantMap& data) {
    // An empty record leaves the item as it was.
    if (data.isEmpty()) return;
    m_data = data;
    const QString name = Json::toText(data.value(QStringLiteral("fontname")));
    m_button->setTitle(shownTitle(name));
    m_button->setToolTip(name);
    m_button->setAccessibleName(name);  // the title may be cut
    // Looking the id up again keeps the tick when the list is reloaded with new items.
    const bool selected =
        KXUserCenterConfig::sharedKXUserCenterConfig().selectedCloudFontA().contains(QVariant(idText()));
    m_button->setSelected(selected);
    m_button->setChecked(selected);
    setbuttonSelectedState();
}

void KXFontUploadWebItemView::setbuttonSelectedState() {
    m_selectedImg->setVisible(m_button->selected());
    m_button->setKXBaseButtonAlignment(Qt::AlignCenter);
    // The border colour depends on the button's state, so the widget itself has to be repainted
    // too.
    update();
}

void KXFontUploadWebItemView::buttonClick() {
    const bool selected = !m_button->selected();
    m_button->setSelected(selected);
    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    QVariantList selection = user.selectedCloudFontA();
    if (selected)
        selection.append(idText());
    else
        selection.removeAll(QVariant(idText()));
    // Stored before the notification goes out, because its observer counts this list.
    user.setSelectedCloudFontA(selection);
    setbuttonSelectedState();
    KXNotificationCenter::defaultCenter().post(KXFontUploadWebItemViewClick);
}

KXFontUploadWebItem::KXFontUploadWebItem(QWidget* parent)
    : QWidget(parent), m_view(new KXFontUploadWebItemView(this)) {
    resize(KXFontUploadWebItemView::kWidth, KXFontUploadWebItemView::kHeight);
}

void KXFontUploadWebItem::setData(const QVariantMap& data) {
    m_view->setData(data);
}

void KXFontUploadWebItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}
