/*
 * Builds the publishing window as a form laid out at fixed coordinates, with a horizontal strip of
 * cards in its head and labelled fields below. The window creates the content view, whose
 * constructor makes the widgets and then asks for the collection list. The answer is kept in
 * m_groups, passed on to the shared user configuration, and turned into one card per entry by
 * reloadItems. The strip's layout has to exist before that answer is handled, because the cards
 * are inserted into it.
 */
#include "Home/MyCollections/KXPublishFavorites.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/OwnedWindow.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextEdit>

namespace {

// The caption column runs from 30 to 100, so fields starting at 110 keep a gap of 10. Pass the
// same top as the field's to keep the two level. Rows of height 28 are 14 apart: 280 + 28 + 14 =
// 322, the next row's top.
QLabel* caption(QWidget* parent, const QString& text, int top) {
    auto* l = new KXLabel(text, parent);
    l->setFont(systemFontOfSize(13));
    l->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); background: transparent;"));
    Layout::anchor(l).left(30).top(top).size(70, 28);
    return l;
}

// There is no selector here, so Qt applies these rules to the widget and its children alike. The
// combo boxes below name QComboBox in their own style to keep the border on the box itself.
const QString kFieldStyle = QStringLiteral(
    "color: rgb(51, 51, 51); background: white; border: 1px solid rgb(221, 221, 221); border-radius: 3px;");

}  // namespace

KXPublishFavoriteItem::KXPublishFavoriteItem(QWidget* parent) : KXBaseView(parent) {
    setLayerBackgroundColor(Qt::white);
    setFixedSize(kWidth, kHeight);
    m_headBgView = new QWidget(this);
    m_headBgView->setObjectName(QStringLiteral("headBgView"));
    // The selector matches the object name set above; if one is renamed without the other, the
    // border is lost.
    m_headBgView->setStyleSheet(QStringLiteral("#headBgView { border: 1px solid rgb(236, 236, 236); }"));
    Layout::anchor(m_headBgView).top(0).left(0).right(0).height(120);
}

KXPublishFavoritesViewController::KXPublishFavoritesViewController(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXPublishFavoritesViewController"));
    resize(720, 640);
    // The widgets come first: setUpData leads to reloadItems, which uses m_strip.
    setUPUI();
    setUpData();
}

