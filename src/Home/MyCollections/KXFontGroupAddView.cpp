/*
 * Lets the user change which collections hold a font, working from the list cached in
 * user().groupsInfo(). The overlay is data source and delegate of its table: each row gets a
 * cached record plus the font's id, and a click on a row comes back through groupsItemButtonClick,
 * which records the change in m_collectedA. Confirming merges those changes with the cached
 * holders, sends the result and closes the popover; the answer then refreshes the cache before the
 * opener is told. The new-collection button posts the same merged list as a notification instead.
 */
#include "Home/MyCollections/KXFontGroupAddView.h"

#include "Home/MyCollections/KXCollectionRules.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXServiceAnswer.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Loading/KXScreenLoadingView.h"
#include "Widgets/Loading/KXSpinningImageView.h"

#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace Rules = KXCollectionRules;

namespace {

QVariantList tagsOf(const QVariantMap& answer) {
    return answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("tag")).toList();
}

KXBaseButton* textButton(QWidget* parent, const QString& name, const QString& title, const QColor& text,
                         const QColor& background) {
    auto* b = new KXBaseButton(parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setNormalFont(systemFontOfSize(12));
    b->setNormalColor(text);
    b->setLayerBackgroundColor(background);
    b->setLayerCornerRadius(3);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- cell

KXFontGroupAddCell::KXFontGroupAddCell(QWidget* parent) : QWidget(parent) {
    resize(100, KXFontGroupAddView::kRowHeight);
    m_itemButton = new KXBaseButton(this);
    m_itemButton->setObjectName(QStringLiteral("itemButton"));
    // Checkable, so Qt flips the tick itself before clicked is emitted and itemButtonClick already
    // reads the new state.
    m_itemButton->setCheckable(true);
    m_itemButton->setKXBaseButtonAlignment(Qt::AlignLeft);
    m_itemButton->setImageScaling(KXBaseButton::ImageScaling::None);
    connect(m_itemButton, &QAbstractButton::clicked, this, [this] { itemButtonClick(); });
    Layout::anchor(m_itemButton).top(0).bottom(0).right(0).left(8);
}

// Writes each visible property from the record, so a cell given another record keeps nothing of
// its last one. The record must carry "ofontid", which viewForRow adds, since the tick is worked
// out from it.
void KXFontGroupAddCell::setInfoD(const QVariantMap& record) {
    m_infoD = record;
    const QString name = record.value(QStringLiteral("tag_name")).toString();
    // The new-collection entry shows its own pair of images in place of the tick box.
    const bool create = name == Rules::kCreateEntryName;
    m_imageName = create ? QStringLiteral("added-normal") : QStringLiteral("addTagcheckBox");
    m_alternateImageName = create ? QStringLiteral("added-hover") : QStringLiteral("addTagcheckBoxSelect");
    m_itemButton->setImage(KXImages::pixmap(m_imageName, QSize(12, 12)));
    m_itemButton->setAlternateImage(KXImages::pixmap(m_alternateImageName, QSize(12, 12)));
    // Long names end in an ellipsis where the button draws them.
    m_itemButton->setTitle(QStringLiteral(" %1").arg(name));
    m_itemButton->setNormalFont(systemFontOfSize(12));
    m_itemButton->setNormalColor(QColor(51, 51, 51));
    m_itemButton->setKXBaseButtonAlignment(Qt::AlignLeft);
    m_itemButton->setToolTip(name);
    m_itemButton->setAccessibleName(name);
    m_itemButton->setChecked(false);
    // setChecked does not emit clicked, so ticks set from the record are not counted as changes by
    // the user.
    m_itemButton->setChecked(Rules::holdsFont(record, record.value(QStringLiteral("ofontid")).toString()));
}

void KXFontGroupAddCell::itemButtonClick() {
    if (!m_delegate) return;
    // The state goes into a copy; m_infoD stays as setInfoD received it.
    QVariantMap record = m_infoD;
    record.insert(QStringLiteral("state"),
                  m_itemButton->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    m_delegate->groupsItemButtonClick(record);
}

void KXFontGroupAddCell::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void KXFontGroupAddCell::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void KXFontGroupAddCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_hover ? QColor(248, 248, 248) : QColor(Qt::white));
}

// ---------------------------------------------------------------- popover

KXFontGroupAddView::KXFontGroupAddView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXFontGroupAddView"));
    // The size must be set before setUPUI, which places the box by the overlay's height, and
    // setUPUI must come before setUpData, which reloads the table it makes.
    if (parent) resize(parent->size());
    setUPUI();
    setUpData();
}

// The table is a child widget, destroyed by the QWidget base after this class and its data source
// and delegate parts are gone. Clearing both pointers here keeps the table from calling into them.
KXFontGroupAddView::~KXFontGroupAddView() {
    m_grouoList->setDataSource(nullptr);
    m_grouoList->setDelegate(nullptr);
}

