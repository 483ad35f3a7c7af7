/*
 * Shows collection records as a scrolling column of cards under a fixed header. The constructor
 * builds the header and an empty scroll area; setGroupDataA() replaces the cards, binding each to
 * its row number. A click looks that row up in the stored records and lays a detail page over this
 * one. Card widths are taken from the page's width when the records are set, so the page needs its
 * size before that call.
 */
#include "Home/PersonalCenter/KXPersonalPublish.h"

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Home/PersonalCenter/KXPersonalPublicCell.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>
#include <QScrollArea>

KXPersonalPublish::KXPersonalPublish(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXPersonalPublish"));
    setLayerBackgroundColor(QColor(245, 245, 245));
    m_headerView = new KXBaseView(this);
    m_headerView->setLayerBackgroundColor(Qt::white);
    Layout::anchor(m_headerView).left(0).right(0).top(0).height(50);
    auto* back = new KXBaseButton(m_headerView);
    back->setObjectName(QStringLiteral("backBtn"));
    back->setTitle(QStringLiteral("返回"));
    back->setTitleColor(QColor(102, 102, 102), 13);
    connect(back, &QAbstractButton::clicked, this, [this] { backBtnClick(); });
    Layout::anchor(back).left(10).size(50, 24).centerY();
    auto* title = new KXLabel(QStringLiteral("发布的收藏"), m_headerView);
    title->setFont(boldSystemFontOfSize(15));
    title->setAlignment(Qt::AlignCenter);
    Layout::anchor(title).left(70).right(70).height(22).centerY();
    auto* upload = new KXBaseButton(m_headerView);
    upload->setObjectName(QStringLiteral("uploadBtn2"));
    upload->setTitle(QStringLiteral("去发布"));
    upload->setTitleColor(QColor(59, 118, 255), 13);
    connect(upload, &QAbstractButton::clicked, this, [this] { uploadBtnClick(); });
    Layout::anchor(upload).right(10).size(56, 24).centerY();

    m_tableview = new QScrollArea(this);
    m_tableview->setFrameShape(QFrame::NoFrame);
    // The content keeps the size setGroupDataA() gives it instead of being fitted to the viewport.
    m_tableview->setWidgetResizable(false);
    m_tableview->setStyleSheet(QStringLiteral("background: transparent;"));
    m_content = new QWidget();
    // The scroll area takes ownership of the content, and the cards go with it as its children.
    m_tableview->setWidget(m_content);
    Layout::anchor(m_tableview).left(0).right(0).top(51).bottom(0);
}

void KXPersonalPublish::setGroupDataA(const QVariantList& records) {
    m_groupDataA = records;
    // The old cards are deleted at once, so this must not run from a card's own clicked() signal.
    qDeleteAll(m_cells);
    m_cells.clear();
    // Leaves 15 on both sides: a page 340 wide gives cards of 310, while one 200 wide gets the
    // minimum of 200 instead of 170.
    const int width = std::max(200, this->width() - 30);
    for (int i = 0; i < records.size(); ++i) {
        auto* cell = new KXPersonalPublicCell(m_content);
        cell->setData(records.at(i).toMap());
        // With cards 250 high the tops are 15, 280, 545 and so on.
        cell->setGeometry(15, 15 + i * (KXPersonalPublicCell::kHeight + 15), width,
                          KXPersonalPublicCell::kHeight);
        // The row number stays valid because cards and stored records are replaced together.
        connect(cell, &KXPersonalPublicCell::clicked, this, [this, i] { tableviewcellclick(i); });
        cell->show();
        m_cells << cell;
    }
    // Three records give 15 + 3 * 265 = 810, which leaves 15 under the last card, ending at 795.
    m_content->resize(width + 30, 15 + int(records.size()) * (KXPersonalPublicCell::kHeight + 15));
}

void KXPersonalPublish::tableviewcellclick(int row) {
    if (row < 0 || row >= m_groupDataA.size()) return;
    QVariantMap record = m_groupDataA.at(row).toMap();
    record.insert(QStringLiteral("user_name"), KXUserCenterConfig::sharedKXUserCenterConfig().userName());
    record.insert(QStringLiteral("user_head"), UserDefaults::standard().string(KXDefaultsKey::head));
    auto* detail = new KXHomeRecomDetailView();
    detail->setUserinfoDic(record);
    KXHomeOverlay::layOver(this, detail);
}

void KXPersonalPublish::backBtnClick() {
    KXHomeOverlay::removeFromSuperview(this);
}
