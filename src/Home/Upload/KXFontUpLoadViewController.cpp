/*
 * Runs the two-tab content of the upload window: a queue of fonts on their way to the cloud and
 * the list of fonts already there. Chosen fonts become row models in m_rows, go to the shared
 * upload engine, and leave again when the engine reports completion or the user cancels them. The
 * cloud tab shows m_cloud, filled from the service's answers. Ticks on queue rows live in
 * m_selected, while ticks on cloud fonts live in the shared user config, where the item views
 * change them too. One checkbox, one action button and one no-data panel serve both tabs, so much
 * of the code branches on m_cloudTab.
 */
#include "Home/Upload/KXFontUpLoadViewController.h"

#include "Home/Upload/KXFontUploadWebItemView.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Toast/KXToast.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kTopBarHeight = 50;
// Where the area below the toolbar starts; the toolbar's lowest widget ends at 62 + 26 = 88.
constexpr int kToolbarBottom = 90;

const QString kNoQueueText = QStringLiteral("没有同步中的字体");
const QString kNoCloudText = QStringLiteral("没有已同步的字体");
// This name is listened for in the constructor, and the next one is posted after a deletion made
// here. They differ, so the view does not react to its own announcement.
const QString kDeleteWebFontandtagfont = QStringLiteral("deleteWebFontandtagfont");
const QString kDeletewebfonts = QStringLiteral("deletewebfonts");

// A style sheet without a selector also reaches child widgets, so labels placed on such a view
// need the transparent background that label() gives them.
QWidget* plainView(QWidget* parent, const QString& colour) {
    auto* view = new QWidget(parent);
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(QStringLiteral("background: %1;").arg(colour));
    return view;
}

QLabel* label(QWidget* parent, const QString& text, double points, const QString& colour) {
    auto* l = new KXLabel(text, parent);
    QFont font = l->font();
    font = systemFontOfSize(points);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    return l;
}

// Both states get the same font, so switching tabs changes the title's colour but not its width.
KXBaseButton* tabButton(QWidget* parent, const QString& title) {
    auto* b = new KXBaseButton(parent);
    QFont font = b->normalFont();
    font = systemFontOfSize(14);
    b->setNormalFont(font);
    b->setSelectedFont(font);
    b->setNormalColor(QColor(0xB4, 0xB4, 0xB4));
    b->setSelectedColor(QColor(0x44, 0x44, 0x44));
    b->setTitle(title);
    b->setSelected(false);
    return b;
}

// Ids are compared and stored as text in the selection lists, so values read from service maps go
// through here first.
QString idText(const QVariant& v) {
    return Json::toText(v);
}

// The notice banner: a click anywhere on it opens the cloud tab.
class NoticeBanner : public QWidget {
  public:
    NoticeBanner(QWidget* parent, std::function<void()> click) : QWidget(parent), m_click(std::move(click)) {
        auto* text = label(this, QStringLiteral("存在新同步云端的字体，请点此刷新后查看"), 13,
                           QStringLiteral("#B59064"));
        text->setWordWrap(true);
        text->setMaximumWidth(200);
        text->setGeometry(60, 8, 200, 40);
        // The text lets the mouse through, so clicks and the hand cursor on it belong to the
        // banner.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    // The background picture takes the top 44 of the 60 pixels of height that layoutViews gives
    // the banner; the click area is still the whole widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(QRect(0, 0, width(), 44),
                     KXImages::pixmap(QStringLiteral("subviewNotice2"), QSize(width(), 44)));
        p.drawPixmap(QRect(22, 10, 24, 24),
                     KXImages::pixmap(QStringLiteral("subviewNoticeDay2"), QSize(24, 24)));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release has to fall inside the banner, so pressing and then dragging off it cancels
        // the click.
        if (rect().contains(event->position().toPoint()) && m_click) m_click();
    }

  private:
    std::function<void()> m_click;
};

}  // namespace