void KXFontGroupAddView::setUPUI() {
    // The overlay itself stays clear.
    m_listBgView = new KXBaseView(this);
    m_listBgView->setObjectName(QStringLiteral("listBgView"));
    // The member is a plain QWidget pointer, while the layer colour belongs to KXBaseView.
    static_cast<KXBaseView*>(m_listBgView)->setLayerBackgroundColor(Qt::white);
    auto* shadow = new QGraphicsDropShadowEffect(m_listBgView);
    shadow->setColor(QColor(0, 0, 0, int(0.3 * 255)));
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(8);
    m_listBgView->setGraphicsEffect(shadow);

    auto* title = new KXLabel(QStringLiteral("添加到合集"), m_listBgView);
    title->setFont(boldSystemFontOfSize(13));
    title->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); background: transparent;"));
    Layout::anchor(title).top(10).left(12).right(12).height(20);

    m_grouoList = new TableView(m_listBgView);
    m_grouoList->setObjectName(QStringLiteral("grouoList"));
    m_grouoList->setDataSource(this);
    m_grouoList->setDelegate(this);
    m_grouoList->setRowHeight(kRowHeight);
    m_grouoList->setBackgroundColor(Qt::white);
    // In the box of 260 this leaves 140 for the list: four rows of 30 and part of a fifth, which
    // hints that it scrolls. The 84 below holds the create button, from 46 to 76 above the box's
    // bottom, and the lower two, from 10 to 38.
    Layout::anchor(m_grouoList).top(36).left(0).right(0).bottom(84);

    m_createTagBtn = textButton(m_listBgView, QStringLiteral("createTagBtn"), QStringLiteral("+ 新建合集"),
                                QColor(51, 51, 51), Qt::white);
    // Makes this view receive the hover calls that fade the button.
    m_createTagBtn->setDelegate(this);
    connect(m_createTagBtn, &QAbstractButton::clicked, this, [this] { newgroupClick(); });
    Layout::anchor(m_createTagBtn).left(8).right(8).bottom(46).height(30);

    m_cancelBtn = textButton(m_listBgView, QStringLiteral("cancelBtn"), QStringLiteral("取消"),
                             QColor(102, 102, 102), QColor(237, 237, 237));
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { cancelClick(); });
    // Two buttons of 92 with margins of 12 leave a gap of 12 in the box's width of 220.
    Layout::anchor(m_cancelBtn).left(12).bottom(10).size(92, 28);

    m_sureBtn = textButton(m_listBgView, QStringLiteral("sureBtn"), QStringLiteral("确定"),
                           QColor(51, 51, 51), QColor(255, 224, 43));
    connect(m_sureBtn, &QAbstractButton::clicked, this, [this] { sureBtnClick(); });
    Layout::anchor(m_sureBtn).right(12).bottom(10).size(92, 28);

    // Near the click: the pointer's height above the overlay's bottom edge (the
    // overlay covers the opening list, which need not reach the window's bottom).
    setPointerHeight(parentWidget() ? height() - mapFromGlobal(QCursor::pos()).y() : 0);
}

// The parameter hides the widget's height(), hence this->height() for the overlay. The box is
// placed from the overlay's height at the time of the call, so a later resize does not bring a new
// clamp.
void KXFontGroupAddView::setPointerHeight(double height) {
    m_bottomH = Rules::boxBottom(height, this->height(), kBoxHeight);
    Layout::anchor(m_listBgView).bottom(m_bottomH).centerX().size(kBoxWidth, kBoxHeight);
}

// The constructor has already filled the table before an opener can set the id, so a new id needs
// a reload for the ticks to appear.
void KXFontGroupAddView::setFontid(const QString& fontid) {
    if (fontid == m_fontid) return;
    m_fontid = fontid;
    m_grouoList->reloadData();
}

// Asks for a fresh collection list and meanwhile shows the cached one. The callback holds a
// QPointer because the popover may be closed and deleted before the answer arrives; the cache is
// then updated without a reload.
void KXFontGroupAddView::setUpData() {
    // Until the answer comes the rows are the cached list; a late answer still updates the cache.
    QPointer<KXFontGroupAddView> self(this);
    KXHTTPBUSINESS(nullptr).GetCollectGroupsListSuceess(
        [self](const QVariantMap& answer) {
            user().setGroupsInfo(tagsOf(answer));
            if (self) self->m_grouoList->reloadData();
        },
        {});
    m_grouoList->reloadData();
}

// Rows are counted from the shared cache, not from a copy, so a change to the cache needs a
// reloadData to bring the table in step.
int KXFontGroupAddView::numberOfRowsInTableView(TableView*) {
    return int(user().groupsInfo().size());
}

double KXFontGroupAddView::heightOfRow(TableView*, int) {
    return kRowHeight;
}