void KXPublishFavoritesViewController::setUPUI() {
    setLayerBackgroundColor(Qt::white);
    auto* head = new KXBaseView(this);
    head->setObjectName(QStringLiteral("headView"));
    head->setLayerBackgroundColor(QColor(252, 252, 252));
    Layout::anchor(head).top(0).left(0).right(0).height(260);
    m_headView = head;
    auto* heading = new KXLabel(QStringLiteral("选择要公开的收藏夹"), head);
    heading->setFont(boldSystemFontOfSize(15));
    heading->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); background: transparent;"));
    Layout::anchor(heading).top(12).left(30).size(300, 22);

    m_collectionView = new QScrollArea(head);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setFrameShape(QFrame::NoFrame);
    // The strip fills the viewport while its cards fit and grows past it when they don't. At the
    // initial width of 720 the viewport is 640 wide: three cards need 3 * 160 + 2 * 20 = 520,
    // while four need 700 and have to scroll.
    m_collectionView->setWidgetResizable(true);
    m_collectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_collectionView->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* strip = new QWidget;
    m_strip = new QHBoxLayout(strip);
    m_strip->setContentsMargins(0, 0, 0, 0);
    m_strip->setSpacing(kItemSpacing);
    // This stretch stays last and takes up the spare width, so a few cards sit together at the
    // left.
    m_strip->addStretch();
    // The scroll area takes ownership of the strip, which is why it was made without a parent.
    m_collectionView->setWidget(strip);
    Layout::anchor(m_collectionView).top(40).left(40).right(40).height(KXPublishFavoriteItem::kHeight);

    // Both arrows sit outside the strip: 8 + 24 = 32 from the edge, while the strip starts at 40.
    auto arrow = [head](const QString& name, const QString& title) {
        auto* b = new KXBaseButton(head);
        b->setObjectName(name);
        b->setTitle(title);
        b->setNormalColor(QColor(153, 153, 153));
        return b;
    };
    m_leftScrollBtn = arrow(QStringLiteral("leftScrollBtn"), QStringLiteral("‹"));
    m_leftScrollBtn->setEnabled(false);
    Layout::anchor(m_leftScrollBtn).left(8).top(130).size(24, 40);
    m_rightScrollBtn = arrow(QStringLiteral("rightScrollBtn"), QStringLiteral("›"));
    Layout::anchor(m_rightScrollBtn).right(8).top(130).size(24, 40);

    caption(this, QStringLiteral("标题"), 280);
    m_collectionTitleLabel = new QLineEdit(this);
    m_collectionTitleLabel->setStyleSheet(kFieldStyle);
    Layout::anchor(m_collectionTitleLabel).left(110).right(30).top(280).height(28);
    caption(this, QStringLiteral("权限"), 322);
    m_authBtn = new QComboBox(this);
    m_authBtn->setObjectName(QStringLiteral("authBtn"));
    m_authBtn->addItems({QStringLiteral("公开"), QStringLiteral("密码访问")});
    m_authBtn->setStyleSheet(QStringLiteral(
        "QComboBox { border: 1px solid rgb(221, 221, 221); color: rgb(51, 51, 51); background: white; }"));
    Layout::anchor(m_authBtn).left(110).top(322).size(160, 28);
    m_pwdLabel = new QLineEdit(this);
    m_pwdLabel->setPlaceholderText(QStringLiteral("访问密码"));
    m_pwdLabel->setStyleSheet(kFieldStyle);
    Layout::anchor(m_pwdLabel).left(290).right(30).top(322).height(28);
    caption(this, QStringLiteral("话题"), 364);
    m_topicBtn = new QComboBox(this);
    m_topicBtn->setObjectName(QStringLiteral("topicBtn"));
    m_topicBtn->setStyleSheet(QStringLiteral(
        "QComboBox { border: 1px solid rgb(221, 221, 221); color: rgb(51, 51, 51); background: white; }"));
    Layout::anchor(m_topicBtn).left(110).top(364).size(160, 28);
    caption(this, QStringLiteral("简介"), 406);
    m_summaryTextView = new QTextEdit(this);
    m_summaryTextView->setStyleSheet(kFieldStyle);
    Layout::anchor(m_summaryTextView).left(110).right(30).top(406).height(80);
    caption(this, QStringLiteral("封面"), 500);
    m_uploadImageview = new KXLabel(QStringLiteral("+"), this);
    m_uploadImageview->setAlignment(Qt::AlignCenter);
    m_uploadImageview->setStyleSheet(kFieldStyle);
    Layout::anchor(m_uploadImageview).left(110).top(500).size(80, 60);

    m_publishBtn = new KXBaseButton(this);
    m_publishBtn->setObjectName(QStringLiteral("publishBtn"));
    m_publishBtn->setTitle(QStringLiteral("发布"));
    m_publishBtn->setNormalColor(QColor(51, 51, 51));
    m_publishBtn->setLayerBackgroundColor(QColor(255, 224, 43));
    m_publishBtn->setLayerCornerRadius(3);
    Layout::anchor(m_publishBtn).right(30).bottom(24).size(100, 32);
}

// No failure handler is given, so a failed request leaves the present groups and cards in place.
void KXPublishFavoritesViewController::setUpData() {
    KXHTTPBUSINESS(this).GetCollectGroupsListSuceess(
        [this](const QVariantMap& answer) {
            m_groups =
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("tag")).toList();
            KXUserCenterConfig::sharedKXUserCenterConfig().setGroupsInfo(m_groups);
            reloadItems();
        },
        {});
}

// Deleting a card also takes it out of the layout, so the indexes start again from 0 with just the
// stretch left. m_items must be cleared along with that, as it would otherwise hold dangling
// pointers.
void KXPublishFavoritesViewController::reloadItems() {
    qDeleteAll(m_items);
    m_items.clear();
    for (qsizetype i = 0; i < m_groups.size(); ++i) {
        auto* item = new KXPublishFavoriteItem;
        // Inserting at i puts each card before the stretch and makes the strip its parent. Three
        // groups go to 0, 1 and 2, and the stretch ends up at 3.
        m_strip->insertWidget(int(i), item);
        m_items << item;
    }
}

KXPublishFavoritesWindowsController::KXPublishFavoritesWindowsController(QWidget* parent)
    : QWidget(parent, kOwnedWindow | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("KXPublishFavoritesWindowsController"));
    setWindowTitle(QString());
    resize(720, 640);
    // The module is set before the content is created, so it is already in place when that
    // constructor sends its request.
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("公开收藏夹"));
    m_content = new KXPublishFavoritesViewController(this);
    Layout::pinEdges(m_content);
}