KXFontUpLoadViewController::KXFontUpLoadViewController(QWidget* parent) : QWidget(parent) {
    // The size is set before the views are built because buildViews ends with a layout that uses
    // it. Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does
    // not meet children that are still null.
    resize(450, 520);
    buildViews();

    auto& center = KXNotificationCenter::defaultCenter();
    center.addObserver(kDeleteWebFontandtagfont, static_cast<QObject*>(this),
                       [this](const KXNotification& n) {
                           // The id is copied out first, so the work passed to the main thread
                           // does not depend on the notification object.
                           const QString id = idText(n.userInfo.value(QStringLiteral("fontid")));
                           Dispatch::runOnMain(this, [this, id] { removeCloudFont(id); });
                       });
    // Any such notification closes the window, but only one carrying loginOutKey also clears the
    // data. The flag is read before the hop to the main thread, and the clearing comes before
    // orderOut so the window goes away already emptied.
    center.addObserver(KXHomeNotification::name, static_cast<QObject*>(this),
                       [this](const KXNotification& n) {
                           const bool signedOut = n.userInfo.contains(KXHomeNotification::loginOutKey);
                           Dispatch::runOnMain(this, [this, signedOut] {
                               if (signedOut) forgetAccount();
                               Q_EMIT orderOut();
                           });
                       });
    // A click on a cloud item changes the shared selection without going through this class, so
    // the select-all box has to be worked out again here.
    center.addObserver(
        KXFontUploadWebItemViewClick, static_cast<QObject*>(this),
        [this](const KXNotification&) { Dispatch::runOnMain(this, [this] { updateSelectAllBox(); }); });

    // Puts the buttons, the lists and the no-data panel into the state of the queue tab; it needs
    // the widgets made by buildViews.
    queueTabClick();
    m_queueTab->setKXBaseButtonAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

KXFontUpLoadViewController::~KXFontUpLoadViewController() {
    // The observers capture this, so they are taken out before the object goes.
    KXNotificationCenter::defaultCenter().removeObserver(this);
}

void KXFontUpLoadViewController::buildViews() {
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The selector limits the white background to this class; without it the rule would spread to
    // the child widgets.
    setStyleSheet(QStringLiteral("KXFontUpLoadViewController { background: white; }"));

    m_topBar = plainView(this, QStringLiteral("#F8F8F8"));
    m_queueTab = tabButton(m_topBar, QStringLiteral("同步字体"));
    m_cloudTabBtn = tabButton(m_topBar, QStringLiteral("云端字体"));
    connect(m_queueTab, &QAbstractButton::clicked, this, [this] { queueTabClick(); });
    connect(m_cloudTabBtn, &QAbstractButton::clicked, this, [this] { cloudTabClick(); });
    m_closeBtn = new KXBaseButton(m_topBar);
    m_closeBtn->setImage(KXImages::pixmap(QStringLiteral("alertSheetClose"), QSize(20, 20)));
    m_closeBtn->setFixedSize(24, 24);
    m_closeBtn->setAccessibleName(QStringLiteral("关闭"));
    connect(m_closeBtn, &QAbstractButton::clicked, this, [this] { closeClick(); });

    m_selectAll = new KXBaseButton(this);
    // Being checkable, the box has already flipped when clicked is emitted, so selectAllClick
    // reads the new state. Setting it from updateSelectAllBox does not emit clicked, so the two do
    // not trigger each other.
    m_selectAll->setCheckable(true);
    m_selectAll->setImage(KXImages::pixmap(QStringLiteral("addTagcheckBox"), QSize(12, 12)));
    m_selectAll->setAlternateImage(KXImages::pixmap(QStringLiteral("addTagcheckBoxSelect"), QSize(12, 12)));
    m_selectAll->setFixedSize(12, 12);
    connect(m_selectAll, &QAbstractButton::clicked, this, [this] { selectAllClick(); });
    m_selectAllLabel = label(this, QStringLiteral("全选"), 13, QStringLiteral("#444444"));

    m_action = new KXBaseButton(this);
    m_action->setNormalBgColor(QColor(0xFF, 0xE0, 0x2B));
    m_action->setLayerCornerRadius(3);
    m_action->setNormalColor(QColor(0x33, 0x33, 0x33));
    m_action->setSelectedColor(QColor(0x33, 0x33, 0x33));
    QFont actionFont = m_action->normalFont();
    actionFont = systemFontOfSize(12);
    m_action->setNormalFont(actionFont);
    m_action->setTitle(QStringLiteral("取消同步"));
    m_action->setKXBaseButtonAlignment(Qt::AlignCenter);
    connect(m_action, &QAbstractButton::clicked, this, [this] { actionClick(); });

    m_table = new TableView(this);
    m_table->setRowHeight(KXFontUpLoadCell::kHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setSelectionHighlight(false);

    m_collection = new CollectionView(this);
    m_collection->setItemSize(QSize(KXFontUploadWebItemView::kWidth, KXFontUploadWebItemView::kHeight));
    m_collection->setMinimumInteritemSpacing(10);
    m_collection->setMinimumLineSpacing(10);
    m_collection->setSectionInset(QMargins(15, 0, 15, 10));
    m_collection->setDataSource(this);
    m_collection->hide();

    m_noData = plainView(this, QStringLiteral("white"));
    m_noDataLabel = label(m_noData, kNoQueueText, 13, QStringLiteral("#999999"));
    m_noDataLabel->setAlignment(Qt::AlignCenter);
    m_noData->hide();

    m_banner = new NoticeBanner(this, [this] { cloudTabClick(); });
    m_banner->hide();
    // Comes last because layoutViews uses all the widgets made above without null checks; the
    // close tip, made later, is the exception.
    layoutViews();
}

void KXFontUpLoadViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void KXFontUpLoadViewController::layoutViews() {
    const int w = width(), h = height();
    m_topBar->setGeometry(0, 0, w, kTopBarHeight);
    m_queueTab->setGeometry(10, 10, 110, 30);
    m_cloudTabBtn->setGeometry(140, 10, 110, 30);
    m_closeBtn->move(w - 34, 13);
    m_selectAll->move(25, 69);
    m_selectAllLabel->setGeometry(43, 62, 60, 26);
    m_action->setGeometry(w - 20 - 76, 60, 76, 26);
    // Starts at 95 and ends 10 above the bottom edge: at a height of 520 it is 520 - 90 - 15 = 415
    // high and ends at 510.
    m_table->setGeometry(10, kToolbarBottom + 5, w - 20, h - kToolbarBottom - 15);
    // The bottom edge stays 10 above the window's whatever m_collectionTop is. With the usual 10
    // the list starts at 100; with 80 it starts at 170, exactly where the banner below (110 + 60)
    // ends.
    m_collection->setGeometry(0, kToolbarBottom + m_collectionTop, w,
                              h - kToolbarBottom - m_collectionTop - 10);
    // Covers the lists but not the toolbar, so the tabs and buttons stay usable while it shows.
    m_noData->setGeometry(0, kToolbarBottom, w, h - kToolbarBottom);
    // The label is 40 shorter than its panel, which puts the centred text 20 above the panel's
    // middle.
    m_noDataLabel->setGeometry(0, 0, w, m_noData->height() - 40);
    m_banner->setGeometry(25, 110, w - 50, 60);
    if (m_closeTip) m_closeTip->move(w - 10 - m_closeTip->width(), 30);
}

// ---------------------------------------------------------------- handing over

void KXFontUpLoadViewController::setNeedUploadData(const QVariantList& fonts) {
    m_needUploadData = fonts;
}

void KXFontUpLoadViewController::setSeeWebFonts(bool see) {
    m_seeWebFonts = see;
    if (see) cloudTabClick();
}

// The fonts are taken first, so the queue tab opens with its new rows rather than the no-data
// panel. Rows go to the engine whether keep is true or not. As the handed-over list is empty
// afterwards, a following viewWillAppear returns early and does not pass the same fonts on again.
void KXFontUpLoadViewController::setKeepUpLoadingFonts(bool keep) {
    m_keepUpLoadingFonts = keep;
    takeHandedOverFonts();
    if (keep) queueTabClick();
    fetchCloudList();
    if (!m_rows.isEmpty()) handRowsToEngine();
}

void KXFontUpLoadViewController::takeHandedOverFonts() {
    if (m_needUploadData.isEmpty()) return;
    // Handed over once: a later showing keeps the rows and hands nothing on again.
    const QVariantList fonts = std::exchange(m_needUploadData, {});
    // New fonts replace the rows instead of being added to them.
    m_rows.clear();
    for (const QVariant& font : fonts) m_rows.append(KXFontUpLoadCellModel::fromDictionary(font.toMap()));
    m_table->reloadData();
    // The panel is shared by both tabs, so it is hidden only when it speaks for the queue.
    if (!m_cloudTab) m_noData->hide();
    setQueueTitle();
}

void KXFontUpLoadViewController::forgetAccount() {
    // Nothing of the account signed out is shown or handed to the engine again.
    m_needUploadData.clear();
    m_keepUpLoadingFonts = false;
    m_seeWebFonts = false;
    m_rows.clear();
    m_selected.clear();
    m_cloud.clear();
    m_table->reloadData();
    m_collection->reloadData();
    m_queueTab->setTitle(QStringLiteral("同步字体"));
    m_cloudTabBtn->setTitle(QStringLiteral("云端字体"));
    // Runs after the rows are cleared, so it finds an empty queue and shows the no-data panel; it
    // also unticks the select-all box.
    queueTabClick();
}

bool KXFontUpLoadViewController::isSameAccount(const QString& uid) {
    // The account's id is cleared at sign-out and set at the next sign-in.
    return user().uid() == uid;
}

// Builds one single-entry map per row, from upload key to font id, in row order. The key matters
// later: the engine's progress and completion calls name a font by it, and the rows are searched
// for the same key. The delegate is set before the fonts are handed over so that reports can reach
// this view from the start.
void KXFontUpLoadViewController::handRowsToEngine() {
    QVariantList entries;
    for (const KXFontUpLoadCellModelRef& row : std::as_const(m_rows))
        entries.append(QVariantMap{{row->uploadKey(), QString::number(row->fontid)}});
    KXFontsUpload& engine = KXFontsUpload::shareupLoader();
    engine.setDelegate(this);
    engine.uploadAllFontsWithPathAndFontIDDictionarys(entries);
}

void KXFontUpLoadViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewWillAppear();
}

void KXFontUpLoadViewController::viewWillAppear() {
    // Each showing starts with no cloud font ticked, even when the queue is left as it was.
    user().setSelectedCloudFontA({});
    if (m_needUploadData.isEmpty()) {
        // Nothing chosen for this showing: the fonts still syncing stay as they are.
        if (m_rows.isEmpty()) showNoData(kNoQueueText);
        return;
    }
    takeHandedOverFonts();
    fetchCloudList();
    // After the view has been shown, the fonts chosen for it go to the engine.
    Dispatch::onMain(this, [this] {
        // Checked again here because the rows may have been cancelled or cleared by the time this
        // runs.
        if (!m_rows.isEmpty()) handRowsToEngine();
    });
}

// Row 0 keeps its place, and a font already queued is moved rather than listed twice. With rows A,
// B, C, adding C gives A, C, B, and adding D gives A, D, B, C. If the font is already at index 0
// or 1 the old row stays and the new model is dropped. In all cases the whole queue is then handed
// to the engine again.
void KXFontUpLoadViewController::uploadNewFontWithInfo(const QVariantMap& info) {
    KXFontUpLoadCellModelRef model = KXFontUpLoadCellModel::fromDictionary(info);
    queueTabClick();
    // queueTabClick has just shown the panel if the queue was empty, and a row is about to exist.
    m_noData->hide();
    if (m_rows.isEmpty()) {
        m_rows.append(model);
    } else {
        qsizetype found = -1;
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows[i]->fontid == model->fontid) found = i;
        if (found < 0) {
            m_rows.insert(1, model);
        } else if (found > 1) {
            // Since found is above 1, at least two rows remain after the removal, so inserting at
            // 1 stays in range.
            m_rows.removeAt(found);
            m_rows.insert(1, model);
        }
    }
    setQueueTitle();
    handRowsToEngine();
    m_table->reloadData();
}

