/*
 * Summarises the published collections in one of two looks: an invitation to publish, or a preview
 * of the first record with a button for the full list. The constructor builds both and starts with
 * the invitation; publishCollectionDataWithOriginData() switches between them by hiding and
 * showing. The records it stores feed the later clicks: the preview opens the first one's detail
 * page, and the button passes them all to KXPersonalPublish. Both are laid over m_page, while the
 * invitation's link goes to the browser.
 */
#include "Home/PersonalCenter/KXPublishedCollectionsView.h"

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/PersonalCenter/KXPersonalCenterCollectionCell.h"
#include "Home/PersonalCenter/KXPersonalCenterMyView.h"
#include "Home/PersonalCenter/KXPersonalPublish.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>

// The constructor cuts this text at positions 10 and 12 to form the link, so a new wording needs
// new positions there.
const QString KXPublishedCollectionsView::invitationText = QStringLiteral("还未发布收藏，赶紧去发布吧");

KXPublishedCollectionsView::KXPublishedCollectionsView(QWidget* page, QWidget* parent)
    : QWidget(parent), m_page(page) {
    setObjectName(QStringLiteral("KXPublishedCollectionsView"));
    m_collectionNumLabel = new KXLabel(this);
    m_collectionNumLabel->setObjectName(QStringLiteral("collectionNumLabel"));
    m_collectionNumLabel->setFont(boldSystemFontOfSize(14));
    m_collectionNumLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    m_collectionNumLabel->setText(QStringLiteral("发布的收藏"));
    Layout::anchor(m_collectionNumLabel).left(0).top(0).size(200, 20);

    m_moreBtn = new KXBaseButton(this);
    m_moreBtn->setObjectName(QStringLiteral("moreBtn"));
    m_moreBtn->setTitle(QStringLiteral("更多"));
    m_moreBtn->setTitleColor(QColor(153, 153, 153), 12);
    connect(m_moreBtn, &QAbstractButton::clicked, this, [this] { moreBtnClick(); });
    Layout::anchor(m_moreBtn).right(0).top(0).size(44, 20);

    // The preview fills this container, so hiding or showing the container is enough to switch it.
    m_collectionScorllView = new QWidget(this);
    m_collectionScorllView->setObjectName(QStringLiteral("collectionScorllView"));
    m_preview = new KXPersonalCenterCollectionCell(m_collectionScorllView);
    connect(m_preview, &KXPersonalCenterCollectionCell::clicked, this, [this] { tableviewcellclick(); });
    Layout::pinEdges(m_preview);
    Layout::anchor(m_collectionScorllView)
        .left(0)
        .right(0)
        .top(30)
        .height(KXPersonalCenterCollectionCell::kHeight);

    m_pushCollectionLabel = new KXLabel(this);
    m_pushCollectionLabel->setObjectName(QStringLiteral("pushCollectionLabel"));
    m_pushCollectionLabel->setFont(systemFontOfSize(13));
    m_pushCollectionLabel->setAlignment(Qt::AlignCenter);
    m_pushCollectionLabel->setTextFormat(Qt::RichText);
    // Characters 10 and 11 ("发布") in blue, underlined; the label opens the collections page.
    m_pushCollectionLabel->setText(
        QStringLiteral(
            "<span style=\"color: rgb(153, 153, 153);\">%1<a href=\"publish\" style=\"color: rgb(0, 122, "
            "255); text-decoration: underline;\">%2</a>%3</span>")
            .arg(invitationText.left(10), invitationText.mid(10, 2), invitationText.mid(12)));
    // The href "publish" is only a marker: the handler ignores it and takes the address from the
    // user info.
    connect(m_pushCollectionLabel, &QLabel::linkActivated, this, [] { pushCollectionClick(); });
    // This area, 40 to 80, overlaps the preview, which starts at 30, so only one of the two may be
    // visible at a time.
    Layout::anchor(m_pushCollectionLabel).left(0).right(0).top(40).height(40);

    // Until records arrive there is nothing to preview or list, so the invitation is what shows
    // first.
    m_moreBtn->hide();
    m_collectionScorllView->hide();
}

void KXPublishedCollectionsView::publishCollectionDataWithOriginData(const QVariantList& records) {
    if (records.isEmpty()) {
        m_moreBtn->hide();
        m_collectionScorllView->hide();
        m_pushCollectionLabel->show();
        return;
    }
    // Kept whole although the preview shows only the first record, because the full list is filled
    // from it.
    m_collectionArray = records;
    // Counts the records whatever their state: three give "发布了3个收藏", even if one is still waiting.
    m_collectionNumLabel->setText(QStringLiteral("发布了%1个收藏").arg(records.size()));
    m_pushCollectionLabel->hide();
    m_moreBtn->show();
    m_collectionScorllView->show();
    m_preview->setData(records.first().toMap());
}

void KXPublishedCollectionsView::tableviewcellclick() {
    // The method is public and may be called before records are set, when there is no first record
    // to take.
    if (m_collectionArray.isEmpty()) return;
    // The first record is the one the preview displays. Without is_publish its state reads as 0,
    // and nothing opens.
    const QVariantMap record = m_collectionArray.first().toMap();
    // Only a published collection has a page to open.
    if (record.value(QStringLiteral("is_publish")).toInt() != 2) return;
    auto* detail = new KXHomeRecomDetailView();
    detail->setUserinfoDic(record);
    KXHomeOverlay::layOver(m_page, detail);
}

void KXPublishedCollectionsView::moreBtnClick() {
    auto* list = new KXPersonalPublish();
    // Laid over the page before it gets its records, because setGroupDataA() takes the card width
    // from the list's width at that moment.
    KXHomeOverlay::layOver(m_page, list);
    list->setGroupDataA(m_collectionArray);
}

// Static because it depends on the shared user info alone and not on the records shown here.
void KXPublishedCollectionsView::pushCollectionClick() {
    KXPersonalCenterMyView::openInBrowser(KXUserCenterConfig::sharedKXUserCenterConfig()
                                              .userinfo()
                                              .value(QStringLiteral("my_collect"))
                                              .toString());
}
