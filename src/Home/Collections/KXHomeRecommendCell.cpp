/*
 * Lays out, fills and paints the card for one collection record. The constructor creates the child
 * widgets and anchors them once, setDataDic puts a record's values into them, and paintEvent draws
 * the card on which they lie. The children's places and cardRect both start from kInset and
 * kCardTop, so a change to either constant moves the card and its contents together.
 */
#include "Home/Collections/KXHomeRecommendCell.h"

#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Platform/Json/Json.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kInset = 10;  // the card's distance from the row's sides
// The row spacing lies half above the card and half below it, so that the first
// card of a list keeps clear of what stands right above the list.
constexpr int kCardTop = KXHomeRecommendCell::kRowSpacing / 2;

// The limit itself is still shown in full: with a limit of 99, 99 gives "99" and 100 gives "99+".
// Values up to the limit are shown from the record's own value and not from the parsed number.
QString counterText(const QVariant& value, qint64 limit) {
    if (Json::toInt(value, 0) > limit) return QString::number(limit) + QLatin1Char('+');
    return Json::toText(value);
}

// Gives both counters the same look. The caller sets the name and place, and the number arrives
// later through setDataDic.
KXBaseButton* counter(QWidget* parent, const QString& icon) {
    auto* b = new KXBaseButton(parent);
    b->setImage(KXImages::pixmap(icon, QSize(14, 14)));
    b->setImageSpace(4);
    b->setNormalFont(systemFontOfSize(12));
    b->setNormalColor(QColor(153, 153, 153));
    b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return b;
}

}  // namespace

KXHomeRecommendCell::KXHomeRecommendCell(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kIdentifier));
    resize(310, kCardHeight + kRowSpacing);

    m_topImgView = new KXRoundedImageView(this);
    m_topImgView->setPlaceholderColor(QColor(238, 240, 243));
    m_topImgView->setCornerRadius(2);
    // The picture begins one point inside the card, at 11 from the side against the card's 10, so
    // that it does not cover the border painted underneath.
    Layout::anchor(m_topImgView).left(kInset + 1).right(kInset + 1).top(kCardTop + 1).height(176);

    m_titleLabel = new KXLabel(this);
    m_titleLabel->setFont(boldSystemFontOfSize(15));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(m_titleLabel).left(kInset + 14).right(kInset + 14).top(kCardTop + 190).height(24);

    m_avatarImgView = new KXRoundedImageView(this);
    m_avatarImgView->setPlaceholderColor(QColor(238, 240, 243));
    // A radius of 9 is half the 18 point side, which makes the avatar a circle.
    m_avatarImgView->setCornerRadius(9);
    Layout::anchor(m_avatarImgView).left(kInset + 14).top(kCardTop + 236).size(18, 18);

    m_authorNameLabel = new KXLabel(this);
    m_authorNameLabel->setFont(systemFontOfSize(12));
    m_authorNameLabel->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102);"));
    Layout::anchor(m_authorNameLabel).left(kInset + 38).top(kCardTop + 236).size(120, 18);

    m_wantedBtn = counter(this, QStringLiteral("recomVisitsIcon"));
    m_wantedBtn->setObjectName(QStringLiteral("wantedBtn"));
    // The follower counter ends 24 points from the row's right side and is 56 wide, so it reaches
    // to 80. This one ends at 86, which leaves 6 points between the two.
    Layout::anchor(m_wantedBtn).right(kInset + 76).top(kCardTop + 236).size(66, 18);
    m_collectionBtn = counter(this, QStringLiteral("recomFollowIcon"));
    m_collectionBtn->setObjectName(QStringLiteral("collectionBtn"));
    connect(m_collectionBtn, &QAbstractButton::clicked, this, [this] { collectionBtnClick(); });
    Layout::anchor(m_collectionBtn).right(kInset + 14).top(kCardTop + 236).size(56, 18);
}

QString KXHomeRecommendCell::visitsText(const QVariant& visits) {
    return counterText(visits, 9999);
}

QString KXHomeRecommendCell::followText(const QVariant& followNum) {
    return counterText(followNum, 99);
}

// An empty record is stored, but the widgets keep what they last showed.
void KXHomeRecommendCell::setDataDic(const QVariantMap& record) {
    m_dataDic = record;
    if (record.isEmpty()) return;
    using KXShownPicture::Shape;
    // A cover that is not text keeps the picture the card shows. Rows are at
    // most the page's 310 points wide.
    const QVariant img = record.value(QStringLiteral("img"));
    if (img.typeId() == QMetaType::QString)
        KXShownPicture::load(m_topImgView, QUrl(img.toString()), QSize(310 - 2 * (kInset + 1), 176),
                             Shape::Fill);
    const QVariant head = record.value(QStringLiteral("user_head"));
    // The avatar follows the cover's rule: a value that is not text leaves the present picture
    // alone.
    if (head.typeId() == QMetaType::QString)
        KXShownPicture::load(m_avatarImgView, QUrl(head.toString()), QSize(18, 18), Shape::Fill);
    m_titleLabel->setText(Json::toText(record.value(QStringLiteral("collect_name"))));
    m_authorNameLabel->setText(Json::toText(record.value(QStringLiteral("user_name"))));
    m_wantedBtn->setTitle(visitsText(record.value(QStringLiteral("visits"))));
    m_collectionBtn->setTitle(followText(record.value(QStringLiteral("follow_num"))));
}

// Half the spacing is 15 / 2 = 7 in whole numbers, so in a row 295 high the card reaches from 7 to
// 287 and leaves 8 points below it. In a row 310 wide it starts at 10 and is 290 wide.
QRect KXHomeRecommendCell::cardRect() const {
    return QRect(kInset, kCardTop, width() - 2 * kInset, kCardHeight);
}

void KXHomeRecommendCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a point is taken off each side because a pen one point wide is centred on its path: the
    // left edge at 10.5 then fills exactly 10 to 11, and the border stays sharp.
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Shadow two points to the right, then the white card with its faint border.
    for (int i = 1; i <= 2; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 13));
        // The two shifted shapes overlap, so the strip next to the card is painted twice and comes
        // out darker than the outer one.
        p.drawRoundedRect(card.translated(i, 0), 2, 2);
    }
    // The white card comes last, to cover the part of the shadow that lies beneath it.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 26), 1));
    p.drawRoundedRect(card, 2, 2);
}