// ---------------------------------------------------------------- the engine

void KXFontUpLoadViewController::KXFontsUploadWithID(const QString& key, double progress) {
    for (const KXFontUpLoadCellModelRef& row : std::as_const(m_rows)) {
        // A report may name the font by its upload key or by its name. The loop does not stop at
        // the first hit, so rows sharing the name are updated together.
        if (row->uploadKey() != key && row->fontname != key) continue;
        row->progress = progress;
        reloadRowOf(row);
    }
}

// Redraws just one row while the table can be addressed by that index. A model no longer queued,
// or an index past the count the table gives, leads to a full reload instead.
void KXFontUpLoadViewController::reloadRowOf(const KXFontUpLoadCellModelRef& model) {
    const qsizetype index = m_rows.indexOf(model);
    if (index < 0 || index >= m_table->numberOfRows())
        m_table->reloadData();
    else
        m_table->reloadDataForRowIndexes({int(index)});
}

// Takes the finished font out of the queue, after a failure as well as a success; success only
// decides about the banner. The cloud list is then fetched again. When the last row goes, the view
// moves on to the cloud tab.
void KXFontUpLoadViewController::KXUploadCompletionHandlerWithState(bool success, const QString& key) {
    // In Qt a null string equals an empty one, so without this test a null key would match rows
    // whose name is empty.
    if (key.isNull() || m_rows.isEmpty()) return;
    // Goes backwards so that removing a row does not shift the ones still to be visited.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        const KXFontUpLoadCellModelRef row = m_rows[i];
        if (row->uploadKey() != key && row->fontname != key) continue;
        row->progress = 1;
        // The tick goes with the row, because updateSelectAllBox compares the two counts: with 3
        // of 3 ticked, one finishing leaves 2 of 2 and the box stays right.
        m_selected.removeAll(QString::number(row->fontid));
        m_rows.removeAt(i);
    }
    m_table->reloadData();
    fetchCloudList();
    setQueueTitle();
    // The banner is for a user who is looking at the cloud tab while more fonts are still syncing.
    // The list moves down to make room for it.
    if (!m_rows.isEmpty() && success && m_cloudTab) {
        m_banner->show();
        m_banner->raise();
        setCollectionTop(kCollectionTopWithBanner);
    }
    if (m_rows.isEmpty()) {
        cloudTabClick();
        // setQueueTitle above has written a count of 0; an empty queue shows the plain title
        // instead.
        m_queueTab->setTitle(QStringLiteral("同步字体"));
    }
}

