/*
 * Builds a centred picture with a flat button below it and hands the button's clicks on to a
 * delegate. The constructor creates the widgets and places them once, then setUPUI fills in
 * colours, picture and rich text from the theme. The title lives in the button, and setUPUI reads
 * it back from there, so the text has to be set before that call.
 */
#include "Widgets/Loading/KXNetErrorView.h"

#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

const QString KXNetErrorView::retryTitle = QStringLiteral("网络连接失败，请点击重试");

KXNetErrorView::KXNetErrorView(QWidget* parent) : KXBaseView(parent) {
    m_logImgView = new KXLabel(this);
    m_logImgView->setAlignment(Qt::AlignCenter);
    Layout::anchor(m_logImgView).centerX().centerY(-40).size(160, 120);

    m_reTryBtn = new QPushButton(this);
    m_reTryBtn->setFlat(true);
    m_reTryBtn->setCursor(Qt::PointingHandCursor);
    m_reTryBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_reTryBtn->setText(retryTitle);
    // The button keeps the plain title; the label on it draws the coloured one.
    m_reTryLabel = new KXLabel(m_reTryBtn);
    // Without this the label, which fills the button, would take the clicks meant for the button.
    m_reTryLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_reTryLabel->setAlignment(Qt::AlignCenter);
    auto* inner = new QHBoxLayout(m_reTryBtn);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_reTryLabel);
    Layout::anchor(m_reTryBtn).centerX().centerY(44).size(240, 24);
    connect(m_reTryBtn, &QPushButton::clicked, this, [this] { retryBtnClick(); });
    setUPUI();
}

// Cuts the plain title first and escapes each piece afterwards, so positions count real characters
// and no HTML entity is split. The 12 characters of retryTitle give 8 grey, 4 blue ("点击重试") and an
// empty grey rest; a title under 12 stays wholly grey.
QString KXNetErrorView::attributedRetryTitle(const QString& title) {
    const QString grey = QStringLiteral("<span style=\"color: rgba(153,153,153,1)\">%1</span>");
    if (title.size() < 12) return grey.arg(title.toHtmlEscaped());
    return grey.arg(title.left(8).toHtmlEscaped()) +
           QStringLiteral("<span style=\"color: rgb(48,104,255); text-decoration: underline\">%1</span>")
               .arg(title.mid(8, 4).toHtmlEscaped()) +
           grey.arg(title.mid(12).toHtmlEscaped());
}

void KXNetErrorView::setUPUI() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    setLayerBackgroundColor(theme.RightBGC());
    m_logImgView->setPixmap(KXImages::pixmap(theme.noNetworkLogoImgstr()));
    m_reTryLabel->setTextFormat(Qt::RichText);
    m_reTryLabel->setText(attributedRetryTitle(m_reTryBtn->text()));
    // The plain title stays for accessibility; only the label is seen.
    QPalette pal = m_reTryBtn->palette();
    pal.setColor(QPalette::ButtonText, Qt::transparent);
    m_reTryBtn->setPalette(pal);
}

void KXNetErrorView::retryBtnClick() {
    if (KXNetErrorViewDelegate* d = m_delegate.get()) d->KXNetErrorViewRetryBtnClick();
}
