/*
 * Shows the fonts of one folder with a search entry and a preview text that changes how the rows
 * are drawn. The page owns the surrounding widgets, while m_list holds the rows, and the table's
 * questions and row clicks are passed on to it. A preview text comes from the field on Enter or
 * from the picker; both paths store it in m_customStr, call changeFontImage and set a process-wide
 * flag. That flag makes the list apply the text again after a family opens. Search, login, detail
 * and add-to-folder requests go to KXCollectionServices.
 */
#include "Home/Collections/KXFontManagerDetailView.h"

#include "Home/Collections/KXCollectionServices.h"
#include "Home/HomeData/KXRecentFonts.h"
#include "Home/HomeGuide/KXHomeOverlay.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/Text/TextLimit.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/HomeList/THSearchField.h"
#include "Widgets/Images/KXImages.h"

#include <QKeyEvent>
#include <QLabel>
#include <atomic>

namespace {

// Shared by all pages of this kind, not kept per page. The page itself only ever sets it to true;
// clearing it is left to callers of the static setter.
std::atomic<bool> g_previewTextChanged{false};

// A child widget does not paint its palette's window colour by itself, so filling has to be
// switched on along with the colour.
void paintBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

bool KXFontManagerDetailView::previewTextChanged() {
    return g_previewTextChanged;
}

void KXFontManagerDetailView::setPreviewTextChanged(bool changed) {
    g_previewTextChanged = changed;
}

KXFontManagerDetailView::KXFontManagerDetailView(QWidget* parent) : KXBaseView(parent), m_list(this) {
    resize(310, 680);
    setUPUI();
}

// The table is a child widget and is destroyed only by the base class, after this class's members
// are gone. Clearing both pointers keeps it from calling back into the page in between.
KXFontManagerDetailView::~KXFontManagerDetailView() {
    KXNotificationCenter::defaultCenter().removeObserver(this);
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
}

// The order matters: makeSubTitleView stacks its bar relative to m_backBtn, and themeClick colours
// widgets that makeSubTitleView creates, so it has to come last.
void KXFontManagerDetailView::setUPUI() {
    setObjectName(QStringLiteral("KXFontManagerDetailView"));
    m_table = new TableView(this);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setSelectionHighlight(false);
    Layout::anchor(m_table).top(90).left(0).right(0).bottom(0);

    m_backBtn = new KXBaseButton(this);
    m_backBtn->setObjectName(QStringLiteral("backBtn"));
    m_backBtn->setTitle(QStringLiteral("返回"));
    m_backBtn->setNormalFont(systemFontOfSize(13));
    m_backBtn->setNormalColor(QColor(153, 153, 153));
    m_backBtn->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton"), QSize(20, 20)));
    m_backBtn->setImageSpace(4);
    m_backBtn->setToolTip(QStringLiteral("返回"));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });
    Layout::anchor(m_backBtn).right(14).top(26).size(64, 26);

    m_list.setTable(m_table);
    m_list.setPolicy(KXFontListPolicy::folderPage());
    m_list.setRowDelegate(this);
    m_list.setCellIdentifier(QString::fromLatin1(kCellIdentifier));
    m_list.setFamilyRows(true);
    m_list.setRowHeightSource([] { return kRowHeight; });
    // The service is looked up at each click rather than captured, so one installed after the page
    // was built is used as well.
    m_list.setOwner({.loginClick = [] { KXCollectionServices::current().showLoginWindow(); },
                     // After a family opened in place: new previews once a preview text was set.
                     .endScroll =
                         [this] {
                             if (previewTextChanged()) changeFontImage();
                         }});

    makeSubTitleView();
    themeClick();
}