// ---------------------------------------------------------------- tabs and lists

void KXFontUpLoadViewController::queueTabClick() {
    // Set before the rest because updateSelectAllBox, called at the end, reads it to choose which
    // list to count.
    m_cloudTab = false;
    m_banner->hide();
    m_queueTab->setSelected(true);
    m_cloudTabBtn->setSelected(false);
    m_queueTab->setKXBaseButtonAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setCollectionTop(kCollectionTop);
    m_action->setTitle(QStringLiteral("取消同步"));
    m_action->setKXBaseButtonAlignment(Qt::AlignCenter);
    m_table->show();
    m_collection->hide();
    if (m_rows.isEmpty())
        showNoData(kNoQueueText);
    else
        m_noData->hide();
    updateSelectAllBox();
}

void KXFontUpLoadViewController::cloudTabClick() {
    m_cloudTab = true;
    m_cloudTabBtn->setSelected(true);
    m_queueTab->setSelected(false);
    m_queueTab->setKXBaseButtonAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->hide();
    m_collection->show();
    m_action->setTitle(QStringLiteral("删除字体"));
    m_action->setKXBaseButtonAlignment(Qt::AlignCenter);
    // Opening the tab fetches the list anyway, so the notice is dropped together with the space
    // kept for it. The banner's own click ends up here too.
    m_banner->hide();
    setCollectionTop(kCollectionTop);
    updateSelectAllBox();
    fetchCloudList();
}

