/*
 * Shows a recognised picture with its text parts marked and, for the chosen part, the matched font
 * above a table of recommended ones. setUpUI builds the fixed frame; aiFontResult then fills
 * m_parts and adds marks, labels, tabs and stacked one-row top cells, tied together by a common
 * index. select moves the page to another part, loading its catalogue records first and its
 * preview pictures from a cache or the service. Row clicks come back through a RowOwner, which
 * tells the page whether they arose in the table or in a top cell. Outside the lists, row numbers
 * from 1000 up stand for top cells and smaller ones for table rows.
 */
#include "Home/Recognition/KXAIFontMatchView.h"

#include "Home/Recognition/KXRecognitionTipBubble.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/HomeData/KXFilterData.h"
#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/HomeList/KXHomeListTopView.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Toast/KXToast.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kHeaderHeight = 40;
constexpr int kBarHeight = 44;
constexpr int kCardTop = 78;
constexpr int kCardSide = 10;
constexpr int kBoxTop = 12;
constexpr int kTabGap = 14;
constexpr int kTabHeight = 30;

float g_rowHeight = 110.0f;  // main thread only

const QColor kYellow(255, 224, 43);
const QColor kPale(244, 245, 248);

const QString kMatchTipText = QStringLiteral(
    "为了帮您获得最准确的识别结果，建议图片应符合以下要求：\n\n "
    "1、图片尺寸不小于100*100，不大于5000*5000，图片大"
    "小不超过10M。\n\n 2、图片内容最好为中文，文字区域不超过3处。");

// A plain child widget does not paint its palette's Window colour by itself; autoFillBackground
// turns that on.
QWidget* filled(QWidget* parent, const QColor& colour, const QString& name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    return w;
}

// A font the catalogue can deliver has an id and a preview picture.
bool deliverable(const KXFontBaseModel& m) {
    // Decides three things: whether viewForRow uses the list or the plain row, whether
    // reloadCurrentFontDataWithView asks the catalogue and the preview service, and whether a
    // click leads to more than a toast.
    return m.fontid != 0 && !m.image.isEmpty();
}

// A part's label: the button with a one-point border in its look's colour.
class BorderedButton : public KXBaseButton {
  public:
    using KXBaseButton::KXBaseButton;
    // A bare field without a setter, so whoever changes it must also call update(), as applyLook
    // does.
    QColor border = Qt::white;

  protected:
    void paintEvent(QPaintEvent* event) override {
        // The button paints first, so that its background does not cover the border.
        KXBaseButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its path. Moving the path in by 0.5 puts the stroke on
        // whole pixels inside the widget: at a height of 26 it runs from 0.5 to 25.5 and covers
        // the first and last pixel rows.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
};

}  // namespace

// Creates an empty record on first use, so callers can dereference the result without a check.
// Setting a null record therefore makes the part show an empty one, which
// reloadCurrentFontDataWithView relies on.
KXFontBaseModelPtr KXAIResultFontModel::baseModel() {
    if (!m_baseModel) m_baseModel = std::make_shared<KXFontBaseModel>();
    return m_baseModel;
}

// The rows' owner: clicks go to the page with the list they came from.
class KXAIFontMatchView::RowOwner : public KXHomeListTableCellViewDeleagte {
  public:
    // topCell is the part's index, or -1 for the recommendation table. The page uses it to tell
    // where a click came from. Page and list are borrowed pointers, so the list has to live as
    // long as this owner is used.
    RowOwner(KXAIFontMatchView* page, KXFontListController* list, int topCell)
        : m_page(page), m_list(list), m_topCell(topCell) {}
    void downloadTTFPath(const QString& path) override { m_list->downloadTTFPath(path); }
    // Goes to the page and not to the list, because the page checks the login and works out the
    // row number to refresh later.
    void collectionBtnClick(const KXFontBaseModelPtr& model) override {
        m_page->collectionBtnClick(model, m_topCell);
    }
    void cellMouseDown(const KXFontBaseModelPtr& model) override { m_page->cellMouseDown(model, m_topCell); }
    void fontTitleClick(const KXFontBaseModelPtr& model) override {
        // A record without an id has no detail page to open, so the click is dropped.
        if (model && model->fontid != 0) m_list->fontTitleClick(model);
    }
    // Left empty because the lists here are set to have no family rows and no family button.
    void familyExpandBtnClick(KXBaseButton*) override {}
    void seeFontDemoClick(const KXFontBaseModelPtr& model) override { fontTitleClick(model); }
    void cellMemberBtnClick() override { m_list->cellMemberBtnClick(); }

  private:
    KXAIFontMatchView* m_page;
    KXFontListController* m_list;
    int m_topCell;
};

