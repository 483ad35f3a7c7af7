/*
 * Draws one font as a name above its preview picture, both refilled from the record passed to
 * setDataDic.
 */
#include "Home/Collections/KXHomeRecomDetailCell.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QUrl>

KXHomeRecomDetailCell::KXHomeRecomDetailCell(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kIdentifier));
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("合集字体显示错误"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the white rule below would have no effect.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("KXHomeRecomDetailCell { background: white; }"));
    resize(310, 100);

    m_titleBtn = new KXBaseButton(this);
    m_titleBtn->setObjectName(QStringLiteral("titleBtn"));
    m_titleBtn->setNormalFont(systemFontOfSize(12));
    m_titleBtn->setNormalColor(QColor(51, 51, 51));
    m_titleBtn->setKXBaseButtonAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_titleBtn, &QAbstractButton::clicked, this, [this] { titleBtnClick(); });
    Layout::anchor(m_titleBtn).left(15).top(8).right(15).height(20);

    m_fontImg = new KXLabel(this);
    m_fontImg->setObjectName(QStringLiteral("fontImg"));
    // The picture is stretched to the label whatever its proportions. In a row of 310 by 100 the
    // label is 280 wide and 100 - 32 - 8 = 60 high.
    m_fontImg->setScaledContents(true);
    Layout::anchor(m_fontImg).left(15).top(32).right(15).bottom(8);
}

void KXHomeRecomDetailCell::setDataDic(const QVariantMap& dataDic) {
    // The 280 points asked for below are the page width less the 15 point margin on either side.
    m_dataDic = dataDic;
    // Rows are at most the page's 310 points wide.
    KXShownPicture::load(m_fontImg, QUrl(dataDic.value(QStringLiteral("image")).toString()),
                         QSize(310 - 30, 310 - 30));
    m_titleBtn->setTitle(dataDic.value(QStringLiteral("fontname")).toString());
}