void KXFontUpLoadViewController::setCollectionTop(int spacing) {
    m_collectionTop = spacing;
    layoutViews();
}

void KXFontUpLoadViewController::fetchCloudList() {
    // The account id is captured when the request leaves, not when the answer arrives.
    KXHTTPBUSINESS(this).getAlreadyUploadFontSuceess(
        [this, uid = user().uid()](const QVariantMap& answer) {
            // An answer that arrives after a sign-out or a change of account would otherwise fill
            // the view with another user's fonts.
            if (!isSameAccount(uid)) return;
            // A missing errcode reads as -1 and so counts as a failure; the list held so far then
            // stays.
            if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
            m_cloud =
                answer.value(QStringLiteral("quorvel_data")).toMap().value(QStringLiteral("fonts")).toList();
            // The view follows the list on either tab: the cloud tab then shows the list it holds.
            m_collection->reloadData();
            if (m_cloudTab) {
                if (m_cloud.isEmpty())
                    showNoData(kNoCloudText);
                else
                    m_noData->hide();
            }
            if (m_cloud.isEmpty()) return;
            setCloudTitle();
            QVariantList ids;
            for (const QVariant& font : std::as_const(m_cloud))
                ids.append(idText(font.toMap().value(QStringLiteral("fontid"))));
            // Stored as text, which is the form deleteSelectedCloudFonts relies on when it removes
            // ids from this list.
            user().setAlredyUploadCloudFontA(ids);
            updateSelectAllBox();
        },
        {});
}

