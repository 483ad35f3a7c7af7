/*
 * Lists collections in one of two modes, the user's own or followed ones, with two buttons on each
 * row that appear under the pointer and one button at the bottom. The mode set by setFrom picks
 * the title, captions and images, and is passed on to each cell when its row is built. Clicks on
 * rows and buttons travel from the cell or table to the view and on to its delegate, which does
 * the actual work. Call setFrom before setDataA: only the latter reloads the table, so rows
 * already built keep the buttons of the old mode.
 */
#include "Home/MyCollections/KXGroupExtendView.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>

namespace {

// The named picture when the catalogue has it, else a short caption.
void showImage(KXBaseButton* button, const QString& name, const QString& caption, QSize size) {
    // The name is stored in both cases, so the button tells which picture was asked for even when
    // the caption stands in.
    button->setProperty("kxImage", name);
    button->setToolTip(caption);
    if (KXImages::contains(name)) {
        button->setImage(KXImages::pixmap(name, size));
        // Title and picture exclude each other, and each branch clears the other one, because a
        // button may be set up again for a different mode.
        button->setTitle(QString());
    } else {
        button->setImage(QPixmap());
        button->setTitle(caption);
    }
}

}  // namespace

// ---------------------------------------------------------------- row

KXGroupExtendCell::KXGroupExtendCell(QWidget* parent) : QWidget(parent) {
    resize(KXGroupExtendView::kWidth, KXGroupExtendView::kRowHeight);
    m_titleLabel = new KXLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(systemFontOfSize(12));
    m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); background: transparent;"));
    // Lets clicks on the name pass through to the row instead of ending at the label.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    Layout::anchor(m_titleLabel).left(12).right(64).top(0).bottom(0);

    auto make = [this](const QString& name) {
        auto* b = new KXBaseButton(this);
        b->setObjectName(name);
        b->setNormalFont(systemFontOfSize(10));
        b->setNormalColor(QColor(102, 102, 102));
        b->hide();  // until the pointer first enters
        connect(b, &QAbstractButton::clicked, this, [this, b] { btnClick(b); });
        return b;
    };
    m_firstBtn = make(QStringLiteral("removeBtnClick"));
    m_secBtn = make(QStringLiteral("secondBtnClick"));
    Layout::anchor(m_firstBtn).right(34).centerY().size(28, 22);
    Layout::anchor(m_secBtn).right(4).centerY().size(28, 22);
    m_line = new QWidget(this);
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setStyleSheet(QStringLiteral("background: rgb(200, 200, 200);"));
    m_line->hide();
    Layout::anchor(m_line).right(33).centerY().size(1, 12);
}

void KXGroupExtendCell::setInfo(const QVariantMap& record) {
    m_info = record;
    // Records of one's own collections may name themselves only by "tag_name".
    QString name = record.value(QStringLiteral("collect_name")).toString();
    if (name.isEmpty()) name = record.value(QStringLiteral("tag_name")).toString();
    m_titleLabel->setText(name);
}

// Any value other than kOwnMode gets the buttons for followed collections. The buttons keep their
// places, so what a click means depends on the mode: the first renames or unfollows, the second
// deletes or shares.
void KXGroupExtendCell::setFrom(const QString& from) {
    m_from = from;
    if (from == KXGroupExtendView::kOwnMode) {
        showImage(m_firstBtn, QStringLiteral("fontManagerEdit"), QStringLiteral("改名"), QSize(16, 16));
        showImage(m_secBtn, QStringLiteral("fontManagerDel"), QStringLiteral("删除"), QSize(16, 16));
    } else {
        showImage(m_firstBtn, QStringLiteral("cancelFocus"), QStringLiteral("取关"), QSize(16, 16));
        showImage(m_secBtn, QStringLiteral("focusDetail"), QStringLiteral("分享"), QSize(16, 16));
    }
}

// Changes the row to its hover look. Qt sends the row no leave event when the pointer moves onto a
// child widget, so the buttons stay visible while the user reaches for them.
void KXGroupExtendCell::mouseEntered() {
    m_firstBtn->show();
    m_secBtn->show();
    m_line->show();
    m_background = QColor(223, 223, 223);
    update();
}

void KXGroupExtendCell::mouseExited() {
    m_firstBtn->hide();
    m_secBtn->hide();
    m_line->hide();
    m_background = Qt::white;
    update();
}

void KXGroupExtendCell::btnClick(KXBaseButton* button) {
    // The flag says only that the second button was clicked. In own mode true means delete and
    // false rename; in the other mode true means share and false unfollow, so a receiver needs to
    // know the mode to read it.
    if (m_delegete) m_delegete->KXGroupExtendCellBtnClik(m_info, button != m_firstBtn);
}