// A top result cell's one row: the part's record through the list, or the
// part's text in the row's plain layout for a font the catalogue cannot show.
class KXAIFontMatchView::TopCellSource : public TableViewDataSource {
  public:
    TopCellSource(KXAIFontMatchView* page, int part) : m_page(page), m_part(part) {}
    int numberOfRowsInTableView(TableView*) override { return 1; }
    double heightOfRow(TableView*, int) override { return KXAIFontMatchView::rowHeight(); }
    QWidget* viewForRow(TableView* table, int row) override;

  private:
    KXAIFontMatchView* m_page;
    int m_part;
};

struct KXAIFontMatchView::TopCell {
    // The table belongs to the card it is created on; the other three belong to this struct.
    // Members are destroyed in reverse order, so the source and the owner go before the list that
    // the owner points to.
    TableView* table = nullptr;
    std::unique_ptr<KXFontListController> list;
    std::unique_ptr<RowOwner> owner;
    std::unique_ptr<TopCellSource> source;
};

QWidget* KXAIFontMatchView::TopCellSource::viewForRow(TableView* table, int row) {
    // The first top cell exists even for a result without parts. Its row then has no part to read
    // and stays without a view.
    if (m_part >= int(m_page->m_parts.size())) return nullptr;
    KXAIResultFontModel& part = m_page->m_parts[size_t(m_part)];
    const KXFontBaseModelPtr m = part.baseModel();
    TopCell& cell = *m_page->m_topCells[size_t(m_part)];
    if (!deliverable(*m)) {
        // The view may have served before, so its delegate and its content are set again on each
        // request.
        auto* view =
            table->makeViewWithIdentifier<KXHomeListTableCellView>(QStringLiteral("KXAIFontTopCell"));
        view->setDelegate(cell.owner.get());
        view->reloadSystemFontData(part.chineseStr, m);
        return view;
    }
    // The list knows its one record as row 0; the page names it 1000 + part.
    return cell.list->viewForRow(row);
}

// --- Process-wide row height ---

double KXAIFontMatchView::rowHeight() {
    return g_rowHeight;
}

void KXAIFontMatchView::setRowHeight(double height) {
    // Just stores the value. A table already on show needs a reloadData afterwards to take it up.
    g_rowHeight = float(height);
}

double KXAIFontMatchView::rowHeightForSliderValue(float value) {
    // The upper half of the slider is proportional: 0.5 gives 90 and 1 gives 180. Below that the
    // height rises slowly from 75, so 0.25 gives 80. The lower bound of 75 takes effect for values
    // under 0.
    if (value >= 0.5f) return float(180 * value);
    return std::max(75.0f, float(20 * value + 75));
}

KXFontListPolicy KXAIFontMatchView::recognitionPolicy() {
    // The table and the top cells both take this policy, so a font behaves alike in either place.
    KXFontListPolicy p;
    p.name = QStringLiteral("recognition");
    // Recents are written when the font is unpacked, not at the click.
    p.recentsAtClick = false;
    // A recorded file that is gone is fetched again rather than handed over.
    p.clearMissingPathAlways = true;
    p.familyButton = KXFontListPolicy::FamilyButton::None;
    p.downloadTimeInMilliseconds = true;
    return p;
}

KXAIFontMatchView::PictureLayout KXAIFontMatchView::pictureLayout(const QSize& pixels) {
    const double w = pixels.width(), h = pixels.height();
    // A missing picture has size 0 by 0. Leaving here avoids the divisions by w below.
    if (w <= 0 || h <= 0) return {};
    QSizeF shown(w, h);
    // A picture that fits the box keeps its size and is just centred; it is not enlarged. One
    // twice as wide as the box and of the same proportions is shown at scale 0.5.
    if (w > kPictureBoxWidth || h > kPictureBoxHeight) {
        // Height over width. A picture steeper than the box is limited by the box's height, a
        // flatter one by its width, so the other side fits in both cases.
        const double r = h / w;
        shown = r > kPictureBoxHeight / kPictureBoxWidth ? QSizeF(kPictureBoxHeight / r, kPictureBoxHeight)
                                                         : QSizeF(kPictureBoxWidth, kPictureBoxWidth * r);
    }
    return {QRectF(QPointF((kPictureBoxWidth - shown.width()) / 2, (kPictureBoxHeight - shown.height()) / 2),
                   shown),
            shown.width() / w};
}

// --- Set-up ---

KXAIFontMatchView::KXAIFontMatchView(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QStringLiteral("KXAIFontMatchView"));
    // The list has to exist before its owner, which takes its address, and both before setUpUI,
    // which dereferences them.
    m_tableList = std::make_unique<KXFontListController>();
    m_tableOwner = std::make_unique<RowOwner>(this, m_tableList.get(), -1);
    setUpUI();
}

