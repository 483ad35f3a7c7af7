/*
 * Shows one published collection as a card and turns a mouse press into a signal. The constructor
 * builds the child widgets once with fixed anchors, and setData() can then refill them from one
 * record after another. Children stack in creation order: the cover lies lowest, then the state
 * picture, visits, name strip and count, with the reason panel on top. paintEvent() draws the
 * rounded ground beneath them.
 */
#include "Home/PersonalCenter/KXPersonalCenterCollectionCell.h"

#include "Home/PersonalCenter/KXPublishedCollection.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KXPersonalCenterCollectionCell::KXPersonalCenterCollectionCell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXPersonalCenterCollectionCell"));
    setCursor(Qt::PointingHandCursor);
    m_bgImageView = new KXLabel(this);
    m_bgImageView->setScaledContents(true);
    Layout::pinEdges(m_bgImageView);

    m_leftsatesImg = new KXLabel(this);
    m_leftsatesImg->setObjectName(QStringLiteral("leftsatesImg"));
    m_leftsatesImg->setScaledContents(true);
    Layout::anchor(m_leftsatesImg).left(0).top(0).size(54, 20);

    m_watchButton = new KXBaseButton(this);
    m_watchButton->setObjectName(QStringLiteral("watchButton"));
    m_watchButton->setTitleColor(Qt::white, 12);
    m_watchButton->setKXBaseButtonAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Layout::anchor(m_watchButton).right(10).top(6).size(80, 18);

    m_collectionGroupName = new KXLabel(this);
    m_collectionGroupName->setObjectName(QStringLiteral("collectionGroupName"));
    m_collectionGroupName->setFont(boldSystemFontOfSize(14));
    m_collectionGroupName->setStyleSheet(
        QStringLiteral("color: white; background: rgba(0, 0, 0, 77); padding-left: 10px;"));
    Layout::anchor(m_collectionGroupName).left(0).right(0).bottom(0).height(36);

    // Created after the name strip and, like it, 36 high at the bottom, so the count is drawn over
    // the strip's right end; its transparent background leaves the strip visible.
    m_fontCountLabel = new KXLabel(this);
    m_fontCountLabel->setObjectName(QStringLiteral("fontCountLabel"));
    m_fontCountLabel->setFont(systemFontOfSize(12));
    m_fontCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_fontCountLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Layout::anchor(m_fontCountLabel).right(10).bottom(0).size(80, 36);

    m_rejectView = new QWidget(this);
    m_rejectView->setObjectName(QStringLiteral("rejectView"));
    m_rejectView->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 153);"));
    // Lets the style sheet paint the translucent background on this bare QWidget.
    m_rejectView->setAttribute(Qt::WA_StyledBackground);
    m_rejectLabel = new KXLabel(m_rejectView);
    m_rejectLabel->setObjectName(QStringLiteral("rejectLabel"));
    m_rejectLabel->setWordWrap(true);
    m_rejectLabel->setFont(systemFontOfSize(12));
    m_rejectLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Layout::anchor(m_rejectLabel).left(12).right(12).top(8).bottom(8);
    // Keeps clear of the top 40 and of the 36 high name strip: in a card 210 high the panel gets
    // 210 - 40 - 36 = 134.
    Layout::anchor(m_rejectView).left(0).right(0).top(40).bottom(36);
    m_rejectView->hide();
}

void KXPersonalCenterCollectionCell::setData(const QVariantMap& record) {
    m_data = record;
    m_statePicture = KXPublishedCollection::statePicture(record);
    m_leftsatesImg->setPixmap(KXImages::pixmap(m_statePicture, {54, 20}));
    // A missing is_publish converts to 0, so only an explicit 3 brings up the reason panel.
    const bool rejected = record.value(QStringLiteral("is_publish")).toInt() == 3;
    m_rejectView->setVisible(rejected);
    // Emptied for the other states, so a reason from the previous record does not linger in the
    // hidden label.
    m_rejectLabel->setText(rejected ? record.value(QStringLiteral("reason")).toString() : QString());
    m_fontCountLabel->setText(KXPublishedCollection::fontCountText(record));
    m_collectionGroupName->setText(record.value(QStringLiteral("collect_name")).toString());
    m_watchButton->setTitle(record.value(QStringLiteral("visits")).toString());
    m_watchButton->setTitleColor(Qt::white, 12);
    m_watchButton->setKXBaseButtonAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString cover = record.value(QStringLiteral("img")).toString();
    // The card is at most the page's 310 points wide.
    if (!cover.isEmpty()) KXShownPicture::load(m_bgImageView, QUrl(cover), QSize(310, kHeight));
}

void KXPersonalCenterCollectionCell::mousePressEvent(QMouseEvent* event) {
    // Accepting stops the press from travelling on to the parent widget.
    event->accept();
    Q_EMIT clicked();
}

// Qt paints a widget before its children, so this ground shows only where no child covers it.
void KXPersonalCenterCollectionCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 3, 3);
    p.fillPath(path, QColor(200, 196, 190));
}
