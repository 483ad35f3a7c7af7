/*
 * Builds the card once in the constructor, then fills it when showViewWithUserType picks a design
 * by the type. The small setters keep each widget and the member that mirrors it in step: picture
 * name, title and rule text distances, and the rule text with its colour. Rule text passes through
 * unescapedRuleText and then setInfo, which turns it into HTML. The close control hands the whole
 * view, dimmed cover included, to KXHomeOverlay for removal.
 */
#include "Home/Membership/KXVipAlertView.h"

#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

KXVipAlertView::KXVipAlertView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXVipAlertView"));
    setUPUI();
}

void KXVipAlertView::setUPUI() {
    setLayerBackgroundColor(QColor(0, 0, 0, 153));  // the dimmed cover: black at 60 %

    m_card = new KXBaseView(this);
    m_card->setObjectName(QStringLiteral("card"));
    Layout::anchor(m_card).size(kCardWidth, kCardHeight).center();

    // Created before the card's other children, so Qt stacks it beneath the texts and the close
    // control. Scaled contents stretch the picture over the whole card. It must exist before
    // setBackground, which writes to it directly.
    m_bgImge = new KXLabel(m_card);
    m_bgImge->setObjectName(QStringLiteral("bgImge"));
    m_bgImge->setScaledContents(true);
    Layout::pinEdges(m_bgImge);
    setBackground(QStringLiteral("personalMemberInfoBg"));

    m_titleLabel = new KXLabel(m_card);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(boldSystemFontOfSize(18));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    setColor(m_titleLabel, m_titleColor);
    setTitleTop(kTitleTop);

    m_subTitleLabel = new KXLabel(m_card);
    m_subTitleLabel->setObjectName(QStringLiteral("subTitleLabel"));
    m_subTitleLabel->setFont(systemFontOfSize(12));
    m_subTitleLabel->setAlignment(Qt::AlignCenter);
    setColor(m_subTitleLabel, m_titleColor);
    Layout::anchor(m_subTitleLabel).top(145).left(30).right(30).height(18);

    m_infoText = new KXLabel(m_card);
    m_infoText->setObjectName(QStringLiteral("infoText"));
    m_infoText->setWordWrap(true);
    m_infoText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setInfoTop(kInfoTop);

    m_psLabel = new KXLabel(QStringLiteral("具体授权范围可查看会员购买页说明"), m_card);
    m_psLabel->setObjectName(QStringLiteral("psLabel"));
    m_psLabel->setFont(systemFontOfSize(11));
    m_psLabel->setAlignment(Qt::AlignCenter);
    setColor(m_psLabel, m_psColor);
    Layout::anchor(m_psLabel).bottom(28).left(20).right(20).height(16);

    m_closeBtn = new KXBaseButton(m_card);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setTitle(QStringLiteral("✕"));
    m_closeBtn->setNormalFont(systemFontOfSize(14));
    m_closeBtn->setNormalColor(QColor(255, 255, 255));
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] { cancelBtnClick(); });
    Layout::anchor(m_closeBtn).top(8).right(8).size(22, 22);
}

// Replaces the eight visible characters \r\n\r\n, backslashes included, with two real line breaks.
// Only the doubled sequence is matched: a single escaped \r\n stays as literal text, and real line
// breaks pass through unchanged.
QString KXVipAlertView::unescapedRuleText(const QString& info) {
    QString text = info;
    text.replace(QStringLiteral("\\r\\n\\r\\n"), QStringLiteral("\r\n\r\n"));
    return text;
}