KXAIFontMatchView::~KXAIFontMatchView() {
    // The bubble's watching and the notification observers refer to this page, so both are ended
    // before its members go.
    if (m_tipBubble) m_tipBubble->stopWatching();
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

// Creates what does not depend on a result. Marks, labels, tabs and top cells follow in
// aiFontResult, which places them on the card made here.
void KXAIFontMatchView::setUpUI() {
    setLayerBackgroundColor(Qt::white);

    m_topView = new KXHomeListTopView(this);
    // The search block is stored in another object, so it checks through this pointer that the
    // page still exists.
    QPointer<KXAIFontMatchView> weak(this);
    m_topView->searchBlock = [weak] {
        if (weak) weak->searchingClick();
    };
    Layout::anchor(m_topView).left(0).top(0).right(0).height(kHeaderHeight).apply();
    m_backBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton")), this,
                                              [this] { backBtnClick(); });
    m_backBtn->setParent(this);
    m_backBtn->setObjectName(QStringLiteral("backBtn"));
    m_backBtn->setAccessibleName(QStringLiteral("返回"));
    m_backBtn->setHoverIMG(KXImages::pixmap(QStringLiteral("FamilyFontBackButtonHover")));
    // Right of the search box, where the family list keeps its back button:
    // the box and its magnifier start at the header's left edge.
    Layout::anchor(m_backBtn).right(10).top(8).size(24, 24).apply();

    m_reselectPictureBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("重新选择"), this, [this] { reSelectImage(); });
    m_reselectPictureBtn->setParent(this);
    m_reselectPictureBtn->setObjectName(QStringLiteral("reselectPictureBtn"));
    m_reselectPictureBtn->setLayerBackgroundColor(Qt::transparent);
    m_reselectPictureBtn->setNormalFont(systemFontOfSize(13));
    m_reselectPictureBtn->setNormalColor(QColor(102, 102, 102));
    m_reselectPictureBtn->setDelegate(this);
    Layout::anchor(m_reselectPictureBtn).right(kCardSide).top(46).size(64, 26).apply();
    m_tipBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("remaindTipBtn")), this,
                                             [this] { showTipsBtnClick(); });
    m_tipBtn->setParent(this);
    m_tipBtn->setObjectName(QStringLiteral("tipBtn"));
    m_tipBtn->setDelegate(this);
    Layout::anchor(m_tipBtn).left(kCardSide).top(49).size(20, 20).apply();

    const int boxBottom = kBoxTop + int(kPictureBoxHeight);
    // Under the picture box come a gap of 14, tabs of 30, a gap of 8 and one row for the top cell.
    // At a row height of 110 that is 162 below the box.
    const int cardHeight = boxBottom + kTabGap + kTabHeight + 8 + int(rowHeight());
    m_topBgview = new KXBaseView(this);
    m_topBgview->setObjectName(QStringLiteral("topBgview"));
    m_topBgview->setLayerBackgroundColor(Qt::white);
    m_topBgview->setLayerCornerRadius(5);
    auto* shadow = new QGraphicsDropShadowEffect(m_topBgview);
    shadow->setColor(QColor(229, 236, 248, 204));
    shadow->setOffset(0, 5);
    shadow->setBlurRadius(18);
    m_topBgview->setGraphicsEffect(shadow);
    Layout::anchor(m_topBgview).left(kCardSide).right(kCardSide).top(kCardTop).height(cardHeight).apply();

    m_imageBgView = filled(m_topBgview, kPale, QStringLiteral("imageBgView"));
    Layout::anchor(m_imageBgView)
        .left(8)
        .top(kBoxTop)
        .size(int(kPictureBoxWidth), int(kPictureBoxHeight))
        .apply();
    m_topImageView = new KXLabel(m_imageBgView);
    m_topImageView->setObjectName(QStringLiteral("topImageView"));
    // The label keeps the picture in full size and draws it into the smaller rectangle that
    // pictureLayout works out.
    m_topImageView->setScaledContents(true);

    m_lineView = filled(this, QColor(247, 247, 247), QStringLiteral("lineView"));
    Layout::anchor(m_lineView).left(0).right(0).top(kCardTop + cardHeight + 8).height(1).apply();
    m_tableView = new TableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionHighlight(false);
    // Fills the space between the two lines: it starts right under the upper one and ends 45 above
    // the page's bottom, 44 for the bar and 1 for the line over it.
    Layout::anchor(m_tableView)
        .left(0)
        .right(0)
        .top(kCardTop + cardHeight + 9)
        .bottom(kBarHeight + 1)
        .apply();
    m_lineView2 = filled(this, QColor(247, 247, 247), QStringLiteral("lineView2"));
    Layout::anchor(m_lineView2).left(0).right(0).bottom(kBarHeight).height(1).apply();

    KXFontListController& list = *m_tableList;
    list.attachTable(m_tableView, QStringLiteral("KXAIFontMatchViewCellID"));
    list.setPolicy(recognitionPolicy());
    list.setFamilyRows(false);
    list.setRowDelegate(m_tableOwner.get());
    // The height is given as a function and not as a number, so the value set by the slider is
    // read when the table asks for it.
    list.setRowHeightSource([] { return rowHeight(); });
    KXFontListController::Owner owner;
    owner.loginClick = [] { KXCollectionServices::current().showLoginWindow(); };
    owner.detailHost = [this]() -> QWidget* { return this; };
    list.setOwner(owner);

    m_bottomView = new KXHomeListBottomView(this);
    m_bottomView->setDelegate(this);
    if (m_bottomView->themeChangeBtn()) m_bottomView->themeChangeBtn()->hide();
    Layout::anchor(m_bottomView).left(0).right(0).bottom(0).height(kBarHeight).apply();

    auto& centre = KXNotificationCenter::defaultCenter();
    // A notification without "rowNum" reads as 0 and so addresses the table's first row.
    auto refresh = Dispatch::bound(this, [this](const QVariantMap& info) {
        refreshowCell(info.value(QStringLiteral("rowNum")).toInt());
    });
    centre.addObserver(QStringLiteral("refresHomefontViewCell"), this,
                       [refresh](const KXNotification& n) { refresh(n.userInfo); });
    auto theme = Dispatch::bound(this, [this] { m_bottomView->refreshHomeListBottomViewUI(); });
    centre.addObserver(QStringLiteral("KXHomeSearchViewThemeBtnClick"), this,
                       [theme](const KXNotification&) { theme(); });
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(false);
}