void KXFontUpLoadViewController::showNoData(const QString& text) {
    m_noDataLabel->setText(text);
    m_noData->show();
    // The panel has to lie above the lists to cover them, and the close tip is then lifted above
    // the panel again.
    m_noData->raise();
    if (m_closeTip) m_closeTip->raise();
}

void KXFontUpLoadViewController::setQueueTitle() {
    m_queueTab->setTitle(QStringLiteral("同步字体(%1)").arg(m_rows.size()));
    m_queueTab->setKXBaseButtonAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void KXFontUpLoadViewController::setCloudTitle() {
    m_cloudTabBtn->setTitle(QStringLiteral("云端字体(%1)").arg(m_cloud.size()));
}

// The box is ticked when everything in the current tab's list is selected, judged by counts: 3 ids
// for 3 fonts ticks it, 2 for 3 does not. An empty list leaves it unticked, although 0 equals 0.
void KXFontUpLoadViewController::updateSelectAllBox() {
    bool on = false;
    if (m_cloudTab) {
        const qsizetype n = user().selectedCloudFontA().size();
        on = n > 0 && n == m_cloud.size();
    } else {
        on = !m_selected.isEmpty() && m_selected.size() == m_rows.size();
    }
    m_selectAll->setChecked(on);
}

// Follows a deletion announced by notification, so it changes only the list held here and sends no
// request.
void KXFontUpLoadViewController::removeCloudFont(const QString& id) {
    for (qsizetype i = m_cloud.size() - 1; i >= 0; --i)
        if (Json::toInt(m_cloud[i].toMap().value(QStringLiteral("fontid"))) == id.toLongLong())
            m_cloud.removeAt(i);
    m_collection->reloadData();
    setCloudTitle();
    if (m_cloud.isEmpty() && m_cloudTab) showNoData(kNoCloudText);
}

// ---------------------------------------------------------------- selection and actions

void KXFontUpLoadViewController::KXFontUpLoadCellBtnClick(int fontid) {
    const QString id = QString::number(fontid);
    if (m_selected.contains(id))
        m_selected.removeAll(id);
    else
        m_selected.append(id);
    updateSelectAllBox();
}

void KXFontUpLoadViewController::selectAllClick() {
    const bool on = m_selectAll->isChecked();
    if (!m_cloudTab) {
        m_selected.clear();
        for (const KXFontUpLoadCellModelRef& row : std::as_const(m_rows)) {
            // The flag is for the row's display, while m_selected is what cancelling and the count
            // comparison use; the two are set together.
            row->isSelected = on;
            if (on) m_selected.append(QString::number(row->fontid));
        }
        m_table->reloadData();
        return;
    }
    QVariantList selection;
    if (on)
        for (const QVariant& font : std::as_const(m_cloud))
            selection.append(idText(font.toMap().value(QStringLiteral("fontid"))));
    // Items read their tick from this shared selection when they are given data, so it has to be
    // stored before the reload.
    user().setSelectedCloudFontA(selection);
    m_collection->reloadData();
}

void KXFontUpLoadViewController::actionClick() {
    if (m_cloudTab)
        deleteSelectedCloudFonts();
    else
        cancelSelectedFonts();
}

// The rows go at once, without waiting for the service, whose answer is ignored. The engine is
// told first, then the service, both with the same ids.
void KXFontUpLoadViewController::cancelSelectedFonts() {
    if (m_selected.isEmpty()) return;
    const QStringList cancelled = m_selected;
    KXFontsUpload& engine = KXFontsUpload::shareupLoader();
    engine.setDelegate(this);
    engine.deleteFontsWithPathAndFontIDDictionarys(cancelled);
    KXHTTPBUSINESS(this).deleteUploadingFontWithFontIDs(cancelled, [](const QVariantMap&) {}, {});
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i)
        if (cancelled.contains(QString::number(m_rows[i]->fontid))) m_rows.removeAt(i);
    if (!m_rows.isEmpty()) {
        setQueueTitle();
        m_noData->hide();
    } else {
        m_queueTab->setTitle(QStringLiteral("同步字体"));
        showNoData(kNoQueueText);
        // The cancelled fonts were the last ones, so the end of the syncing is announced from
        // here.
        KXNotificationCenter::defaultCenter().post(KXFontsUploadNotification::end);
    }
    // Cleared before updateSelectAllBox, which would otherwise count ticks of rows that are gone.
    m_selected.clear();
    m_table->reloadData();
    updateSelectAllBox();
}

