/*
 * Draws the head of a collection page: cover, title, author, counts, follow button and a
 * description whose length sets the height of the row. heightForRecord and KXLineSpacedLabel share
 * one text layout routine, so the height reported for a row matches what is painted in it.
 * setDataDic fills the widgets and presets the follow state. A click on the button sends the
 * request when the user is signed in; otherwise the wish is kept in m_pendingFollow, the login
 * window opens, and the login notification resumes it. A successful answer is announced as a
 * notification.
 */
#include "Home/Collections/KXHomeRecomDetailTopCell.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {

// Used both to measure and to paint; a different font in either place would cut the text off or
// leave a gap.
QFont descriptionFont() {
    return systemFontOfSize(14);
}

// Lays text out in lines of width, 8 points apart; returns the height used.
qreal layOut(QTextLayout& layout, qreal width) {
    QTextOption option;
    // A word longer than the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (!first) y += KXLineSpacedLabel::kLineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return y;
}

QLabel* label(QWidget* parent, const QFont& font, const QColor& colour) {
    auto* l = new KXLabel(parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

}  // namespace

KXLineSpacedLabel::KXLineSpacedLabel(QWidget* parent) : QWidget(parent), m_colour(72, 72, 72) {
    setFont(descriptionFont());
}

void KXLineSpacedLabel::setText(const QString& text) {
    m_text = text;
    update();
}

void KXLineSpacedLabel::setTextColor(const QColor& colour) {
    m_colour = colour;
    update();
}

// Rounds up, so that a fraction of a point can't clip the last line: 75.2 gives 76.
int KXLineSpacedLabel::heightForText(const QString& text, const QFont& font, qreal width) {
    if (text.isEmpty()) return 0;
    QTextLayout layout(text, font);
    return int(std::ceil(layOut(layout, width)));
}

// The text is laid out again at the widget's real width, which must equal the width given to
// heightForText; otherwise the lines break elsewhere and the reserved height no longer fits.
void KXLineSpacedLabel::paintEvent(QPaintEvent*) {
    if (m_text.isEmpty()) return;
    QTextLayout layout(m_text, font());
    layOut(layout, width());
    QPainter p(this);
    p.setPen(m_colour);
    layout.draw(&p, QPointF(0, 0));
}

KXHomeRecomDetailTopCell::KXHomeRecomDetailTopCell(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kIdentifier));
    resize(310, kBaseHeight);
    setUpUI();
}

// The observer is added only by a click made while signed out; it is registered under this object
// and must not outlive it.
KXHomeRecomDetailTopCell::~KXHomeRecomDetailTopCell() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

// An empty description leaves the base height alone. kBaseHeight has to cover the 342 points above
// the description and the 30 below it, 372 together, or the text is short of room.
double KXHomeRecomDetailTopCell::heightForRecord(const QVariantMap& record) {
    const QString description = Json::toText(record.value(QStringLiteral("collect_desc")));
    return kBaseHeight + KXLineSpacedLabel::heightForText(description, descriptionFont(), kDescriptionWidth);
}

void KXHomeRecomDetailTopCell::setUpUI() {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_contentImg = new KXRoundedImageView(this);
    m_contentImg->setPlaceholderColor(QColor(238, 240, 243));
    m_contentImg->setCornerRadius(4);
    Layout::anchor(m_contentImg).top(15).left(15).right(15).height(158);

    m_titleLabel = label(this, boldSystemFontOfSize(17), QColor(34, 34, 34));
    Layout::anchor(m_titleLabel).top(185).left(15).right(15).height(24);

    m_avatarImg = new KXRoundedImageView(this);
    m_avatarImg->setPlaceholderColor(QColor(238, 240, 243));
    m_avatarImg->setCornerRadius(13);
    Layout::anchor(m_avatarImg).top(220).left(15).size(26, 26);

    m_authorNameLabel = label(this, systemFontOfSize(13), QColor(102, 102, 102));
    Layout::anchor(m_authorNameLabel).top(220).left(49).size(150, 26);

    m_timeLabel = label(this, systemFontOfSize(12), QColor(153, 153, 153));
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Layout::anchor(m_timeLabel).top(220).right(15).size(100, 26);

    m_groupDetailLabel = label(this, systemFontOfSize(12), QColor(153, 153, 153));
    Layout::anchor(m_groupDetailLabel).top(256).left(15).right(15).height(20);

    m_attentionBtn = new KXBaseButton(this);
    m_attentionBtn->setObjectName(QStringLiteral("attentionBtn"));
    // A checkable button flips its state before clicked is emitted, so attentionBtnClick already
    // reads the new wish. toggled also fires when code sets the state, which keeps the look right,
    // while clicked needs a real click, so presetting the state sends no request.
    m_attentionBtn->setCheckable(true);
    m_attentionBtn->setNormalFont(systemFontOfSize(14));
    m_attentionBtn->setLayerCornerRadius(4);
    m_attentionBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
    connect(m_attentionBtn, &QAbstractButton::toggled, this, [this] { showFollowState(); });
    connect(m_attentionBtn, &QAbstractButton::clicked, this, [this] { attentionBtnClick(); });
    Layout::anchor(m_attentionBtn).top(290).left(15).right(15).height(34);
    // A new button starts unchecked without emitting toggled, so its first look is set by hand.
    showFollowState();

    m_detailContentLabel = new KXLineSpacedLabel(this);
    Layout::anchor(m_detailContentLabel).top(342).left(15).width(kDescriptionWidth).bottom(30);
}

void KXHomeRecomDetailTopCell::showFollowState() {
    const bool followed = m_attentionBtn->isChecked();
    m_attentionBtn->setTitle(followed ? QStringLiteral("已关注") : QStringLiteral("＋ 关注"));
    m_attentionBtn->setNormalColor(followed ? QColor(153, 153, 153) : Qt::white);
    m_attentionBtn->setNormalBgColor(followed ? QColor(240, 240, 240) : QColor(59, 118, 255));
    m_attentionBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
}