void KXAIFontMatchView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    // The button lies over the header view, so it is brought back to the front after a resize.
    m_backBtn->raise();
}

TableView* KXAIFontMatchView::topCellTable(int part) const {
    // The check goes by m_topCellCount and not by the number of parts: there is one cell even
    // without parts, and there can be more parts than cells. Other indexes, -1 included, give
    // null.
    return part >= 0 && part < m_topCellCount ? m_topCells[size_t(part)]->table : nullptr;
}

KXFontListController* KXAIFontMatchView::topCellList(int part) const {
    return part >= 0 && part < m_topCellCount ? m_topCells[size_t(part)]->list.get() : nullptr;
}

KXHomeListTableCellView* KXAIFontMatchView::topCellView(int part) const {
    TableView* t = topCellTable(part);
    // The cast gives null both for a row that has no view and for a view of another class.
    return t ? qobject_cast<KXHomeListTableCellView*>(t->viewAtRow(0)) : nullptr;
}

// --- The result ---

void KXAIFontMatchView::aiFontResult(const QVariantMap& result) {
    // An empty map leaves the page as setUpUI made it, without top cells. The code below appends
    // to the lists of parts, marks, labels and tabs and numbers from 0, so it expects one filled
    // result per page.
    if (result.isEmpty()) return;
    const QImage picture = result.value(QStringLiteral("baseImage")).value<QImage>();
    const PictureLayout layout = pictureLayout(picture.size());
    m_topImageView->setPixmap(QPixmap::fromImage(picture));
    m_topImageView->setGeometry(layout.frame.toRect());
    // Keep the fractional origin for the marks.
    const QRectF frame = layout.frame;

    for (const QVariant& v : result.value(QStringLiteral("parts")).toList()) {
        const QVariantMap d = v.toMap();
        KXAIResultFontModel part;
        part.left = d.value(QStringLiteral("left"));
        part.top = d.value(QStringLiteral("top"));
        part.bottom = d.value(QStringLiteral("bottom"));
        part.right = d.value(QStringLiteral("right"));
        part.chineseStr = d.value(QStringLiteral("chinesestr")).toString();
        const QVariantList fonts = d.value(QStringLiteral("fonts")).toList();
        // The first font is taken as the match. A part without fonts keeps an empty record, which
        // is not deliverable and is shown through the plain row with its own text.
        if (!fonts.isEmpty()) {
            const QVariantMap f = fonts.first().toMap();
            const KXFontBaseModelPtr m = part.baseModel();
            m->fontid = f.value(QStringLiteral("fontid")).toInt();
            m->image = f.value(QStringLiteral("ai_image")).toString();
            m->fontname = f.value(QStringLiteral("fontname")).toString();
        }
        part.recommendDataArray = d.value(QStringLiteral("recommend_data")).toList();
        m_parts.push_back(std::move(part));
    }

    // Every part is kept in m_parts, but marks, tabs and top cells are made for the first
    // kMaxParts at most.
    const int n = std::min(int(m_parts.size()), kMaxParts);
    const QFont labelFont = systemFontOfSize(12);
    // Marks and labels are placed from the picture box's top-left but lie on
    // the card: a label near the box's edge reaches over it instead of being cut.
    const QPointF box = m_imageBgView->geometry().topLeft();
    for (int i = 0; i < n; ++i) {
        const KXAIResultFontModel& part = m_parts[size_t(i)];
        auto* mark = new KXLabel(m_topBgview);
        mark->setObjectName(QStringLiteral("targetMark%1").arg(i));
        mark->setScaledContents(true);
        // Turns picture pixels into a place within the picture box. With a scale of 0.5 and a
        // frame starting at x = 20, a left edge of 400 lands at 220. A missing edge converts to 0.
        const double mx = part.left.toFloat() * layout.scale + frame.x();
        const double my = part.top.toFloat() * layout.scale + frame.y();
        mark->setGeometry(QRectF(box + QPointF(mx, my), QSizeF(25, 14)).toRect());
        // Keeps the unrounded place relative to the picture box, whereas the geometry set above is
        // rounded and relative to the card.
        mark->setProperty("frameF", QRectF(mx, my, 25, 14));
        mark->show();
        m_marks << mark;

        auto* label = new BorderedButton(m_topBgview);
        label->setObjectName(QStringLiteral("partLabel%1").arg(i));
        label->setTitle(part.chineseStr);
        label->setNormalFont(labelFont);
        label->setLayerCornerRadius(3);
        // Measured in a very wide rectangle so that the text stays on one line. The extra 18
        // leaves 9 on either side, as applyLook centres the title.
        const double width =
            QFontMetricsF(labelFont).boundingRect(QRectF(0, 0, 1e6, 26), 0, part.chineseStr).width() + 18;
        label->setGeometry(QRectF(box + QPointF(mx + 25, my - 6), QSizeF(width, 26)).toRect());
        connect(label, &QAbstractButton::clicked, this, [this, label] { topImgButtonClick(label); });
        label->show();
        m_labels << label;

        auto* tab = new KXBaseButton(m_topBgview);
        tab->setObjectName(QStringLiteral("partTab%1").arg(i));
        tab->setTitle(part.chineseStr);
        tab->setNormalFont(systemFontOfSize(14));
        tab->setLayerCornerRadius(3);
        tab->setToolTip(part.chineseStr);
        tab->setDelegate(this);
        // Tabs are 88 wide with 5 between them, hence the step of 93: the third one starts at 194
        // and ends at 282.
        tab->setGeometry(8 + 93 * i, kBoxTop + int(kPictureBoxHeight) + kTabGap, 88, kTabHeight);
        connect(tab, &QAbstractButton::clicked, this, [this, tab] { tapButtonClick(tab); });
        tab->show();
        m_tabs << tab;
        // Touches the mark, the label and the tab of this index, so it has to wait until all three
        // lists have been extended.
        applyLook(i, i == 0);
    }

    // One top cell per shown part (the first even without parts), stacked.
    m_topCellCount = std::max(1, n);
    for (int i = 0; i < m_topCellCount; ++i) {
        auto cell = std::make_unique<TopCell>();
        cell->table = new TableView(m_topBgview);
        cell->table->setObjectName(QStringLiteral("resultFontCell%1").arg(i));
        cell->table->setSelectionHighlight(false);
        cell->table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        cell->list = std::make_unique<KXFontListController>();
        cell->owner = std::make_unique<RowOwner>(this, cell->list.get(), i);
        cell->source = std::make_unique<TopCellSource>(this, i);
        KXFontListController& list = *cell->list;
        list.setTable(cell->table);
        list.setCellIdentifier(QStringLiteral("KXAIFontTopCell"));
        list.setPolicy(recognitionPolicy());
        list.setFamilyRows(false);
        list.setRowDelegate(cell->owner.get());
        list.setRowHeightSource([] { return rowHeight(); });
        KXFontListController::Owner owner;
        owner.loginClick = [] { KXCollectionServices::current().showLoginWindow(); };
        owner.detailHost = [this]() -> QWidget* { return this; };
        list.setOwner(owner);
        // The table asks this source for its row and not the list directly. The source passes
        // deliverable fonts on to the list and draws the others itself.
        cell->table->setDataSource(cell->source.get());
        // The cells share the same place at the card's bottom, so the stacking order alone decides
        // which one is seen.
        Layout::anchor(cell->table).left(0).right(0).bottom(0).height(int(rowHeight())).apply();
        cell->table->show();
        if (i > 0) cell->table->lower();
        // Moving the unique_ptr does not move the struct it points to, so the addresses given to
        // the table, the list and the owner above stay valid.
        m_topCells[size_t(i)] = std::move(cell);
    }
    if (m_topCells[0]) m_topCells[0]->table->raise();

    // Set before the data is loaded, because a preview answer is compared with m_selected to see
    // whether it still belongs to the part on show.
    m_selected = 0;
    reloadCurrentFontDataWithView(0, true);
    showDataWithTapIndex(0);
}

