/*
 * Shows one collection record as a clickable card. The constructor lays out cover, state picture
 * and name once; setData() then fills them and keeps the record for the getters. The card itself
 * is painted beneath these labels, and a press leaves as clicked(), so the owner decides what
 * opens.
 */
#include "Home/PersonalCenter/KXPersonalPublicCell.h"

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

KXPersonalPublicCell::KXPersonalPublicCell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KXPersonalPublicCell"));
    setCursor(Qt::PointingHandCursor);
    m_imgView = new KXLabel(this);
    m_imgView->setScaledContents(true);
    m_imgView->setStyleSheet(QStringLiteral("background: rgb(220, 216, 210);"));
    Layout::anchor(m_imgView).left(1).right(1).top(1).bottom(44);
    // Created after the cover, so it is stacked above it in the shared top left corner.
    m_statesImg = new KXLabel(this);
    m_statesImg->setObjectName(QStringLiteral("statesImg"));
    m_statesImg->setScaledContents(true);
    Layout::anchor(m_statesImg).left(1).top(1).size(54, 20);
    m_titleLabel = new KXLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(systemFontOfSize(14));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    Layout::anchor(m_titleLabel).left(12).right(12).bottom(12).height(20);
}

void KXPersonalPublicCell::setData(const QVariantMap& record) {
    m_data = record;
    m_statePicture = KXPublishedCollection::statePicture(record);
    m_statesImg->setPixmap(KXImages::pixmap(m_statePicture, {54, 20}));
    m_titleLabel->setText(record.value(QStringLiteral("collect_name")).toString());
    // An empty address starts no load, and a new cell then shows the label's flat colour.
    const QString cover = record.value(QStringLiteral("img")).toString();
    // Cards are at most the page's 310 points wide.
    if (!cover.isEmpty()) KXShownPicture::load(m_imgView, QUrl(cover), QSize(310, kHeight - 45));
}

void KXPersonalPublicCell::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from travelling on to the parent widget.
    event->accept();
    Q_EMIT clicked();
}

void KXPersonalPublicCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 26), 1));
    p.setBrush(Qt::white);
    // The pen is centred on the path, so half a point of inset keeps the 1 point line wholly
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}