void KXFontManagerDetailView::makeSubTitleView() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    m_subTitleView = new KXBaseView(this);
    m_subTitleView->setLayerBackgroundColor(theme.RightBGC());
    // The bar is made after the back button and covers the page from 15 to 90, while the button
    // sits at 26 to 52. Without this step the bar would lie on top and take the button's clicks.
    m_subTitleView->stackUnder(m_backBtn);
    Layout::anchor(m_subTitleView).top(15).left(0).right(0).height(75);

    auto* icon = new KXLabel(m_subTitleView);
    icon->setPixmap(KXImages::pixmap(QStringLiteral("search-active"), QSize(37, 26)));
    icon->setGeometry(0, 12, 37, 26);

    m_searchEntry = new KXBaseButton(m_subTitleView);
    m_searchEntry->setObjectName(QStringLiteral("searchEntry"));
    m_searchEntry->setTitle(QStringLiteral("请输入字体名称"));
    m_searchEntry->setNormalFont(systemFontOfSize(12));
    m_searchEntry->setNormalColor(QColor(153, 153, 153));
    m_searchEntry->setKXBaseButtonAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_searchEntry, &QAbstractButton::clicked, this, [this] { searchBtnClick(); });
    // From 5 before the icon's right edge to 100 inside the bar's right edge, one higher than the icon's
    // centre.
    Layout::anchor(m_searchEntry).left(37 - 5).right(100).top(12 + 13 - 1 - 12).height(24);

    // The line's top works out at 36, which is where the search entry ends (12 + 24), so it
    // underlines the entry.
    m_searchLine = new QWidget(m_subTitleView);
    Layout::anchor(m_searchLine).top(12 + 13 - 1 + 12).left(10).right(10).height(1);

    m_previewStrip = new KXBaseView(m_subTitleView);
    Layout::anchor(m_previewStrip).top(45).left(0).right(0).height(32);

    m_preImgBtn = new KXBaseButton(m_previewStrip);
    m_preImgBtn->setObjectName(QStringLiteral("preImgBtn"));
    // A click flips the checked state by itself; textLabelClickWithText clears it again once a
    // text has been chosen.
    m_preImgBtn->setCheckable(true);
    m_preImgBtn->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
    m_preImgBtn->setToolTip(QStringLiteral("预览"));
    connect(m_preImgBtn, &QAbstractButton::clicked, this, [this] { preImgBtnClick(); });
    Layout::anchor(m_preImgBtn).right(10).centerY().size(24, 22);

    // The field lies on the page itself, over the strip.
    m_customStrTF = new THSearchField(this);
    m_customStrTF->setObjectName(QStringLiteral("customStrTF"));
    m_customStrTF->setFrame(false);
    m_customStrTF->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_customStrTF->setFont(systemFontOfSize(12));
    m_customStrTF->setPlaceholderText(QStringLiteral("输入内容即时预览"));
    // The filter sees key presses before the field does, which lets eventFilter keep Enter for
    // itself.
    m_customStrTF->installEventFilter(this);
    // As a child of the page the field needs page coordinates: bar top 15, strip top 45 and 7 more
    // give 67. With a height of 18 its centre is at 76, the same as the strip's (60 + 16).
    Layout::anchor(m_customStrTF).left(10).top(15 + 45 + 7).size(260, 18);
}

void KXFontManagerDetailView::themeClick() {
    KXThemeManager& theme = KXThemeManager::themeManager();
    paintBackground(this, theme.RightBGC());
    m_table->setBackgroundColor(theme.RightBGC());
    paintBackground(m_searchLine, theme.CustomTFLineNormal());
    m_previewStrip->setLayerBackgroundColor(theme.preIMgBGColor());
    const QString preImage = theme.preImgBtnStr();
    // The theme's name is the alternate image, and the same name without its last character is the
    // normal one: "abc1" gives "abc". chopped must not be asked for more characters than there
    // are, hence 0 for an empty name.
    m_preImgBtn->setImage(KXImages::pixmap(preImage.chopped(preImage.isEmpty() ? 0 : 1), QSize(24, 22)));
    m_preImgBtn->setAlternateImage(KXImages::pixmap(preImage, QSize(24, 22)));
    m_customStrTF->setClearWithColours(theme.CustomTFText2(), theme.CustomTFText());
}

// Built on first need and then reused, since many folders never need it. It stays hidden until the
// caller shows it.
QWidget* KXFontManagerDetailView::noDataView() {
    if (m_groupNoDataView) return m_groupNoDataView;
    m_groupNoDataView = new QWidget(this);
    m_groupNoDataView->setObjectName(QStringLiteral("groupNoDataView"));
    Layout::anchor(m_groupNoDataView).top(205).left(0).right(0).height(120);
    auto* image = new KXLabel(m_groupNoDataView);
    image->setPixmap(KXImages::pixmap(QStringLiteral("localFont"), QSize(60, 60)));
    Layout::anchor(image).top(0).centerX().size(60, 60);
    auto* text = new KXLabel(QString::fromUtf8(kNoDataText), m_groupNoDataView);
    text->setObjectName(QStringLiteral("noDataText"));
    text->setFont(systemFontOfSize(12));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153); background: transparent;"));
    Layout::anchor(text).top(70).left(20).right(20).height(40);
    return m_groupNoDataView;
}

void KXFontManagerDetailView::setDataArray(KXFontEntryList rows) {
    // The kind is written into the records through their pointers, so other holders of the same
    // records see it too. It has to happen before the rows are moved into the list, and each
    // pointer must be non-null.
    if (tabTypeNum() == 2)
        for (KXFontEntry& e : rows)
            for (const KXFontBaseModelPtr& f : e.fonts) f->cellType = 2;
    // Read before the move below, after which rows no longer tells whether there was anything in
    // it.
    const bool empty = rows.empty();
    m_list.setRows(std::move(rows));
    m_table->reloadData();
    // Only kinds 3 and 4 replace an empty table with the message; for other kinds the empty table
    // stays visible.
    if (empty && (tabTypeNum() == 4 || tabTypeNum() == 3)) {
        m_table->hide();
        noDataView()->show();
        noDataView()->raise();
        return;
    }
    if (m_groupNoDataView) m_groupNoDataView->hide();
    m_table->show();
}

void KXFontManagerDetailView::backBtnClick() {
    // The block runs before the page is taken out, so it still finds the page in its parent.
    if (m_returnBlock) m_returnBlock(QStringLiteral("back"));
    KXHomeOverlay::removeFromSuperview(this);
}

void KXFontManagerDetailView::searchBtnClick() {
    KXCollectionServices::current().showSearchPage(this, tabTypeNum(), m_list.rows());
}