void KXAIFontMatchView::applyLook(int i, bool selected) {
    // Marks, labels and tabs are added in step by aiFontResult, so checking the tabs covers the
    // other two lists.
    if (i < 0 || i >= m_tabs.size()) return;
    m_marks[i]->setPixmap(KXImages::pixmap(
        selected ? QStringLiteral("aifontTargetIconSele") : QStringLiteral("aifontTargetIconNor"),
        QSize(25, 14)));
    KXBaseButton* label = m_labels[i];
    label->setNormalBgColor(selected ? QColor(0, 0, 0, 204) : QColor(0, 0, 0, 178));
    label->setNormalColor(selected ? QColor(255, 214, 43) : QColor(255, 255, 255));
    // The cast holds because m_labels is filled with BorderedButton objects alone. A change of
    // this field does not repaint by itself, hence the update() below.
    static_cast<BorderedButton*>(label)->border = selected ? QColor(255, 224, 43) : QColor(255, 255, 255);
    label->update();
    label->setKXBaseButtonAlignment(Qt::AlignCenter);
    KXBaseButton* tab = m_tabs[i];
    tab->setNormalBgColor(selected ? kYellow : kPale);
    tab->setNormalColor(selected ? QColor(51, 51, 51) : QColor(34, 34, 34));
    tab->setKXBaseButtonAlignment(Qt::AlignCenter);
}