void KXGroupExtendCell::enterEvent(QEnterEvent* event) {
    mouseEntered();
    QWidget::enterEvent(event);
}

void KXGroupExtendCell::leaveEvent(QEvent* event) {
    mouseExited();
    QWidget::leaveEvent(event);
}

void KXGroupExtendCell::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), m_background);
}

// ---------------------------------------------------------------- list

KXGroupExtendView::KXGroupExtendView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXGroupExtendView"));
    resize(kWidth, kHeight);
    setLayerBackgroundColor(Qt::white);
    setLayerCornerRadius(2);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Qt::black);
    shadow->setOffset(2, 0);
    shadow->setBlurRadius(6);
    setGraphicsEffect(shadow);

    m_title = new KXLabel(this);
    m_title->setObjectName(QStringLiteral("groupExtendViewTitle"));
    m_title->setFont(boldSystemFontOfSize(12));
    m_title->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153); background: transparent;"));
    Layout::anchor(m_title).top(8).left(12).right(12).height(20);

    m_tableView = new TableView(this);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The cells paint their own background for hover, so the table adds no highlight of its own.
    m_tableView->setSelectionHighlight(false);
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setBackgroundColor(Qt::white);
    Layout::anchor(m_tableView).top(32).left(0).right(0).bottom(36);

    m_extendBtn = new KXBaseButton(this);
    m_extendBtn->setObjectName(QStringLiteral("extendBtn"));
    m_extendBtn->setNormalFont(systemFontOfSize(12));
    m_extendBtn->setNormalColor(QColor(151, 125, 98));
    connect(m_extendBtn, &QAbstractButton::clicked, this, [this] { extendBtnClick(); });
    Layout::anchor(m_extendBtn).bottom(4).left(8).right(8).height(28);
}

// The table outlives this class's part of the object, being deleted with the other child widgets
// by the QWidget base, so it must let go of its data source and delegate here.
KXGroupExtendView::~KXGroupExtendView() {
    m_tableView->setDataSource(nullptr);
    m_tableView->setDelegate(nullptr);
}

void KXGroupExtendView::setFrom(const QString& from) {
    m_from = from;
    const bool own = from == kOwnMode;
    m_title->setText(own ? QStringLiteral("我的字体管理") : QStringLiteral("关注的合集"));
    m_extendImageName = own ? QStringLiteral("fontManagerNewG") : QStringLiteral("MyFocusToFound");
    showImage(m_extendBtn, m_extendImageName,
              own ? QStringLiteral("+ 新建合集") : QStringLiteral("发现更多合集"), QSize(120, 24));
}

void KXGroupExtendView::setDataA(const QVariantList& rows) {
    m_dataA = rows;
    m_tableView->reloadData();
}

int KXGroupExtendView::numberOfRowsInTableView(TableView*) {
    return int(m_dataA.size());
}

double KXGroupExtendView::heightOfRow(TableView*, int) {
    return kRowHeight;
}

QWidget* KXGroupExtendView::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXGroupExtendCell>(
        QString::fromLatin1(KXGroupExtendCell::kIdentifier));
    // Record, mode and delegate are set each time, so a cell carries nothing over from an earlier
    // row or mode.
    cell->setInfo(m_dataA.value(row).toMap());
    cell->setFrom(m_from);
    cell->setDelegete(this);
    return cell;
}

void KXGroupExtendView::rowClicked(TableView*, int row) {
    tableviewCellClick(row);
}

// A row outside the data is ignored and leaves the list open. Otherwise the list hides even when
// no delegate is set. The hide comes after the delegate's call, so the delegate must not delete
// this view from within it.
void KXGroupExtendView::tableviewCellClick(int row) {
    if (m_dataA.isEmpty() || row < 0 || row >= m_dataA.size()) return;
    if (KXGroupExtendViewDelegate* d = delegate()) d->KXGroupExtendCellClik(m_dataA.at(row).toMap(), m_from);
    hide();
}

// Passes a row button's click on without the mode and, unlike a click on the row itself, without
// hiding the list.
void KXGroupExtendView::KXGroupExtendCellBtnClik(const QVariantMap& record, bool removeClick) {
    if (KXGroupExtendViewDelegate* d = delegate()) d->KXGroupExtendBtnClik(record, removeClick);
}

void KXGroupExtendView::extendBtnClick() {
    // The mode goes along because the same button creates a collection in own mode and leads to
    // more collections in the other.
    if (KXGroupExtendViewDelegate* d = delegate()) d->KXGroupExtendBottomBtnClikFrom(m_from);
}