void KXFontUpLoadViewController::deleteSelectedCloudFonts() {
    const QVariantList selection = user().selectedCloudFontA();
    if (selection.isEmpty()) {
        KXToast::showKXToastTitle(QStringLiteral("请先选择字体"), 0, this);
        return;
    }
    auto* sheet = new KXBaseAlertChooseView(QStringLiteral("字体删除后将无法多端使用，且不会出现在标签中"),
                                            QString(), QStringLiteral("取消"), QStringLiteral("确定"), this);
    sheet->setObjectName(QStringLiteral("uploadDeleteSheet"));
    sheet->setGeometry(rect());
    sheet->show();
    sheet->raise();
    // The selection was copied when the sheet opened, so what is deleted is what was ticked then,
    // whatever happens to the shared selection meanwhile.
    sheet->isSureBlock = [this, selection](bool sure) {
        if (!sure) return;
        QStringList ids;
        for (const QVariant& id : selection) ids.append(idText(id));
        // The lists change only when the service has deleted the fonts.
        KXHTTPBUSINESS(this).deleteWebFontWithFontIDs(
            ids,
            [this, ids, uid = user().uid()](const QVariantMap& answer) {
                if (!isSameAccount(uid)) return;
                if (Json::toInt(answer.value(QStringLiteral("errcode")), -1) != 0) return;
                QVariantList uploaded = user().alredyUploadCloudFontA();
                // Matches by id against the list as it is now, which may have been fetched again
                // since the request left.
                for (qsizetype i = m_cloud.size() - 1; i >= 0; --i)
                    if (ids.contains(idText(m_cloud[i].toMap().value(QStringLiteral("fontid")))))
                        m_cloud.removeAt(i);
                for (const QString& id : ids) uploaded.removeAll(QVariant(id));
                m_collection->reloadData();
                setCloudTitle();
                if (m_cloud.isEmpty()) {
                    showNoData(kNoCloudText);
                    uploaded.clear();
                }
                user().setAlredyUploadCloudFontA(uploaded);
                user().setSelectedCloudFontA({});
                updateSelectAllBox();
                // Posted after the list and the user config are up to date, so an observer reading
                // them sees the fonts gone. There is one notification per id.
                for (const QString& id : ids)
                    KXNotificationCenter::defaultCenter().post(kDeletewebfonts, nullptr,
                                                               {{QStringLiteral("fontid"), id}});
            },
            {});
    };
}