void KXAIFontMatchView::topImgButtonClick(KXBaseButton* sender) {
    const int index = m_labels.indexOf(sender);
    // A click on the part already chosen changes nothing, which saves a reload and keeps the
    // table's scroll position.
    if (index < 0 || index == m_selected) return;
    select(index);
}

void KXAIFontMatchView::tapButtonClick(KXBaseButton* sender) {
    const int index = m_tabs.indexOf(sender);
    if (index < 0 || index == m_selected) return;
    select(index);
}

void KXAIFontMatchView::select(int index) {
    // The old part loses its look while m_selected still names it. The new index is stored before
    // the data is requested, so that the answer's check against m_selected succeeds.
    applyLook(m_selected, false);
    applyLook(index, true);
    m_selected = index;
    showDataWithTapIndex(index);
    if (TableView* t = topCellTable(index)) t->raise();
    reloadCurrentFontDataWithView(index, true);
    m_tableView->setContentOffset(0);
}

void KXAIFontMatchView::showDataWithTapIndex(int index) {
    if (m_parts.empty() || index < 0 || index >= int(m_parts.size())) return;
    const KXAIResultFontModel& part = m_parts[size_t(index)];
    QStringList ids;
    for (const QVariant& id : part.recommendDataArray) ids << id.toString();
    const QString joined = ids.join(QLatin1Char(','));
    // Without ids the catalogue is not queried and the table is emptied, so rows of the part shown
    // before do not remain.
    m_tableList->setRows(joined.isEmpty() ? KXFontEntryList() : KXFilterData().recentDataWithIDs(joined));
    m_tableView->reloadData();

    const QString key = QStringLiteral("index_%1").arg(index);
    // Pictures fetched earlier for this part are used again, so going back and forth between tabs
    // sends no second request.
    if (m_recommendFontImageDic.contains(key))
        return applyTablePreviews(m_recommendFontImageDic.value(key).toList());
    if (part.chineseStr.isEmpty() || joined.isEmpty()) return;
    // Made on first need and shared with topCellPreview.
    if (!m_httpB) m_httpB = std::make_unique<KXHTTPBUSINESS>(this);
    m_httpB->GetFontImgsByString(
        part.chineseStr, ids,
        [this, key, index](const QVariantMap& answer) {
            // An answer with an error is not cached, so choosing the part again sends a new
            // request. Until then the rows keep the pictures they have.
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            const QVariantList lists =
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("lists")).toList();
            // Stored even when another part has been chosen meanwhile, so the answer is ready when
            // the user returns.
            m_recommendFontImageDic.insert(key, lists);
            // A part chosen meanwhile has rows of its own.
            if (index == m_selected) applyTablePreviews(lists);
        },
        [](const KXHTTPError&) {});
}

