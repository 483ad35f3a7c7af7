/*
 * Builds a folder card once and refills it from a map for each folder it shows. setInfo stores the
 * map and derives the texts, the state image and the corner mark from it; the same map is what the
 * delegate receives when a button is clicked. The settings button toggles a small panel, and each
 * of the panel's three buttons closes it before telling the delegate. Without a delegate the panel
 * still opens and closes.
 */
#include "Home/Collections/KXFontManagerCell.h"

#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Base/KXLayerView.h"
#include "Widgets/Images/KXImages.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

// The four texts go into one arg call, which fills the places in a single pass, so a "%1" inside a
// text is not taken for a place. Escaping keeps "<" or "&" in a text from being read as markup.
QString KXFontManagerCountHtml(const QString& prefix, const QString& digits, const QString& suffix) {
    const QFont count = systemFontOfSize(18);
    // QFont reports a pixel size of -1 when the size was given in points, so the unit in the style
    // follows whichever one the font carries.
    const QString size = count.pixelSize() > 0 ? QStringLiteral("%1px").arg(count.pixelSize())
                                               : QStringLiteral("%1pt").arg(count.pointSizeF());
    return QStringLiteral("%1<span style=\"font-size:%2; color:rgb(62,62,62);\">%3</span>%4")
        .arg(prefix.toHtmlEscaped(), size, digits.toHtmlEscaped(), suffix.toHtmlEscaped());
}

namespace {

// The zero offset spreads the shadow evenly on all sides. The widget takes ownership of the
// effect.
void addShadow(QWidget* w, qreal blur, const QColor& colour) {
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, 0);
    shadow->setColor(colour);
    w->setGraphicsEffect(shadow);
}

KXBaseButton* panelButton(QWidget* parent, const QString& title) {
    auto* b = new KXBaseButton(parent);
    b->setTitle(title);
    b->setNormalFont(systemFontOfSize(13));
    b->setNormalColor(QColor(68, 68, 68));
    b->setKXBaseButtonAlignment(Qt::AlignCenter);
    return b;
}

}  // namespace

KXFontManagerCell::KXFontManagerCell(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kIdentifier));
    setUpUI();
}

QString KXFontManagerCell::stateImageName(const QVariantMap& info) {
    const qint64 publish = Json::toInt(info.value(QStringLiteral("is_publish")), 0);
    const qint64 encrypt = Json::toInt(info.value(QStringLiteral("is_encrypt")), 0);
    QString name;
    switch (publish) {
        case 0:
            name = QStringLiteral("fontManagerStateWait");
            break;
        case 1:
            name = QStringLiteral("fontManagerStateChecking");
            break;
        case 2:
            name = QStringLiteral("fontManagerStateallPub");
            break;
        default:
            name = QStringLiteral("fontManagerStateNoPass");
            break;
    }
    // Encryption overrides the image chosen above except for 0 and 3: is_publish 2 with is_encrypt
    // 1 gives the half-public image, while is_publish 0 with is_encrypt 1 keeps the waiting one.
    // Missing fields count as 0, so an empty map also shows waiting.
    if (encrypt != 0 && publish != 0 && publish != 3) name = QStringLiteral("fontManagerStatehalfPub");
    return name;
}