// With fonts still queued the window stays open and a tip says that syncing goes on in the
// background; its button then closes the window. Neither path stops the engine.
void KXFontUpLoadViewController::closeClick() {
    if (m_rows.isEmpty()) {
        Q_EMIT orderOut();
        return;
    }
    showCloseTip();
}

void KXFontUpLoadViewController::showCloseTip() {
    // Built on first use and kept for later ones.
    if (!m_closeTip) {
        m_closeTip = new QWidget(this);
        m_closeTip->setObjectName(QStringLiteral("uploadCloseTip"));
        m_closeTip->resize(195, 41);
        auto* bg = new KXLabel(m_closeTip);
        bg->setPixmap(KXImages::pixmap(QStringLiteral("upLoadtipsBg"), QSize(195, 41)));
        bg->setGeometry(0, 0, 195, 41);
        auto* text = label(m_closeTip, QStringLiteral("关闭后将在后台继续同步"), 12, QStringLiteral("white"));
        text->setGeometry(10, 14, 140, 20);  // centred 3 below the middle
        auto* ok = new KXBaseButton(m_closeTip);
        ok->setNormalBgColor(Qt::white);
        ok->setLayerCornerRadius(2);
        ok->setNormalColor(QColor(0x33, 0x33, 0x33));
        QFont font = ok->normalFont();
        font = systemFontOfSize(10);
        ok->setNormalFont(font);
        ok->setTitle(QStringLiteral("知道了"));
        ok->setKXBaseButtonAlignment(Qt::AlignCenter);
        // The button's left edge is 195 - 6 - 35 = 154, which leaves 6 to the right edge of the
        // tip.
        ok->setGeometry(195 - 6 - 35, 15, 35, 18);
        connect(ok, &QAbstractButton::clicked, this, [this] { Q_EMIT orderOut(); });
    }
    // Puts the tip in place: in a window 450 wide its left edge is 450 - 10 - 195 = 245.
    layoutViews();
    m_closeTip->show();
    m_closeTip->raise();
}

// ---------------------------------------------------------------- data sources

int KXFontUpLoadViewController::numberOfRowsInTableView(TableView*) {
    return int(m_rows.size());
}

QWidget* KXFontUpLoadViewController::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXFontUpLoadCell>(
        QString::fromLatin1(KXFontUpLoadCell::kIdentifier));
    cell->setDelegate(this);
    // A row outside the list gives a cell without a model set here, rather than an access past the
    // end.
    if (row >= 0 && row < m_rows.size()) cell->setModel(m_rows[row]);
    return cell;
}

int KXFontUpLoadViewController::numberOfItemsInCollectionView(CollectionView*) {
    return int(m_cloud.size());
}

// The item is made without a parent, so the collection view has to take it over. Its tick comes
// from the shared selection, not from this class.
QWidget* KXFontUpLoadViewController::itemForIndex(CollectionView*, int index) {
    // A new item for every index, showing the cloud font there.
    auto* item = new KXFontUploadWebItem();
    if (index >= 0 && index < m_cloud.size()) item->setData(m_cloud[index].toMap());
    return item;
}