void KXAIFontMatchView::applyTablePreviews(const QVariantList& lists) {
    m_tableList->getNewShowData(lists, 0, m_tableList->count());
}

void KXAIFontMatchView::reloadCurrentFontDataWithView(int index, bool fresh) {
    // Covers a result without parts: the first cell exists then and is still reloaded, while other
    // indexes are ignored.
    if (index < 0 || index >= int(m_parts.size()) || index >= m_topCellCount) {
        if (index == 0 && m_topCells[0]) m_topCells[0]->table->reloadData();
        return;
    }
    KXAIResultFontModel& part = m_parts[size_t(index)];
    TopCell& cell = *m_topCells[size_t(index)];
    const KXFontBaseModelPtr shown = part.baseModel();
    if (deliverable(*shown) && fresh) {
        const KXFontEntryList found = KXFilterData().fontDataWithFontID(QString::number(shown->fontid));
        // No catalogue record: the part shows an empty one.
        part.setBaseModel(found.empty() || found.front().fonts.empty() ? nullptr : found.front().first());
    }
    // Asked for again because the record may just have been replaced; shown can still point to the
    // old one.
    const KXFontBaseModelPtr m = part.baseModel();
    m->isCollected = false;
    m->cellHeight = rowHeight() / 3.5;
    m->isLocalFont = false;
    m->cellType = 12;
    // The list gets exactly one record, so within it the font is row 0 whatever the part's index.
    KXFontEntryList rows;
    rows.emplace_back(m);
    cell.list->setRows(std::move(rows));
    cell.table->reloadData();
    // A part whose catalogue lookup found nothing now has an empty record and sends no request.
    if (deliverable(*m)) topCellPreview(index);
}

void KXAIFontMatchView::topCellPreview(int index) {
    KXAIResultFontModel& part = m_parts[size_t(index)];
    const KXFontBaseModelPtr m = part.baseModel();
    // The key joins font id and text, so two parts with the same font and the same words share one
    // picture. The text is needed because the preview shows the part's own words.
    const QString key = QStringLiteral("fontId_%1_%2").arg(m->fontid).arg(part.chineseStr);
    auto apply = [this, index](const QVariantList& lists) {
        if (lists.isEmpty() || index >= int(m_parts.size())) return;
        const QVariantMap first = lists.first().toMap();
        // The record is looked up when the pictures arrive and not captured with the request,
        // since a click or a reload may have given the part another one meanwhile.
        const KXFontBaseModelPtr current = m_parts[size_t(index)].baseModel();
        current->image = first.value(QStringLiteral("image")).toString();
        current->night_image = first.value(QStringLiteral("night_image")).toString();
        current->isnew_imgage = QString();
        if (TopCell* c = m_topCells[size_t(index)].get()) c->list->reloadRow(0);
    };
    if (m_identifyFontImageDic.contains(key)) return apply(m_identifyFontImageDic.value(key).toList());
    if (!m_httpB) m_httpB = std::make_unique<KXHTTPBUSINESS>(this);
    m_httpB->GetFontImgsByString(
        part.chineseStr, {QString::number(m->fontid)},
        [this, key, apply](const QVariantMap& answer) {
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            const QVariantList lists =
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("lists")).toList();
            m_identifyFontImageDic.insert(key, lists);
            apply(lists);
        },
        [](const KXHTTPError&) {});
}

void KXAIFontMatchView::refreshowCell(int rowNum) {
    // 1002, for example, is the third part's top cell, whose list holds the font as row 0. A
    // number beyond the existing cells finds no list and is ignored.
    if (rowNum < 1000) return m_tableList->refreshowCell(rowNum);
    if (KXFontListController* list = topCellList(rowNum - 1000)) list->reloadRow(0);
}

// --- Fonts ---

void KXAIFontMatchView::cellMouseDown(const KXFontBaseModelPtr& model, int topCell) {
    if (!model) return;
    if (!deliverable(*model)) {
        KXToast::showKXToastTitle(QStringLiteral("该字体暂未收录至墨集客户端"), 1, this);
        return;
    }
    // A font whose recorded file is gone while the installed-fonts list names
    // an existing file uses that file: the list's entry stays.
    if (model->ttfPath.isEmpty() || !QFileInfo::exists(model->ttfPath)) {
        // Must come before tableViewAction, whose policy here fetches a font again when its
        // recorded file is gone.
        const QString listed = KXFontPathsFile::fontsPlist().value(model->fontname);
        if (!listed.isEmpty() && QFileInfo::exists(listed)) model->ttfPath = listed;
    }
    if (topCell >= 0) {
        KXFontListController* list = topCellList(topCell);
        if (!list || topCell >= int(m_parts.size())) return;
        // The top cell's list has one row, so the record is numbered 0 there; the 1000 range is
        // for the page alone. Storing the record in the part keeps later previews on the same
        // object.
        model->is_seleted = true;
        model->rowNum = 0;
        m_parts[size_t(topCell)].setBaseModel(model);
        return list->tableViewAction(model);
    }
    m_tableList->tableViewAction(model);
}