void KXFontManagerCell::setUpUI() {
    m_bgView = new KXLayerView(this);
    m_bgView->setLayerBackgroundColor(Qt::white);
    m_bgView->setLayerCornerRadius(2);
    addShadow(m_bgView, 4, QColor(0, 0, 0, 26));
    Layout::anchor(m_bgView).pinEdges({15, 4, 15, 4});

    m_titleLabel = new KXLabel(m_bgView);
    m_titleLabel->setFont(boldSystemFontOfSize(16));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(34, 34, 34);"));
    Layout::anchor(m_titleLabel).left(20).top(24).right(60).height(24);

    m_countLabel = new KXLabel(m_bgView);
    m_countLabel->setTextFormat(Qt::RichText);
    // Rich text would take the release of a click for its links; it has none,
    // and the click belongs to the table.
    m_countLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_countLabel->setFont(systemFontOfSize(12));
    m_countLabel->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    Layout::anchor(m_countLabel).left(20).bottom(22).size(140, 28);

    m_stateIMG = new KXLabel(m_bgView);
    Layout::anchor(m_stateIMG).right(16).bottom(26).size(52, 18);

    m_CornerIMg = new KXLabel(m_bgView);
    m_CornerIMg->setPixmap(KXImages::pixmap(QStringLiteral("fontManagerCorner"), QSize(30, 30)));
    Layout::anchor(m_CornerIMg).left(0).top(0).size(30, 30);

    m_settingBtn = new KXBaseButton(m_bgView);
    m_settingBtn->setObjectName(QStringLiteral("settingBtn"));
    m_settingBtn->setImage(KXImages::pixmap(QStringLiteral("fontManagerSetting"), QSize(20, 20)));
    m_settingBtn->setToolTip(QStringLiteral("设置"));
    connect(m_settingBtn, &QAbstractButton::clicked, this, [this] { settingBtnClick(); });
    Layout::anchor(m_settingBtn).right(14).top(24).size(24, 24);

    // Created after the card's other children, so it lies above them. Its top of 48 is the
    // settings button's lower edge (24 + 24), both share the right inset of 14, and its height of
    // 78 holds three buttons of 26 each.
    m_settingView = new KXLayerView(m_bgView);
    m_settingView->setLayerBackgroundColor(Qt::white);
    m_settingView->setLayerCornerRadius(2);
    addShadow(m_settingView, 6, QColor(0, 0, 0, 85));
    Layout::anchor(m_settingView).right(14).top(48).size(84, 78);
    m_manageBtn = panelButton(m_settingView, QStringLiteral("管理字体"));
    m_renameBtn = panelButton(m_settingView, QStringLiteral("重命名"));
    m_deleteBtn = panelButton(m_settingView, QStringLiteral("删除"));
    Layout::anchor(m_manageBtn).left(0).right(0).top(0).height(26);
    Layout::anchor(m_renameBtn).left(0).right(0).top(26).height(26);
    Layout::anchor(m_deleteBtn).left(0).right(0).top(52).height(26);
    connect(m_manageBtn, &QAbstractButton::clicked, this, [this] { mangerFontBtnClick(); });
    connect(m_renameBtn, &QAbstractButton::clicked, this, [this] { reNameBtnClick(); });
    connect(m_deleteBtn, &QAbstractButton::clicked, this, [this] { deleteBtnClick(); });
    m_settingView->hide();
}

void KXFontManagerCell::setInfo(const QVariantMap& info) {
    m_info = info;
    // A cell that gets another folder must not keep the panel opened for the previous one.
    m_settingView->hide();
    m_countLabel->setText(KXFontManagerCountHtml(
        QStringLiteral("共"), Json::toText(info.value(QStringLiteral("font_num"))), QStringLiteral("款")));
    const QString name = Json::toText(info.value(QStringLiteral("tag_name")));
    m_titleLabel->setText(name);
    m_stateImage = stateImageName(info);
    m_stateIMG->setPixmap(KXImages::pixmap(m_stateImage, QSize(52, 18)));
    // The default folder is recognised by its name alone. The constant holds UTF-8 bytes, hence
    // the conversion before comparing.
    m_CornerIMg->setVisible(name == QString::fromUtf8(kDefaultFolderName));
}

void KXFontManagerCell::settingBtnClick() {
    if (KXFontManagerCellDelegate* d = delegate()) d->KXFontManagerCellSettingBtnClick(m_info);
    // isHidden tells whether the panel itself was hidden, whatever the state of its ancestors, so
    // the toggle also works while the cell is not on screen. It is read after the delegate call
    // and so reflects a setInfo made there.
    m_settingView->setVisible(m_settingView->isHidden());
    if (m_settingView->isVisible()) m_settingView->raise();
}

void KXFontManagerCell::mangerFontBtnClick() {
    // The delegate gets a local copy because its handler may give this cell another folder, which
    // would change m_info under a reference. The call comes last and no member is touched after
    // it, and the panel is closed by then. The rename and delete handlers follow the same order.
    const QVariantMap info = m_info;
    m_settingView->hide();
    if (KXFontManagerCellDelegate* d = delegate()) d->KXFontManagerCellFontManagerBtnClick(info);
}

void KXFontManagerCell::reNameBtnClick() {
    const QVariantMap info = m_info;
    m_settingView->hide();
    if (KXFontManagerCellDelegate* d = delegate()) d->KXFontManagerCellRenameBtnClick(info);
}

void KXFontManagerCell::deleteBtnClick() {
    const QVariantMap info = m_info;
    m_settingView->hide();
    if (KXFontManagerCellDelegate* d = delegate()) d->KXFontManagerCellDeleteBtnClick(info);
}