// Only a null string shows the button; an empty but non-null one hides it as well. Call this
// before setDataDic, because a later null value would bring back the button hidden there for the
// user's own collection.
void KXHomeRecomDetailTopCell::setFrom(const QString& from) {
    m_attentionBtn->setVisible(from.isNull());
}

void KXHomeRecomDetailTopCell::setDataDic(const QVariantMap& record) {
    m_dataDic = record;
    // An empty record is stored but leaves the widgets as they are.
    if (record.isEmpty()) return;
    using KXShownPicture::Shape;
    // The header is at most the page's 310 points wide.
    KXShownPicture::load(m_contentImg, QUrl(Json::toText(record.value(QStringLiteral("img")))),
                         QSize(310 - 30, 158), Shape::Fill);
    KXShownPicture::load(m_avatarImg, QUrl(Json::toText(record.value(QStringLiteral("user_head")))),
                         QSize(26, 26), Shape::Fill);
    m_titleLabel->setText(Json::toText(record.value(QStringLiteral("collect_name"))));
    // Without the key the author label keeps the text it had.
    if (record.contains(QStringLiteral("user_name")))
        m_authorNameLabel->setText(Json::toText(record.value(QStringLiteral("user_name"))));
    const QString added = Json::toText(record.value(QStringLiteral("add_time")));
    // Keeps the first ten characters, which for a yyyy-MM-dd stamp is the day without the time. A
    // shorter text leaves the label unchanged.
    if (added.size() >= 10) m_timeLabel->setText(added.left(10));
    // All three values go in with one arg call, so a percent sign inside a value is not taken for
    // a later placeholder.
    m_groupDetailLabel->setText(QStringLiteral("字体 %1 · 关注 %2 · 浏览 %3")
                                    .arg(Json::toText(record.value(QStringLiteral("font_num"))),
                                         Json::toText(record.value(QStringLiteral("follow_num"))),
                                         Json::toText(record.value(QStringLiteral("visits")))));
    m_detailContentLabel->setText(Json::toText(record.value(QStringLiteral("collect_desc"))));

    KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
    // A record without an owner reads as -1 and can't be taken for the user's own collection.
    const qint64 owner = Json::toInt(record.value(QStringLiteral("user_id")), -1);
    if (owner >= 0 && owner == user.uid().toLongLong()) m_attentionBtn->hide();
    const QString id = Json::toText(record.value(QStringLiteral("id")));
    // Ids are compared as text, so a number and a string with the same digits match. Checking the
    // button restyles it through toggled.
    for (const QVariant& followed : user.followsArray()) {
        if (Json::toText(followed.toMap().value(QStringLiteral("id"))) == id) {
            m_attentionBtn->setChecked(true);
            break;
        }
    }
}

void KXHomeRecomDetailTopCell::attentionBtnClick() {
    if (KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) {
        attentionHttpRequest();
        return;
    }
    // Remember what the user asked for; the first sign-in carries it out once.
    m_pendingFollow = m_attentionBtn->isChecked();
    // Must follow the line that saves the state, since it overwrites it. A click that asks to
    // follow saves true, and the button goes back to unchecked until the user has signed in.
    m_attentionBtn->setChecked(false);
    // Further clicks while signed out replace the saved wish but register no second observer; the
    // one added here stays until the cell is destroyed.
    if (!m_observing) {
        m_observing = true;
        auto received = Dispatch::bound(this, [this](const QVariantMap& info) { receiveNotification(info); });
        KXNotificationCenter::defaultCenter().addObserver(
            KXHomeNotification::name, this, [received](const KXNotification& n) { received(n.userInfo); });
    }
    KXCollectionServices::current().showLoginWindow();
}

void KXHomeRecomDetailTopCell::receiveNotification(const QVariantMap& userInfo) {
    // A login message that finds no saved wish, such as one from a sign-in started elsewhere, is
    // ignored.
    if (!userInfo.contains(KXHomeNotification::loginMessageKey) || !m_pendingFollow) return;
    // The wish is emptied as it is read, so a later login message can't send it again. setChecked
    // emits no clicked signal, hence the explicit request.
    m_attentionBtn->setChecked(*std::exchange(m_pendingFollow, std::nullopt));
    attentionHttpRequest();
}

void KXHomeRecomDetailTopCell::attentionHttpRequest() {
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("添加/取消收藏错误"));
    // The id and the state are copied into the answer handler, so it announces what was sent even
    // if the button is clicked again or the cell refilled meanwhile.
    const QVariant id = m_dataDic.value(QStringLiteral("id"));
    const bool follow = m_attentionBtn->isChecked();
    REQUEST().isAttentionGroup(
        Json::toText(id), follow,
        [id, follow](const QVariantMap& answer) {
            // A missing or unreadable errcode counts as a failure, and then nothing is posted. A
            // successful follow of id 17 posts groupID 17 with groupState "1"; an unfollow posts
            // "0".
            if (!answer.contains(QStringLiteral("errcode")) ||
                Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0)
                return;
            KXNotificationCenter::defaultCenter().post(
                QStringLiteral("KXHomeRecomAttention"), nullptr,
                {{QStringLiteral("groupID"), id},
                 {QStringLiteral("groupState"), follow ? QStringLiteral("1") : QStringLiteral("0")}});
        },
        {});
}

// Made on first use and kept, so later clicks share one request object owned by the cell.
KXHTTPBUSINESS& KXHomeRecomDetailTopCell::REQUEST() {
    if (!m_request) m_request = std::make_unique<KXHTTPBUSINESS>(this);
    return *m_request;
}