void KXAIFontMatchView::collectionBtnClick(const KXFontBaseModelPtr& model, int topCell) {
    // A missing record takes the same way out as a missing login: the login window.
    if (!model || !KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) return loginClick();
    // Top cells lie on top of one another and the chosen one is in front, so its number follows
    // from m_selected: 1002 for the third part.
    int rowNum = 1000 + m_selected;
    if (topCell < 0) {
        rowNum = -1;
        const KXFontEntryList& rows = m_tableList->rows();
        // Compares pointers and not ids, so the record must be the very one the table holds. If
        // the rows have been replaced meanwhile nothing matches and no dialog is opened.
        for (size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].fonts.empty() && rows[i].first() == model) rowNum = int(i);
        if (rowNum < 0) return;
    }
    // The answer can come after the page has been left, so it goes through a weak pointer.
    QPointer<KXAIFontMatchView> weak(this);
    KXCollectionServices::current().showFontGroupAdd(this, model->fontid, rowNum, [weak](int row) {
        if (weak) weak->refreshowCell(row);
    });
}

void KXAIFontMatchView::loginClick() {
    KXCollectionServices::current().showLoginWindow();
}

void KXAIFontMatchView::searchingClick() {
    KXCollectionServices::current().showSearchPage(this, 1, {});
}

// --- Bar, buttons, tip ---

void KXAIFontMatchView::homeListBottomViewSliderValueChange(float value) {
    // The height has to be stored first, because the reload reads it through the table's height
    // source.
    setRowHeight(rowHeightForSliderValue(value));
    m_tableView->reloadData();
}

void KXAIFontMatchView::backBtnClick() {
    hide();
    // Called from the page's own back button, so deletion is put off until the click has been
    // handled.
    deleteLater();
}

void KXAIFontMatchView::reSelectImage() {
    if (reselectImageBlock) reselectImageBlock();
}

void KXAIFontMatchView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // The chosen tab keeps its look under the mouse. value() gives null for an index outside the
    // list, so a page without tabs passes this check.
    if (m_selected < m_tabs.size() && button == m_tabs.value(m_selected)) return;
    if (m_tabs.contains(button)) button->setLayerBackgroundColor(kYellow);
    if (button == m_tipBtn) button->setImage(KXImages::pixmap(QStringLiteral("remaindTipBtnStop")));
    if (button == m_reselectPictureBtn) button->setTitleColor(QColor(34, 34, 34), 13);
}

void KXAIFontMatchView::kxbasebuttonMouseExited(KXBaseButton* button) {
    // A tab clicked while the mouse is on it has become the chosen one by the time the mouse
    // leaves. Without this line it would turn pale again.
    if (m_selected < m_tabs.size() && button == m_tabs.value(m_selected)) return;
    if (m_tabs.contains(button)) button->setLayerBackgroundColor(kPale);
    if (button == m_tipBtn) button->setImage(KXImages::pixmap(QStringLiteral("remaindTipBtn")));
    if (button == m_reselectPictureBtn) button->setTitleColor(QColor(102, 102, 102), 13);
}

void KXAIFontMatchView::showTipsBtnClick() {
    // The bubble is made at the first click and kept; later clicks just toggle it.
    if (!m_tipBubble)
        m_tipBubble = new KXRecognitionTipBubble(
            this, m_tipBtn, kMatchTipText,
            {QStringLiteral("remaindTipBg"), QSize(290, 175), 12, QMargins(17, 24, 17, 16)},
            [](QWidget* bubble) { Layout::anchor(bubble).top(55).left(10).size(290, 175).apply(); },
            [this](bool shown) {
                // Hung on the bubble's own report and not on the click, so the button's picture
                // also follows when the bubble changes by another way.
                m_tipBtn->setImage(KXImages::pixmap(shown ? QStringLiteral("remaindTipBtnStop")
                                                          : QStringLiteral("remaindTipBtn")));
            });
    m_tipBubble->toggle();
}

QWidget* KXAIFontMatchView::tipBgView() const {
    // Null until the tip button has been clicked for the first time.
    return m_tipBubble ? m_tipBubble->view() : nullptr;
}