// The type is compared as one whole value, not tested bit by bit, so a combination such as 4 + 128
// = 132 falls to the default branch and sets neither picture nor rule text.
void KXVipAlertView::showViewWithUserType(quint32 type, const QString& info) {
    const QString rule = unescapedRuleText(info);
    auto& defaults = UserDefaults::standard();
    switch (type) {
        case 16:
        case 32:
        case 64: {
            setBackground(QStringLiteral("adMemberInfoBg"));
            m_titleLabel->setText(defaults.string(KXDefaultsKey::vip_company));
            // The account line follows the signed-in user, not the type passed.
            const quint32 signedIn = KXUserCenterConfig::sharedKXUserCenterConfig().userType();
            // For a signed-in type other than 16, 32 or 64 the account line keeps the text it had,
            // which is empty on a new card.
            if (signedIn == 16)
                m_subTitleLabel->setText(QStringLiteral("— 企业级账号 —"));
            else if (signedIn == 32 || signedIn == 64)
                m_subTitleLabel->setText(QStringLiteral("— 晴岚模式广告公司专属账号 —"));
            m_psLabel->setText(QStringLiteral("具体授权详情可查看双方已签署合同细则"));
            setInfo(rule, QColor(255, 214, 188));
            break;
        }
        case 4:
        case 8:
            setBackground(QStringLiteral("personalMemberInfoBg"));
            m_titleLabel->hide();
            m_subTitleLabel->hide();
            m_psLabel->setText(QStringLiteral("具体授权范围可查看会员购买页说明"));
            m_psColor = QColor(178, 138, 103);
            setColor(m_psLabel, m_psColor);
            // With the title and account line hidden, the rule text moves up from 185 to 140.
            setInfoTop(140);
            setInfo(rule, QColor(135, 77, 0));
            break;
        case 128:
        case 256:
            setBackground(QStringLiteral("teamMemberInfoBg"));
            m_titleLabel->setText(defaults.string(KXDefaultsKey::member_company));
            m_titleColor = QColor(143, 57, 10);
            setColor(m_titleLabel, m_titleColor);
            m_subTitleLabel->hide();
            m_psLabel->setText(QStringLiteral("具体授权范围可查看会员购买页说明"));
            m_psColor = QColor(188, 123, 87);
            setColor(m_psLabel, m_psColor);
            // The title is 24 high, so it ends at 135 + 24 = 159, just above the rule text at 160.
            // The hidden account line would otherwise sit at 145, between the two.
            setTitleTop(135);
            setInfoTop(160);
            setInfo(rule, QColor(143, 57, 10));
            break;
        default:
            break;
    }
    // The title keeps to one line, cut at its end.
    const QFontMetrics metrics(m_titleLabel->font());
    // The width is 300 - 40 = 260, matching the side margins of 20 that setTitleTop gives the
    // label; change them together. This runs after the switch so that it measures the text the
    // chosen design has set.
    m_titleLabel->setText(metrics.elidedText(m_titleLabel->text(), Qt::ElideRight, kCardWidth - 40));
}

void KXVipAlertView::setInfo(const QString& text, const QColor& colour) {
    m_infoColor = colour;
    setColor(m_infoText, colour);
    m_infoPlain = text;
    if (text.isEmpty()) {
        m_infoAttributed = false;
        m_infoText->setTextFormat(Qt::PlainText);
        m_infoText->setText(QString(""));
        return;
    }
    m_infoAttributed = true;
    // Escaping comes before the <br> tags are inserted: done afterwards it would turn the tags
    // into visible text, and left out it would let a < in the rules be read as markup.
    QString html = text.toHtmlEscaped();
    // The pair goes first, or each \r\n would become two breaks. Thus \r\n\r\n gives <br><br>, one
    // blank line between paragraphs.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    m_infoText->setTextFormat(Qt::RichText);
    m_infoText->setFont(systemFontOfSize(12));
    // Centred, 5 points between lines, in the design's colour.
    m_infoText->setText(
        QStringLiteral("<div align=\"center\" style=\"line-height: 17px; color: %1;\">%2</div>")
            .arg(colour.name(), html));
}

void KXVipAlertView::setBackground(const QString& name) {
    m_bgImageName = name;
    m_bgImge->setPixmap(KXImages::pixmap(name, {kCardWidth, kCardHeight}));
}

void KXVipAlertView::setTitleTop(int top) {
    m_titleLabelTop = top;
    Layout::anchor(m_titleLabel).top(top).left(20).right(20).height(24);
}

// The text is pinned at both ends, so its height follows from top: 400 - 185 - 56 = 159 by
// default, and 204 when a design sets 140.
void KXVipAlertView::setInfoTop(int top) {
    m_infoTextTop = top;
    Layout::anchor(m_infoText).top(top).left(34).right(34).bottom(56);
}

// Changes only the WindowText role on a copy of the label's palette, leaving its other colours
// alone. The rule text also carries its colour in the HTML that setInfo writes.
void KXVipAlertView::setColor(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

void KXVipAlertView::cancelBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}
