/*
 * Builds a translucent layer with a white 320 by 180 panel in its centre, which holds a close
 * button, a wrapped message and a confirm button. The constructor creates and places the children,
 * then has setUPUI colour and style them. Either button hides the view and schedules its deletion,
 * so one instance serves one showing.
 */
#include "Login/KXNoPassAlertView.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

const QString KXNoPassAlertView::defaultMessage = QStringLiteral("抱歉，您的账号暂不符合领取条件");

KXNoPassAlertView::KXNoPassAlertView(QWidget* parent) : KXBaseView(parent) {
    m_bgView = new KXBaseView(this);
    Layout::anchor(m_bgView).center().size(320, 180);
    auto* close = new KXBaseButton(m_bgView);
    close->setImage(KXImages::pixmap(QStringLiteral("alertSheetClose"), QSize(12, 12)));
    Layout::anchor(close).right(12).top(12).size(18, 18);
    connect(close, &QAbstractButton::clicked, this, [this] { closeBtnClick(); });

    m_titleLabel = new KXLabel(defaultMessage, m_bgView);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(systemFontOfSize(14));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    Layout::anchor(m_titleLabel).left(30).right(30).top(40).height(60);

    m_confirmBtn = new KXBaseButton(m_bgView);
    m_confirmBtn->setTitle(QStringLiteral("我知道了"));
    Layout::anchor(m_confirmBtn).centerX().bottom(24).size(120, 32);
    connect(m_confirmBtn, &QAbstractButton::clicked, this, [this] { confirmBtnClick(); });
    // Must stay after the children are created, because setUPUI dereferences m_bgView and
    // m_confirmBtn.
    setUPUI();
}

void KXNoPassAlertView::setUPUI() {
    setLayerBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.2));
    m_bgView->setLayerBackgroundColor(Qt::white);
    m_bgView->setLayerCornerRadius(4);
    m_confirmBtn->setNormalFont(systemFontOfSize(14));
    m_confirmBtn->setTitleColor(QColor(68, 68, 68), 14);
    m_confirmBtn->setNormalBgColor(QColor(255, 224, 43));
    m_confirmBtn->setLayerCornerRadius(3);
    m_confirmBtn->setKXBaseButtonAlignment(Qt::AlignCenter);
}

void KXNoPassAlertView::errorInfo(const QString& text) {
    // An empty text leaves the label as it is, which is the default message only until another
    // text has been set.
    if (!text.isEmpty()) m_titleLabel->setText(text);
}

void KXNoPassAlertView::confirmBtnClick() {
    hide();
    // The call comes from the clicked signal of a child button, so deletion waits for the event
    // loop instead of destroying the button while it is still emitting.
    deleteLater();
}

void KXNoPassAlertView::closeBtnClick() {
    hide();
    deleteLater();
}