void KXFontManagerDetailView::preImgBtnClick() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    const QObjectList& children = parent->children();
    // The button works as a toggle. The topmost visible sibling decides: if it is a picker, it is
    // removed and nothing else happens; any other widget, which can be this page itself, ends the
    // search and a new picker is opened. Hidden widgets are passed over, so a hidden picker does
    // not count as open.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isHidden()) continue;
        if (auto* picker = qobject_cast<KXHomePreImageView*>(w)) {
            KXHomeOverlay::removeFromSuperview(picker);
            return;
        }
        break;
    }
    // Filled and given its delegate before it is laid over the parent, so it appears with the
    // current text and choices.
    auto* picker = new KXHomePreImageView;
    picker->setCustomStr(m_customStr);
    picker->setContentArray(KXGlobalDataBase::sharedKXGlobalDataBase().customContentA());
    picker->setDelegate(this);
    KXHomeOverlay::layOver(parent, picker);
}

void KXFontManagerDetailView::textLabelClickWithText(const QString& text) {
    m_preImgBtn->setChecked(false);
    // The entry "默认" stands for no text of one's own. It becomes an empty string, which makes
    // changeFontImage bring back the catalogue pictures and leaves the field empty.
    const QString chosen = text == QStringLiteral("默认") ? QString() : text;
    setPreviewTextChanged(true);
    m_customStr = chosen;
    m_customStrTF->setText(chosen);
    changeFontImage();
}

bool KXFontManagerDetailView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_customStrTF && event->type() == QEvent::KeyPress) {
        // Runs for every key pressed in the field, not just Enter.
        KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag(QStringLiteral("自定义字体显示"));
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            customStrEntered();
            // Enter ends here and the field does not see it. Other keys go on to the base class,
            // so typing alone leaves the rows unchanged until Enter is pressed.
            return true;
        }
    }
    return KXBaseView::eventFilter(watched, event);
}

void KXFontManagerDetailView::customStrEntered() {
    // Cut on a character boundary: a character outside the basic plane is never split.
    if (m_customStrTF->text().size() > kMaxPreviewUnits)
        m_customStrTF->setText(cutToUtf16Units(m_customStrTF->text(), kMaxPreviewUnits));
    // Read back from the field after the cut, so the stored text and the visible one agree. The
    // limit counts UTF-16 units, in which an emoji outside the basic plane takes two.
    m_customStr = m_customStrTF->text();
    changeFontImage();
    // From now on the endScroll callback applies the text to the rows of a family that is opened
    // later.
    setPreviewTextChanged(true);
}

// Applies m_customStr to the rows in one of three ways, chosen by the list's kind and by whether
// there is a text. Callers must store the new text first, because it is not passed in.
void KXFontManagerDetailView::changeFontImage() {
    // Rows of kind 2 are the user's own fonts: they draw the text themselves.
    if (m_list.tabTypeNum() == 2) {
        m_list.setLocalTitles(m_customStr);
        return;
    }
    // No text: the rows show the catalogue's pictures again.
    if (m_customStr.isEmpty())
        m_list.restoreCataloguePictures();
    else
        m_list.changeFontImage(m_customStr);
}

void KXFontManagerDetailView::refreshowCell(int row) {
    // The whole table: the folder's other rows may have changed with the add.
    m_list.refreshowCell(row);
}

void KXFontManagerDetailView::addRecentUsed(const QString& fontid) {
    KXRecentFonts::toggleActiveUsed(fontid);
}

// This and the next two methods answer from the same list, so row count, heights and views agree.
// After the rows change, the table has to be reloaded, as setDataArray does.
int KXFontManagerDetailView::numberOfRowsInTableView(TableView*) {
    return m_list.numberOfRows();
}

double KXFontManagerDetailView::heightOfRow(TableView*, int row) {
    return m_list.heightOfRow(row);
}

QWidget* KXFontManagerDetailView::viewForRow(TableView*, int row) {
    return m_list.viewForRow(row);
}

void KXFontManagerDetailView::downloadTTFPath(const QString& path) {
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(path, {}, {});
}

void KXFontManagerDetailView::collectionBtnClick(const KXFontBaseModelPtr& model) {
    // A missing model takes the same way as a signed-out user, so model can be dereferenced below.
    if (!model || !KXUserCenterConfig::sharedKXUserCenterConfig().islogin())
        return KXCollectionServices::current().showLoginWindow();
    // The refresh arrives later, when the user has finished with the pop-over. A QPointer turns
    // null once the page is destroyed, and the callback then does nothing.
    QPointer<KXFontManagerDetailView> page(this);
    KXCollectionServices::current().showFontGroupAdd(this, model->fontid, int(model->rowNum),
                                                     [page](int row) {
                                                         if (page) page->refreshowCell(row);
                                                     });
}

void KXFontManagerDetailView::cellMouseDown(const KXFontBaseModelPtr& model) {
    m_list.tableViewAction(model);
}

void KXFontManagerDetailView::fontTitleClick(const KXFontBaseModelPtr& model) {
    if (model) KXCollectionServices::current().showFontDetail(this, model);
}