QWidget* KXFontGroupAddView::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXFontGroupAddCell>(
        QString::fromLatin1(KXFontGroupAddCell::kIdentifier));
    cell->setDelegate(this);
    // value() gives an empty record for a row past the end, should the cache have shrunk since the
    // rows were counted.
    QVariantMap record = user().groupsInfo().value(row).toMap();
    record.insert(QStringLiteral("ofontid"), m_fontid);
    cell->resize(tableView->viewport()->width(), kRowHeight);
    cell->setInfoD(record);
    return cell;
}

// m_collectedA holds changes, not ticks: unticking a collection that has the font adds its id just
// as ticking a new one does, and a second click on the same row takes the id out again.
void KXFontGroupAddView::groupsItemButtonClick(const QVariantMap& record) {
    if (record.value(QStringLiteral("tag_name")).toString() == Rules::kCreateEntryName) return;
    Rules::toggle(m_collectedA, Rules::collectionId(record));
}

void KXFontGroupAddView::sureBtnClick() {
    if (m_done) return;
    // No changes means nothing to send, so the popover just closes.
    if (m_collectedA.isEmpty()) return removePopover();
    // Only an empty set of changes skips the request. If the font is in 7 alone and the user
    // unticks 7, the changes are 7, the merged list is empty, and the request still goes out.
    const QStringList ticked = Rules::tickedCollections(m_collectedA, user().groupsInfo(), m_fontid);
    const QString list = ticked.join(QLatin1Char(','));

    // The answers reach the opener after the popover has gone.
    KXWeakDelegate<KXFontGroupAddViewDelegate> opener = m_delegate;
    // Copied for the callbacks, which run when this view may already be deleted; they must not
    // capture this.
    const KXFontBaseModelPtr model = m_model;
    const int row = m_rowNum;
    const int fontid = m_fontid.toInt();
    KXHTTPBUSINESS(nullptr).CollectFontWithFontid(
        m_fontid, ticked,
        [opener, model, row, fontid, list](const QVariantMap& added) {
            // A refused add changes nothing: the transport has shown the service's message.
            if (KXServiceAnswer::errcode(added) != 0) return;
            // The list is fetched again before the opener is called, so the cache has the new
            // membership by the time its cells refresh.
            KXHTTPBUSINESS(nullptr).GetCollectGroupsListSuceess(
                [opener, model, row, fontid, list](const QVariantMap& answer) {
                    user().setGroupsInfo(tagsOf(answer));
                    KXFontGroupAddViewDelegate* d = opener.get();
                    if (d && model) d->refreshTags(list, fontid, row, model);
                    // Looked up again because refreshTags runs the opener's own code, which might
                    // destroy it.
                    if ((d = opener.get())) {
                        d->refreshowCell(row);
                        KXScreenLoadingView::dissmissLoading();
                    }
                },
                {});
        },
        {});
    removePopover();
}

void KXFontGroupAddView::newgroupClick() {
    if (m_done) return;
    const QStringList ticked = Rules::tickedCollections(m_collectedA, user().groupsInfo(), m_fontid);
    // Gathered before the popover is dismissed; "tagid" is the merged list joined by commas, such
    // as 5,9.
    const QVariantMap payload{{QStringLiteral("fontid"), m_fontid},
                              {QStringLiteral("rowNum"), m_rowNum},
                              {QStringLiteral("tagid"), ticked.join(QLatin1Char(','))}};
    // Hidden and detached first, so receivers of the notification run with the overlay already out
    // of the way.
    removePopover();
    KXNotificationCenter::defaultCenter().post(QStringLiteral("createNewGroup"), payload);
}

void KXFontGroupAddView::cancelClick() {
    removePopover();
}

void KXFontGroupAddView::removePopover() {
    // Blocks a second confirm or new-collection click while the deferred deletion is pending.
    m_done = true;
    hide();
    setParent(nullptr);
    // Deferred because this runs inside a child button's clicked signal or the view's own mouse
    // handler; an immediate delete would destroy the sender while it is still on the stack.
    deleteLater();
}

void KXFontGroupAddView::mousePressEvent(QMouseEvent* event) {
    // A click beside the box confirms.
    if (!m_listBgView->geometry().contains(event->position().toPoint())) {
        event->accept();
        sureBtnClick();
        return;
    }
    KXBaseView::mousePressEvent(event);
}

// The box already draws through a shadow effect: the hover fades the button's
// colours rather than nesting a second effect.
void KXFontGroupAddView::setCreateTagOpacity(double opacity) {
    m_createTagOpacity = opacity;
    // Starts from the opaque colour on each call, so repeated fades do not add up.
    QColor text(51, 51, 51);
    text.setAlphaF(float(opacity));
    m_createTagBtn->setNormalColor(text);
    m_createTagBtn->update();
}

void KXFontGroupAddView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_createTagBtn) setCreateTagOpacity(0.65);
}

void KXFontGroupAddView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_createTagBtn) setCreateTagOpacity(1.0);
}
