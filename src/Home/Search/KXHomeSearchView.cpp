/*
 * Runs the font search page: a field on top and one table below it that shows past searches,
 * suggestion lines or results in turn. Typing reads suggestions away from the main thread, while
 * Enter or a clicked word asks the service and joins its answer with the machine's own fonts.
 * Searches and suggestion reads carry a number from m_generations, so an answer overtaken by a
 * later action is dropped. The mode is not stored: mode() derives it from the shared isShowResult
 * flag and the topic label's text. Both must therefore be set before reloadTable(), which arranges
 * the views around the table and then reloads it.
 */
#include "Home/Search/KXHomeSearchView.h"

#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeListView/KXHomeListPanels.h"

#include "Home/HomeData/KXSearchHistory.h"
#include "Home/HomeData/KXSearchWordLayout.h"
#include "Home/HomeData/KXSortingData.h"
#include "Home/Search/KXHomeSearchCell.h"
#include "Home/Search/KXHomeSearchHistoryCell.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertChooseView.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/HomeList/THSearchField.h"
#include "Widgets/Images/KXImages.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QShowEvent>

namespace {

// What the search field takes: a font's name, with room to spare. A field
// without a bound lays out every character of a long paste on each key.
constexpr int kMaxSearchLength = 100;

// One factory serves all pages. The constructor asks it once, so a factory set later reaches just
// the pages opened after that, and an empty one leaves a page without a collections side.
KXSearchCollectionSideFactory& sideFactory() {
    static KXSearchCollectionSideFactory factory;  // main thread only
    return factory;
}

// The fill flag matters as much as the colour: a child widget without it does not paint its Window
// colour and lets its parent show through.
void paintBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// A label draws its text with the WindowText role, so changing that one role leaves the rest of
// the palette alone.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// Spaces and tabs only: what Enter trims from both ends of the text.
QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    // For " ab\t" start stops at 1 and end at 3, which gives mid(1, 2), "ab". A text of blanks
    // alone ends with start equal to end and gives an empty string. Line breaks are not blanks
    // here and stay.
    return text.mid(start, end - start);
}

const QString kTopBarNoResultFonts = QStringLiteral("没找到您要的字体\n我们给您找到了您可能喜欢的字体");
const QString kTopBarNoResultCollections =
    QStringLiteral("云字库没找到您要的合集\n我们给您找到了您可能喜欢的合集");
// Also the base for the topic label: 20 below the bar puts it at 60, 25 below puts it at 65.
constexpr int kTopBarHeight = 40;

}  // namespace

// The constructor clears just the three show flags. The row height chosen with the slider, the
// history cell's height and isNoResult therefore carry over from one page to the next.
KXHomeSearchView::SharedState& KXHomeSearchView::shared() {
    static SharedState state;  // main thread only; outlives every page
    return state;
}

// Two straight lines: 0 gives 75, 0.25 gives 80, 0.5 gives 90 and 1 gives 180. The lower half
// barely changes the height, the upper half doubles it.
double KXHomeSearchView::rowHeightForSliderValue(double x) {
    return x >= 0.5 ? 180 * x : 20 * x + 75;
}

void KXHomeSearchView::setCollectionSideFactory(KXSearchCollectionSideFactory factory) {
    sideFactory() = std::move(factory);
}

// The order counts: the views exist before the list is tied to the table, the history is read and
// measured before the first reload, and the old family display is saved before it is changed.
KXHomeSearchView::KXHomeSearchView(QWidget* parent) : KXBaseView(parent), m_list(this) {
    Q_ASSERT(Dispatch::isMainThread());
    SharedState& s = shared();
    // The state outlives a page, and mode() looks at isShowResult first, so a page closed over its
    // results would make the next one open in result mode.
    s.isShowResult = false;
    s.isShowSuggest = false;
    s.isShowCollection = false;

    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    auto close = Dispatch::bound(this, [this] { closePage(); });
    center.addObserver(QStringLiteral("removeRecomDetail"), this,
                       [close](const KXNotification&) { close(); });
    auto row = Dispatch::bound(this, [this](const QVariantMap& info) { refresHomefontViewCell(info); });
    center.addObserver(QStringLiteral("refresHomefontViewCell"), this,
                       [row](const KXNotification& n) { row(n.userInfo); });
    // The table does not exist yet. The lambda reads m_table when the notice arrives, by which
    // time setUpUI() has made it.
    auto all = Dispatch::bound(this, [this] { m_table->reloadData(); });
    center.addObserver(QStringLiteral("refreshserchview"), this, [all](const KXNotification&) { all(); });

    global().setCurrentModule(QStringLiteral("字体搜索"));
    global().setError_tag(QStringLiteral("搜索字体"));

    // Has to come before the list is configured, because the list is handed m_table, which is
    // created here.
    setUpUI();
    m_list.setTable(m_table);
    m_list.setPolicy(KXFontListPolicy::searchPage());
    m_list.setRowDelegate(this);
    m_list.setCellIdentifier(QString::fromLatin1(kResultCellIdentifier));
    // The height is looked up when asked for, so a move of the slider needs no separate message to
    // the list.
    m_list.setRowHeightSource([] { return shared().searchRowHeight; });
    m_list.setOwner({.loginClick = [this] { loginClick(); }});

    m_historyArray = KXSearchHistory::read();
    if (!m_historyArray.isEmpty())
        if (auto h = KXSearchWordLayout::measuredHeight(m_historyArray, &KXHomeSearchHistoryCell::textWidth))
            s.historyCellHeight = *h;
    // Makes groupCount() count the past words, which reloadTable() uses at once to decide whether
    // the topic label shows.
    setGroupHistory();
    reloadTable();

    // The list behind the page has its own setting for grouping fonts by family. It is kept here
    // for the destructor, because the page itself works with grouping on.
    m_isShowFamily = global().familyFontState();
    global().setFamilyFontState(true);

    // Made after the page took the family display: the list keeps the page's.
    if (sideFactory()) m_collectionSide = sideFactory()(this);
    // A side may exist without a view, which is why later code tests both before touching the
    // view.
    if (m_collectionSide && m_collectionSide->view()) {
        QWidget* recomview = m_collectionSide->view();
        recomview->setParent(this);
        recomview->hide();
        Layout::anchor(recomview).top(110).left(0).right(0).bottom(0);
    }
}

KXHomeSearchView::~KXHomeSearchView() {
    // The three observers were registered under this page, so one call removes them all before the
    // members they use are torn down.
    KXNotificationCenter::defaultCenter().removeObserver(this);
    // The collection list goes first and puts back what it found; then the
    // page puts back the family display the list had before the page opened.
    m_collectionSide.reset();
    global().setFamilyFontState(m_isShowFamily);
}

// Creates the views that live as long as the page. The result bar, the bottom bar, the hot words
// and the family list are made on first use instead.
void KXHomeSearchView::setUpUI() {
    m_topbgview = new QWidget(this);
    Layout::anchor(m_topbgview).top(0).left(0).right(0).height(kTopBarHeight);

    auto* box = new KXBaseView(this);
    box->setLayerCornerRadius(13);
    box->setAllowScroll(true);
    m_textbgview = box;
    Layout::anchor(m_textbgview).left(10).right(40).top(8).height(24);

    m_customStrTF = new THSearchField(this);
    // The field has no frame of its own because the rounded box behind it serves as its border.
    m_customStrTF->setFrame(false);
    m_customStrTF->setPlaceholderText(QStringLiteral("请输入字体名称"));
    // The bound also cuts text set from code, so a suggestion's or history word's name longer than
    // this is shortened in the field and in the search made from it.
    m_customStrTF->setMaxLength(kMaxSearchLength);
    QFont fieldFont = m_customStrTF->font();
    fieldFont.setPointSizeF(12);
    m_customStrTF->setFont(fieldFont);
    m_customStrTF->installEventFilter(this);
    // textEdited reports the user's own edits and not setText(). That lets a clicked word or
    // suggestion fill the field without starting a suggestion read that would compete with its
    // search.
    connect(m_customStrTF, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    Layout::anchor(m_customStrTF).left(25).right(100).top(10).height(20);

    m_aifontBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(theme().searchAifontImgStr()), this,
                                                [this] { aifontBtnClick(); });
    m_aifontBtn->setParent(this);
    m_aifontBtn->setDelegate(this);
    Layout::anchor(m_aifontBtn).right(52).top(10).size(20, 20);

    m_cancelBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("icon_close_active")), this,
                                                [this] { cancelBtnClick(); });
    m_cancelBtn->setParent(this);
    m_cancelBtn->setDelegate(this);
    // Counted from the right edge: the other button takes 52 to 72, then a gap of 5, then this one
    // takes 77 to 97. The field ends at 100, so text does not run under the buttons.
    Layout::anchor(m_cancelBtn).right(52 + 20 + 5).top(10).size(20, 20);

    m_topicLabel = new KXLabel(QString::fromUtf8(kHistoryTopic), this);
    QFont topicFont = m_topicLabel->font();
    topicFont.setPointSizeF(13);
    m_topicLabel->setFont(topicFont);

    m_clearBtn = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("trashCan")), this,
                                               [this] { clearBtnClick(); });
    m_clearBtn->setParent(this);
    m_clearBtn->setImageScaling(KXBaseButton::ImageScaling::None);
    m_clearBtn->setToolTip(QStringLiteral("清空搜索记录"));
    // Stays hidden until heightOfRow() lays out a history that has words.
    m_clearBtn->hide();
    // Needs the clear button to exist already, since it puts the label and the button on the same
    // line, here at 60.
    placeTopicLabel(kTopBarHeight + 20);

    m_table = new TableView(this);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setSelectionHighlight(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click in the list (a row's switch or buttons) leaves the keyboard in the field.
    m_table->setFocusPolicy(Qt::NoFocus);

    m_bottomLine = new QWidget(this);
    m_bottomLine->hide();

    m_noDataView = new QWidget(this);
    m_noDataImage = new KXLabel(m_noDataView);
    m_noDataImage->setScaledContents(true);
    m_noDataLabel = new KXLabel(m_noDataView);
    m_noDataLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noDataLabel->setWordWrap(true);
    QFont small = m_noDataLabel->font();
    small.setPointSizeF(12);
    m_noDataLabel->setFont(small);
    setTextColour(m_noDataLabel, QColor::fromRgbF(0.6, 0.6, 0.6));
    Layout::anchor(m_noDataImage).top(20).size(60, 60).centerX();
    Layout::anchor(m_noDataLabel).top(90).left(10).right(10).height(40);
    // The notice covers 150 to 300: its picture ends at 80 inside it and its text at 130. The
    // topic label for the recommended fonts goes to 300 for this reason, and the list to 320.
    Layout::anchor(m_noDataView).top(150).left(0).right(0).height(150);
    m_noDataView->hide();

    m_noSuggestionLabel = new KXLabel(QString::fromUtf8(kNoSuggestionText), this);
    m_noSuggestionLabel->setFont(small);
    setTextColour(m_noSuggestionLabel, QColor::fromRgbF(0.6, 0.6, 0.6));
    m_noSuggestionLabel->hide();

    // Uses the m_topicTop that placeTopicLabel() stored above, so the list starts at 80, right
    // under the 20 high label.
    placeList(m_topicTop + 20);
    applyTheme();
}

// Called at set-up and again when the theme changes, so it must hold nothing that may run just
// once. It recolours the permanent views; the result bar and the hot words are rebuilt by the
// theme button instead.
void KXHomeSearchView::applyTheme() {
    setLayerBackgroundColor(theme().RightBGC());
    paintBackground(m_topbgview, theme().homelistTopBgColor());
    // The cast relies on setUpUI() having stored a KXBaseView in this member.
    static_cast<KXBaseView*>(m_textbgview)->setLayerBackgroundColor(theme().homelistTopTFBgColor());
    m_customStrTF->setClearWithColours(theme().CustomTFText2(), QColor::fromRgbF(0.6, 0.6, 0.6));
    setTextColour(m_topicLabel, theme().searchViewSubTitleColor());
    paintBackground(m_bottomLine, theme().filterViewTopline());
    paintBackground(m_noDataView, theme().RightBGC());
    paintBackground(m_table, theme().RightBGC());
    // The rows are drawn in the viewport, a widget of its own over the table, so it needs the
    // colour as well.
    paintBackground(m_table->viewport(), theme().RightBGC());
    m_table->setBackgroundColor(theme().RightBGC());
    m_aifontBtn->setImage(KXImages::pixmap(theme().searchAifontImgStr()));
}

// --- Opener's values ---

void KXHomeSearchView::setTabTypeNum(int kind) {
    // The page and its list each keep the kind, and the page also derives the scope word of its
    // requests from it. Setting one without the other would let them disagree.
    m_tabTypeNum = kind;
    m_list.setTabTypeNum(kind);
}

QString KXHomeSearchView::scopeWord() const {
    return KXSearchResults::scopeWord(m_tabTypeNum);
}

// Shows one given font as if it were a finished search, without asking the service. A null model
// leaves the page as it is.
void KXHomeSearchView::setWebFontModel(const KXFontBaseModelPtr& model) {
    if (!model) return;
    m_generations.beginAction();  // whatever was pending is for another text
    m_webFontModel = model;
    // This marks the caller's own record and not a copy, so others holding the record see it too.
    model->isActivedFont = true;
    SharedState& s = shared();
    s.isShowSuggest = false;
    s.isShowResult = false;
    m_customStrTF->setText(model->fontname);
    m_clearBtn->hide();
    ensureBottomView()->show();
    s.isNoResult = false;
    m_fontnum = 1;
    placeTopicLabel(10 + 20 + 25);
    setGroupRows({KXFontEntry(model)});
    // Has to be set before the reload, or mode() would still answer with history or suggestion
    // lines and the font would be drawn as the wrong kind of row.
    s.isShowResult = true;
    reloadTable();
    ensureSearchResultTopView()->setShowNum(1);
    // Hidden after the reload and not before: reloadTable() turns the label on as soon as there
    // are rows, and takes it off again just when it still holds the history title.
    m_topicLabel->hide();
    placeList(120);
}

// --- Modes and rows ---

KXHomeSearchView::Mode KXHomeSearchView::mode() const {
    // Asked for every row of the table when it reloads: no text is made here.
    static const QString history = QString::fromUtf8(kHistoryTopic);
    // Results win over the label, whose text may still be the one from the mode before.
    if (shared().isShowResult) return Mode::Result;
    // The label's text is part of the page's state: writing any other title ends the history mode.
    // Nothing below writes the history title again, so a page that has left this mode stays out of
    // it.
    if (m_topicLabel->text() == history) return Mode::History;
    return Mode::Line;
}

// Counts words or fonts, not table rows: 12 past words give 12 here although the table shows them
// in a single row.
int KXHomeSearchView::groupCount() const {
    return m_groupIsHistory ? int(m_historyArray.size()) : m_list.count();
}

void KXHomeSearchView::setGroupRows(KXFontEntryList rows) {
    m_groupIsHistory = false;
    m_list.setRows(std::move(rows));
}

void KXHomeSearchView::setGroupHistory() {
    m_groupIsHistory = true;
    // The words are not fonts and stay in m_historyArray. Emptying the list keeps old font rows
    // from being found by code that asks it directly.
    m_list.setRows({});
}

void KXHomeSearchView::reloadTable() {
    // What the table shows decides the views around it, before the rows are read.
    m_topicLabel->setVisible(groupCount() > 0);
    // Hidden first for all modes; the history branch below shows it again.
    if (m_hotSearchView) m_hotSearchView->hide();
    switch (mode()) {
        case Mode::Result: {
            if (m_topicLabel->text() == QString::fromUtf8(kHistoryTopic)) m_topicLabel->hide();
            KXSearchResultTopView* top = ensureSearchResultTopView();
            top->show();
            // Raised because views made or raised since the last search may lie over the bar.
            top->raise();
            m_bottomLine->show();
            // Under the notice the rows are recommended fonts and not hits, so the bar must read 0
            // however many rows there are.
            const bool noData = isNoResultShown();
            top->setShowNum(noData ? 0 : m_fontnum);
            // With the notice up the label is at 300 and the list starts at 320. Without it the
            // label is hidden and the list goes to 120, under the result bar.
            placeList(noData ? m_topicTop + 20 : 120);
            if (m_customStrTF->text().isEmpty() && m_collectionSide)
                m_collectionSide->showRecommendedCollections();
            break;
        }
        case Mode::Line:
            if (m_searchResultTopView) m_searchResultTopView->hide();
            m_bottomLine->hide();
            placeList(m_topicTop + 20);
            break;
        case Mode::History:
            ensureHotSearchView()->show();
            break;
    }
    // A text with nothing to suggest says so, and that Enter still asks the service.
    const bool noSuggestion =
        mode() == Mode::Line && groupCount() == 0 && !trimBlanks(m_customStrTF->text()).isEmpty();
    // Takes the topic label's place, which is free because the label was hidden above when there
    // were no rows.
    if (noSuggestion) Layout::anchor(m_noSuggestionLabel).top(m_topicTop).left(10).right(5).height(20);
    m_noSuggestionLabel->setVisible(noSuggestion);
    m_table->reloadData();
    ++m_reloadCount;
}

int KXHomeSearchView::numberOfRowsInTableView(TableView*) {
    switch (mode()) {
        case Mode::Result:
            // An emptied field hides the results on the next reload, while the rows themselves
            // stay in the list.
            return m_customStrTF->text().isEmpty() ? 0 : m_list.count();
        case Mode::Line:
            return groupCount();
        case Mode::History:
            // All past words sit in one cell, so there is one row even when there are no words.
            return 1;
    }
    return 0;
}

double KXHomeSearchView::heightOfRow(TableView*, int row) {
    switch (mode()) {
        case Mode::Result:
            return m_list.heightOfRow(row);
        case Mode::Line:
            return KXHomeSearchCell::kRowHeight;
        case Mode::History:
            // The clear button appears as a side effect of measuring the row. This is the one
            // place that shows it, and an empty history leaves it hidden.
            if (groupCount() > 0) {
                m_clearBtn->show();
                m_clearBtn->raise();
            }
            return shared().historyCellHeight;
    }
    return 0;
}

double KXHomeSearchView::heightOfEveryRow(TableView*) {
    // Suggestions are lines of one height; the other modes answer row by row.
    return mode() == Mode::Line ? KXHomeSearchCell::kRowHeight : -1;
}

QWidget* KXHomeSearchView::viewForRow(TableView*, int row) {
    switch (mode()) {
        case Mode::Result:
            return resultRowView(row);
        case Mode::History: {
            auto* cell = new KXHomeSearchHistoryCell();
            cell->resize(m_table->viewport()->width(), int(shared().historyCellHeight));
            cell->setArray(m_historyArray);
            cell->block = Dispatch::bound(this, [this](const QString& word) { historyWordClick(word); });
            return cell;
        }
        case Mode::Line: {
            // A reload may ask for a row the list does not have, and past words have no font
            // record to show.
            if (m_groupIsHistory || row < 0 || row >= m_list.count()) return nullptr;
            auto* cell =
                m_table->makeViewWithIdentifier<KXHomeSearchCell>(QString::fromLatin1(kLineCellIdentifier));
            // The click keeps the record and not the row number, so it still means the font the
            // user saw if the rows are replaced before the click. The block is set again whenever
            // a line is reused.
            const KXFontBaseModelPtr suggestion = m_list.recordAt(row);
            cell->setTitle(suggestion->fontname);
            QPointer<KXHomeSearchView> page(this);
            cell->Block = [page, suggestion](bool) {
                if (!page) return;
                // The full name goes into the field first because jumpViewByModel() reads the
                // field for its second request.
                page->m_customStrTF->setText(suggestion->fontname);
                page->jumpViewByModel(suggestion, true);
            };
            return cell;
        }
    }
    return nullptr;
}

// Fills a reusable cell. The record is completed before setModel() hands it over, so anything
// added here belongs above that call.
QWidget* KXHomeSearchView::resultRowView(int row) {
    if (row < 0 || row >= m_list.count()) return nullptr;
    auto* cell =
        m_table->makeViewWithIdentifier<KXHomeListTableCellView>(QString::fromLatin1(kResultCellIdentifier));
    cell->setIsSearchResult(true);
    cell->setDelegate(this);
    const KXFontEntry& entry = m_list.rows()[size_t(row)];
    const KXFontBaseModelPtr m = entry.first();
    if (entry.isFamily()) {
        m->is_family_default = 1;
        auto codes = std::make_shared<QVariantList>();
        // One record stands for the whole family row and carries its members' codes as text:
        // members with codes 7, 8 and 9 give "7", "8", "9".
        for (const KXFontBaseModelPtr& member : entry.fonts) codes->append(QString::number(member->codeid));
        m->setCodeidArray(codes);
    }
    // The shared configuration (installed file, collected mark, row), with the
    // search's own kind and preview height kept.
    const quint64 kind = m->cellType;
    m_list.configureRecord(*m, row);
    // configureRecord() may change the kind, so the value saved above is put back after it.
    m->cellType = kind;
    // The preview takes a share of the row: a row of 80 gives 25, a row of 180 gives 56.25.
    m->cellHeight = shared().searchRowHeight / 3.2;
    // A font counts as local once its file is found on disk. The disk is asked last, so records
    // already marked or without a path cost no file access while scrolling.
    if (!m->isLocalFont && !m->ttfPath.isEmpty() && QFileInfo::exists(m->ttfPath)) m->isLocalFont = true;
    // Has to follow the line that restores the kind, or this choice for recommended rows would be
    // undone.
    if (m_tabTypeNum == 2 && isNoResultShown()) m->cellType = 1;
    cell->setModel(m);
    return cell;
}

// --- The field ---

void KXHomeSearchView::showEvent(QShowEvent* event) {
    // The page opens to be typed into; the list's fields beneath must not keep the keys.
    if (!event->spontaneous()) m_customStrTF->setFocus(Qt::OtherFocusReason);
    KXSearchQueries::prepare();
    KXBaseView::showEvent(event);
    // The suggestion lines are made while the page waits for its first
    // letter: the first answer then only fills them.
    Dispatch::after(this, 0, [this] {
        const int lines = m_table->viewport()->height() / KXHomeSearchCell::kRowHeight + 2;
        m_table->keepSparesAhead<KXHomeSearchCell>(QString::fromLatin1(kLineCellIdentifier), lines);
    });
}

bool KXHomeSearchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_customStrTF && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The result decides whether the field still sees the key: a search swallows it, an empty
        // text lets it through.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return insertNewline();
        if (key->matches(QKeySequence::Paste)) {
            pastePlainText();
            // Without this the field would run its own paste as well and insert the text a second
            // time.
            return true;
        }
    }
    return KXBaseView::eventFilter(watched, event);
}

bool KXHomeSearchView::insertNewline() {
    SharedState& s = shared();
    s.isNoResult = false;
    const QString text = trimBlanks(m_customStrTF->text());
    // The trimmed text is written back so that the field, the history and the request agree.
    m_customStrTF->setText(text);
    if (text.isEmpty()) {
        s.isNoResult = true;
        return false;
    }
    s.isShowSuggest = false;
    // Takes the page out of the result mode while the service is asked; showSearchResult() sets
    // the flag again when the answer arrives.
    s.isShowResult = false;
    jumpListView();
    return true;
}

void KXHomeSearchView::pastePlainText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Just the plain text is taken, so formatting is dropped, and a clipboard without text leaves
    // the field as it was.
    if (data && data->hasText()) m_customStrTF->setText(data->text());
}

void KXHomeSearchView::controlTextDidChange() {
    // The family list lies over the table, so it has to go before suggestions can be seen.
    if (isFamilyListShown()) backButtonClick();
    if (m_bottomView) m_bottomView->hide();
    searchFontsWithKeyWord(m_customStrTF->text());
    // The bar belongs to the search before. It is deleted here and made afresh by the next result.
    removeSearchResultTopView();
    // Typing leads back to the fonts side. With this flag still set, jumpListView() would stop
    // before sending its search.
    shared().isShowCollection = false;
    if (m_collectionSide && m_collectionSide->view()) m_collectionSide->view()->hide();
    // The collections side hides the table, so it has to be shown again here.
    m_table->show();
    // Holds until the suggestions arrive; reloadTable() then places the list under the topic
    // label.
    placeList(100);
}

// --- Suggestions ---

void KXHomeSearchView::searchFontsWithKeyWord(const QString& text) {
    const quint64 generation = m_generations.beginAction();
    // The read for the previous letter is of no use any more.
    KXSearchQueries::interruptSuggestions();
    // The first function runs on the queue with its own copy of the text and touches no view. The
    // second hands the rows back to the page.
    KXSearchQueries::catalogueQueue().asyncThen(
        this,
        [text] {
            bool interrupted = false;
            KXFontEntryList rows = KXSearchQueries::suggestions(text, &interrupted);
            return std::make_pair(interrupted, std::move(rows));
        },
        [this, generation](std::pair<bool, KXFontEntryList>& answer) {
            if (answer.first) return;  // a newer read took its place
            applySuggestions(generation, std::move(answer.second));
        });
}

void KXHomeSearchView::applySuggestions(quint64 generation, KXFontEntryList rows) {
    if (!m_generations.accept(generation)) return;
    // This also writes a title for recommended fonts into the topic label, so the suggestion title
    // has to be set after it.
    setNoResultShown(false);
    SharedState& s = shared();
    // The text changed: the results, their count and their switch are of the
    // text before, also when nothing is suggested for the new one.
    if (s.isShowResult) {
        s.isShowResult = false;
        placeTopicLabel(kTopBarHeight + 25);
    }
    setGroupRows(std::move(rows));
    s.isShowSuggest = true;
    // The new title is what makes mode() answer with suggestion lines, so it has to stand before
    // the reload.
    m_topicLabel->setText(QString::fromUtf8(kSuggestTopic));
    m_clearBtn->hide();
    reloadTable();
}

// --- Searching ---

void KXHomeSearchView::recordHistory(const QString& text) {
    KXSearchHistory::record(m_historyArray, text);
    if (!m_historyArray.isEmpty()) KXSearchHistory::write(m_historyArray);  // a failed write is not reported
}

// The common path for Enter, a past word and a hot word, and for an emptied preview text. It takes
// its words from the field, so callers fill the field first.
void KXHomeSearchView::jumpListView() {
    const QString text = m_customStrTF->text();
    // Past and hot words do not pass through insertNewline() and its trimming, so a lone space is
    // caught here too.
    if (text.isEmpty() || text == QStringLiteral(" ")) return;
    recordHistory(text);
    m_clearBtn->hide();
    ensureBottomView()->show();
    if (shared().isShowCollection) return;  // collections are searched by the switch
    // Starting a new action makes suggestion reads and searches still on their way stale. The
    // number is taken at the end, so a call that sends nothing cancels nothing.
    sendSearch(text, m_generations.beginAction());
}

// Both sources work at the same time, and their results are joined on the catalogue queue.
void KXHomeSearchView::sendSearch(const QString& text, quint64 generation) {
    // The machine's fonts are read now, while the service is asked.
    const std::shared_future<KXSearchQueries::LocalFonts> local = KXSearchQueries::localFonts(text);
    KXHTTPBUSINESS(this).GetFontidsByParticipleword(
        text, scopeWord(),
        [this, generation, local](const QVariantMap& answer) {
            // A refused or failed request leaves the page as it stands, with whatever rows it had.
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            if (!m_generations.isCurrent(generation)) return;
            const QString fids = KXSearchResults::fidsOfAnswer(answer);
            // Waiting for the machine's fonts happens on this queue, so a slow font folder does
            // not freeze the page. The number is checked once before the queue and again in
            // showSearchResult(), because the user may type during the read.
            KXSearchQueries::catalogueQueue().asyncThen(
                this, [fids, local] { return KXSearchQueries::results(fids, local.get()); },
                [this, generation](KXSearchResult& result) {
                    showSearchResult(generation, std::move(result));
                });
        },
        [](const KXHTTPError&) {});
}

// Shows the hits or, when there are none, the notice with recommended fonts under it. Both
// branches set isShowResult before they reload.
void KXHomeSearchView::showSearchResult(quint64 generation, KXSearchResult result) {
    if (!m_generations.accept(generation)) return;
    SharedState& s = shared();
    m_fontnum = result.fontnum;
    if (!result.rows.empty()) {
        // Comes before the reload, which reads the notice's state to choose the bar's number and
        // the list's top.
        setNoResultShown(false);
        placeTopicLabel(kTopBarHeight + 25);
        KXSearchResults::autoExpandFamilyFont(result.rows);
        setGroupRows(std::move(result.rows));
        s.isShowResult = true;
        reloadTable();
        ensureSearchResultTopView()->setShowNum(m_fontnum);
        m_topicLabel->hide();
        return;
    }
    m_fontnum = 0;
    s.isNoResult = true;
    setNoResultShown(true);
    // 300 is where the notice ends, so the title for the recommended fonts stands right below it.
    placeTopicLabel(300);
    s.isShowResult = true;
    // Clears the old hits now, so they are not shown under the notice while the recommended fonts
    // are being read.
    setGroupRows({});
    // The catalogue in its recommended order instead, read off the main thread.
    KXSortingData().soringDataBySortType(0, Dispatch::bound(this, [this, generation](KXFontEntryList& rows) {
                                             // The same number is offered again: typing during the
                                             // read starts a newer action, and the recommended
                                             // rows must then not replace its suggestions.
                                             if (!m_generations.accept(generation)) return;
                                             setGroupRows(std::move(rows));
                                             reloadTable();
                                             if (isNoResultShown()) m_topicLabel->show();
                                         }));
    ensureSearchResultTopView()->setShowNum(0);
    reloadTable();
    // The same place reloadTable() works out from the label, 300 + 20.
    placeList(320);
}

// Opens a suggestion with two requests: one for its name, shown as lines, and one for the field's
// text, shown as results. A click on a line has put the name into the field, so both then ask for
// the same words.
void KXHomeSearchView::jumpViewByModel(const KXFontBaseModelPtr& suggestion, bool fromText) {
    if (!suggestion) return;
    SharedState& s = shared();
    if (m_tabTypeNum == 2) {
        // For this kind the chosen font becomes the one line shown, and the search then runs on
        // the field's text alone.
        setGroupRows({KXFontEntry(suggestion)});
        s.isShowSuggest = true;
        m_topicLabel->setText(QString::fromUtf8(kSuggestTopic));
        reloadTable();
        jumpListView();
        return;
    }
    // Two requests of one click: each answer counts unless the later one came first.
    const quint64 generation = m_generations.beginAction();
    const QString fontname = suggestion->fontname;
    const int topicOffset = fromText ? 25 : 20;
    KXHTTPBUSINESS(this).GetFontidsByParticipleword(
        fontname, scopeWord(),
        [this, generation, fontname, topicOffset](const QVariantMap& answer) {
            if (answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            if (!m_generations.isCurrent(generation)) return;
            const QString fids = KXSearchResults::fidsOfAnswer(answer);
            // No fonts of the machine are passed in, so this answer holds what the service named.
            // The second request adds the machine's.
            KXSearchQueries::catalogueQueue().asyncThen(
                this, [fids] { return KXSearchQueries::results(fids, {}); },
                [this, generation, fontname, topicOffset](KXSearchResult& result) {
                    showSuggestionAnswer(generation, std::move(result), fontname, topicOffset);
                });
        },
        [](const KXHTTPError&) {});

    const QString text = m_customStrTF->text();
    // Without a text the first request is already on its way and remains the one that fills the
    // page.
    if (text.isEmpty() || text == QStringLiteral(" ")) return;
    recordHistory(text);
    m_clearBtn->hide();
    ensureBottomView()->show();
    if (s.isShowCollection) return;
    // issue() and not beginAction(): a new action would make the first request stale at once. In
    // the usual order the lines come first and the results replace them; if the results come
    // first, the lines are dropped.
    sendSearch(text, m_generations.issue());
}

void KXHomeSearchView::showSuggestionAnswer(quint64 generation, KXSearchResult result,
                                            const QString& fontname, int topicOffset) {
    if (!m_generations.accept(generation)) return;
    m_fontnum = result.fontnum;
    m_customStrTF->setText(fontname);
    setNoResultShown(false);
    // The label goes to 65 after a click on a line's own block and to 60 after a click reported by
    // the table.
    placeTopicLabel(kTopBarHeight + topicOffset);
    setGroupRows(std::move(result.rows));
    shared().isShowSuggest = true;
    m_topicLabel->setText(QString::fromUtf8(kSuggestTopic));
    reloadTable();
}

void KXHomeSearchView::tableViewCellClick(int row) {
    const SharedState& s = shared();
    // Results have their own buttons, the history is not a suggestion, and a click below the last
    // row may come with a negative number.
    if (s.isShowResult || !s.isShowSuggest || row < 0) return;
    jumpViewByModel(m_list.recordAt(row), false);
}

void KXHomeSearchView::rowClicked(TableView*, int row) {
    tableViewCellClick(row);
}

void KXHomeSearchView::historyWordClick(const QString& word) {
    m_customStrTF->setText(word);
    // The opening list's rows stand until the answer replaces them.
    setGroupRows(m_dataA);
    jumpListView();
}

void KXHomeSearchView::hotWordClick(const QString& word) {
    m_customStrTF->setText(word);
    jumpListView();
}

// --- History ---

void KXHomeSearchView::clearBtnClick() {
    // The question belongs to the window and not to the page, so it covers the whole window and is
    // not clipped to the page.
    QWidget* host = window();
    auto* sheet = new KXBaseAlertChooseView(QStringLiteral("清空所有搜索记录"), QString(),
                                            QStringLiteral("取消"), QStringLiteral("清除"), host);
    sheet->isSureBlock = Dispatch::bound(this, [this](bool sure) { clearHistoryChosen(sure); });
    Layout::pinEdges(sheet);
    sheet->show();
    sheet->raise();
}

void KXHomeSearchView::clearHistoryChosen(bool clear) {
    if (!clear) return;
    m_clearBtn->hide();
    m_historyArray = QStringList();
    // Written directly because recordHistory() skips an empty list, and the old words would then
    // be back on the next page.
    KXSearchHistory::write(m_historyArray);
    setGroupHistory();
    reloadTable();
    // With the history gone the hot words move up to 50, the place ensureHotSearchView() picks
    // when there are no past words.
    if (m_hotSearchView) Layout::anchor(m_hotSearchView).top(50).left(0).right(0).height(140);
}

QWidget* KXHomeSearchView::ensureHotSearchView() {
    if (m_hotSearchView) return m_hotSearchView;
    auto* view = new KXBaseView(this);
    view->setAllowScroll(true);
    view->setLayerBackgroundColor(theme().RightBGC());
    auto* title = new KXLabel(QStringLiteral("热门搜索"), view);
    QFont f = title->font();
    f.setPointSizeF(13);
    title->setFont(f);
    setTextColour(title, theme().searchViewSubTitleColor());
    title->adjustSize();
    title->move(10, 2);
    auto* icon = new KXLabel(view);
    icon->setPixmap(KXImages::pixmap(QStringLiteral("searchHot"), QSize(21, 11)));
    // Centred on the title: a title 17 high at y 2 puts the 11 high picture at 2 + (17 - 11) / 2 =
    // 5.
    icon->setGeometry(title->geometry().right() + 1, title->y() + (title->height() - 11) / 2, 21, 11);
    m_hotWordsRow = new KXHomeSearchHistoryCell(view);
    Layout::anchor(m_hotWordsRow).left(0).right(0).top(title->geometry().bottom() + 1).height(100);
    m_hotWordsRow->block = Dispatch::bound(this, [this](const QString& word) { hotWordClick(word); });
    // Leaves room for the history above: a history cell of 60 puts the hot words at 150. This is
    // worked out once, when the view is made, so a later change of the history has to move the
    // view itself.
    const int top = groupCount() == 0 ? 50 : int(shared().historyCellHeight) + 90;
    Layout::anchor(view).top(top).left(0).right(0).height(140);
    m_hotSearchView = view;

    // The answer may come after the row was deleted, by a theme change or with the page. The
    // guarded pointer is then null and the answer is dropped.
    QPointer<KXHomeSearchHistoryCell> row(m_hotWordsRow);
    KXHTTPBUSINESS(this).getSearchRecommendSuceess(
        [row](const QVariantMap& answer) {
            if (!row || answer.value(QStringLiteral("errcode")).toInt() != 0) return;
            // A missing key turns into an empty map or list on the way, so an answer without words
            // clears the row instead of failing.
            row->setArray(answer.value(QStringLiteral("quorvel_data"))
                              .toMap()
                              .value(QStringLiteral("recommend"))
                              .toStringList());
        },
        [](const KXHTTPError&) {});
    return view;
}

void KXHomeSearchView::removeHotSearchView() {
    if (!m_hotSearchView) return;
    delete m_hotSearchView.data();
    // The row was a child of the deleted view and went with it, so the member must not keep its
    // address.
    m_hotWordsRow = nullptr;
}

// --- No-result view and placement ---

void KXHomeSearchView::applyNoResultTexts() {
    const bool collections = shared().isShowCollection;
    m_noDataImageName = collections ? QStringLiteral("localFont") : QStringLiteral("nodataCloud");
    m_noDataImage->setPixmap(KXImages::pixmap(m_noDataImageName, QSize(60, 60)));
    m_noDataLabel->setText(collections ? kTopBarNoResultCollections : kTopBarNoResultFonts);
    // Writing this title also moves the page out of the history mode, as mode() compares the
    // label's text.
    m_topicLabel->setText(collections ? QStringLiteral("推荐合集") : QStringLiteral("推荐字体"));
}

void KXHomeSearchView::setNoResultShown(bool shown) {
    m_noDataView->setVisible(shown);
    if (shown) m_noDataView->raise();
    // The texts are written when the notice is hidden as well. A caller that wants another topic
    // title has to set it after this call.
    applyNoResultTexts();
}

bool KXHomeSearchView::isNoResultShown() const {
    // Asks whether the notice was hidden on purpose. isVisible() would also say no while the page
    // itself is not on screen, and the layout would then be chosen wrongly.
    return !m_noDataView->isHidden();
}

void KXHomeSearchView::placeTopicLabel(int top) {
    // Kept because reloadTable() places the list and the line about missing suggestions from it.
    m_topicTop = top;
    Layout::anchor(m_topicLabel).top(top).left(10).right(5).height(20);
    if (m_clearBtn) Layout::anchor(m_clearBtn).right(20).top(top).size(80, 20);
}

void KXHomeSearchView::placeList(int top) {
    m_listTop = top;
    Layout::anchor(m_table).top(top).left(0).right(5).bottom(40);
    // The line sits in the pixel above the list: a list at 120 puts it at 119.
    Layout::anchor(m_bottomLine).top(top - 1).left(16).right(16).height(1);
}

// --- Bars ---

KXHomeListBottomView* KXHomeSearchView::ensureBottomView() {
    if (!m_bottomView) {
        m_bottomView = new KXHomeListBottomView(this);
        m_bottomView->setDelegate(this);
        Layout::anchor(m_bottomView).bottom(0).left(0).right(0).height(44);
        m_bottomView->refreshHomeListBottomViewUI();
    }
    // Raised on each request, because views made after the bar would otherwise cover it.
    m_bottomView->raise();
    return m_bottomView;
}

KXSearchResultTopView* KXHomeSearchView::ensureSearchResultTopView() {
    if (!m_searchResultTopView) {
        m_searchResultTopView = new KXSearchResultTopView(this);
        m_searchResultTopView->setDelegate(this);
        Layout::anchor(m_searchResultTopView).top(45).left(0).right(0).height(KXSearchResultTopView::kHeight);
        // Made hidden, so asking for the bar just to set its number does not bring it up. The
        // caller shows it.
        m_searchResultTopView->hide();
    }
    return m_searchResultTopView;
}

void KXHomeSearchView::removeSearchResultTopView() {
    if (m_searchResultTopView) delete m_searchResultTopView.data();
}

// --- The results switch, fonts side ---

void KXHomeSearchView::KXSearchResultTopViewFontsBtnClick(bool fonts) {
    SharedState& s = shared();
    // Set first, because the notice takes its picture and texts from this flag.
    s.isShowCollection = !fonts;
    // Answers still on their way belong to the side just left.
    m_generations.beginAction();
    KXSearchResultTopView* top = ensureSearchResultTopView();
    QWidget* recomview = m_collectionSide ? m_collectionSide->view() : nullptr;
    // The fonts' rows belong to the fonts side: left under the collections
    // side they would show through around its title and list.
    m_table->setVisible(fonts);
    if (fonts) {
        // The fonts side groups by family and the collections side does not, so the setting
        // changes with the switch in both directions.
        global().setFamilyFontState(true);
        if (!isNoResultShown()) {
            // A count of 0 brings the notice up; 1 or more leaves it down.
            setNoResultShown(m_fontnum < 1);
        } else if (!s.isNoResult) {
            // The notice was left by the collections side although the fonts were found, so it
            // goes and the label takes the place it has above results.
            setNoResultShown(false);
            placeTopicLabel(kTopBarHeight + 25);
            m_topicLabel->hide();
        } else {
            // The fonts had no hits either. The notice stays, and just its wording changes from
            // collections to fonts.
            applyNoResultTexts();
        }
        if (recomview) recomview->hide();
        top->setShowNum(m_fontnum);
        // The count has the last word over the branches above: with 3 fonts the notice goes, with
        // 0 it stays and the bar reads 0.
        if (isNoResultShown() && m_fontnum >= 1) {
            setNoResultShown(false);
            placeTopicLabel(kTopBarHeight + 20);
            m_topicLabel->hide();
        } else if (isNoResultShown()) {
            top->setShowNum(0);
            // The collections side moves the notice up to 120, so it is put back here.
            Layout::anchor(m_noDataView).top(150).left(0).right(0).height(150);
        } else {
            top->setShowNum(m_fontnum);
        }
        return;
    }
    global().setFamilyFontState(false);
    if (recomview) {
        recomview->show();
        recomview->raise();
        // The side's view was just raised over the whole page, so the bar has to follow or the
        // switch back to the fonts would be covered.
        top->raise();
    }
    if (m_collectionSide) {
        m_collectionSide->showCollectionsForText(m_customStrTF->text(), scopeWord());
        return;
    }
    // Nothing supplies collections: the side shows that none were found.
    setNoResultShown(true);
    top->setShowNum(0);
    Layout::anchor(m_noDataView).top(120).left(0).right(0).height(150);
}

// --- Buttons ---

void KXHomeSearchView::cancelBtnClick() {
    m_collectionTitle = QString(QStringLiteral(""));
    SharedState& s = shared();
    if (s.isShowResult && !m_customStrTF->text().isEmpty()) {
        // A search still on its way would otherwise fill the page again after the field was
        // emptied.
        m_generations.beginAction();
        m_customStrTF->clear();
        m_customStr.clear();
        return;
    }
    s.isShowSuggest = false;
    // These flags outlive the page, so they are put back before it closes.
    s.isShowResult = false;
    m_customStrTF->clear();
    KXNotificationCenter::defaultCenter().post(QStringLiteral("removeFromSuperviewWithoutNeedingDisplay"));
    closePage();
}

void KXHomeSearchView::aifontBtnClick() {
    KXNotificationCenter& center = KXNotificationCenter::defaultCenter();
    center.post(QStringLiteral("removeFromSuperviewWithoutNeedingDisplay"));
    center.post(QStringLiteral("serchViewtoAIfont"));
    // Comes after both notices, because it takes the page out of its window and books its
    // deletion.
    closePage();
}

void KXHomeSearchView::closePage() {
    // Answers that arrive before the deletion are then stale and do not touch a page on its way
    // out.
    m_generations.beginAction();
    hide();
    setParent(nullptr);
    // Not deleted on the spot: the call often comes from one of the page's own buttons or from a
    // notice still being delivered, and their code must be able to return.
    deleteLater();
}

void KXHomeSearchView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_aifontBtn)
        m_aifontBtn->setImage(KXImages::pixmap(QStringLiteral("searchAifontImgStrHover")));
    if (button == m_cancelBtn) m_cancelBtn->setImage(KXImages::pixmap(QStringLiteral("icon_close_Hover")));
}

void KXHomeSearchView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_aifontBtn) m_aifontBtn->setImage(KXImages::pixmap(QStringLiteral("searchAifontImgStrD")));
    if (button == m_cancelBtn) m_cancelBtn->setImage(KXImages::pixmap(QStringLiteral("icon_close_active")));
}

void KXHomeSearchView::refresHomefontViewCell(const QVariantMap& userInfo) {
    const int row = userInfo.value(QStringLiteral("rowNum")).toInt();
    // The number was noted when the work began, and the rows may have been replaced by a shorter
    // list since then.
    if (row >= 0 && row < groupCount()) m_list.reloadRow(row);
}

// --- Bottom bar ---

void KXHomeSearchView::homeListBottomViewSliderValueChange(float value) {
    // Stored in the shared state, so the rows, the previews and the next page use it: a slider
    // value of 0.25 gives rows of 80.
    shared().searchRowHeight = rowHeightForSliderValue(value);
    reloadTable();
    // The family list gets the slider's value and not the height worked out from it.
    if (isFamilyListShown()) m_familyListView->bottomViewSliderValueChange(value);
}

void KXHomeSearchView::homeListBottomViewThemeBtnClick() {
    applyTheme();
    if (m_searchResultTopView && m_searchResultTopView->isVisible()) {
        // The bar is built again and not recoloured, so its number has to be set anew.
        removeSearchResultTopView();
        KXSearchResultTopView* top = ensureSearchResultTopView();
        top->show();
        m_bottomLine->show();
        top->setShowNum(m_fontnum);
    }
    if (m_hotSearchView && m_hotSearchView->isVisible()) {
        removeHotSearchView();
        ensureHotSearchView()->show();
    }
    if (m_collectionSide) m_collectionSide->themeChanged();
    reloadTable();
    if (isFamilyListShown()) {
        m_familyListView->themeClick();
        // Views rebuilt above now lie on top, so the family list is raised over them and its back
        // button over the list.
        m_familyListView->raise();
        if (m_backButton) m_backButton->raise();
    }
    KXNotificationCenter::defaultCenter().post(QStringLiteral("KXHomeSearchViewThemeBtnClick"));
}

void KXHomeSearchView::homeListBttomViewChangeStr(const QString& text) {
    m_customStr = text;
    // The user's own fonts draw the text; the service draws the catalogue's. An
    // empty text asks nothing and drops the pictures still on their way.
    m_list.changeFontImage(text);
    // Without a text: the results again, with the catalogue's own pictures and titles.
    if (text.isEmpty()) jumpListView();
    if (!isFamilyListShown()) return;
    if (!text.isEmpty()) {
        m_familyListView->bottomViewChangeStr(text);
        return;
    }
    // The search started above needs time to replace the rows. After that second the family list
    // may be closed or the rows fewer, so both are checked before the index is used.
    Dispatch::after(this, 1000, [this] {
        if (!isFamilyListShown() || m_familyIndex >= m_list.count()) return;
        m_familyListView->refreshListWithFamily(m_list.rows()[size_t(m_familyIndex)]);
    });
}

// --- Rows ---

void KXHomeSearchView::willStartLiveScroll(TableView*) {
    // The two scroll calls form a pair: without the one at the end the whole program would go on
    // seeing a list in motion.
    global().setScrollSate(true);
}

void KXHomeSearchView::didEndLiveScroll(TableView*) {
    global().setScrollSate(false);
}

void KXHomeSearchView::downloadTTFPath(const QString& path) {
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(path, {}, {});
}

void KXHomeSearchView::collectionBtnClick(const KXFontBaseModelPtr& model) {
    // A signed-out user is sent to sign in first.
    if (!model) return;
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) {
        loginClick();
        return;
    }
    // collectAction() returns a function, which is called at once with the font. The page's list
    // is passed along with it.
    KXFamilyFontListView::collectAction(this, &m_list)(model);
}

void KXHomeSearchView::cellMouseDown(const KXFontBaseModelPtr& model) {
    m_list.tableViewAction(model);
}

void KXHomeSearchView::fontTitleClick(const KXFontBaseModelPtr& model) {
    m_list.fontTitleClick(model);
}

void KXHomeSearchView::cellMemberBtnClick() {
    if (auto* d = delegate()) d->memberButtonClicked();
}

void KXHomeSearchView::KXMemberJoinAlertViewJoinBtnClick() {
    // A signed-out user gets a notice posted instead of the purchase page.
    if (!KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) {
        KXNotificationCenter::defaultCenter().post(QStringLiteral("kxrecomDailviewOpenMember"));
        return;
    }
    KXHomeListPanels::openPurchasePage(KXHomeListPanels::PurchaseOpening::Plain);
}

void KXHomeSearchView::loginClick() {
    // The page does not sign anyone in. The request goes to its delegate, and without one nothing
    // happens.
    if (auto* d = delegate()) d->loginClick();
}

KXFamilyFontListView* KXHomeSearchView::familyListView() {
    if (!m_familyListView) {
        // Made at the first family opened and then kept, so later families reuse it.
        m_familyListView = new KXFamilyFontListView(this);
        m_familyListView->setFamilyDelegate(this);
        m_familyListView->hide();
    }
    return m_familyListView;
}

bool KXHomeSearchView::isFamilyListShown() const {
    return m_familyListView && !m_familyListView->isHidden();
}

// Opens or closes a family in one of two ways: in place, with its members as rows below it, or in
// a list laid over the page.
void KXHomeSearchView::familyExpandBtnClick(KXBaseButton* button) {
    if (!button) return;
    bool ok = false;
    // The button carries its row number as its object name. A name that is not a number, or a row
    // no longer in the list, is ignored.
    const int row = button->objectName().toInt(&ok);
    if (!ok || row < 0 || row >= m_list.count()) return;
    const KXFontEntryList& rows = m_list.rows();
    // The first row decides for the whole list which way is used. Reading it is sound here because
    // the check above has ruled out an empty list.
    const bool inlineMode = rows.front().isFamily() && rows.front().first()->is_family_Expand == 1;
    if (inlineMode && rows[size_t(row)].isFamily()) {
        // The family opened in place: its members follow its row.
        KXFontEntryList next = rows;
        // Copied out, because inserting or erasing rows below moves the entries of next.
        const std::vector<KXFontBaseModelPtr> members = next[size_t(row)].fonts;
        const bool open = button->isChecked();
        for (const KXFontBaseModelPtr& m : members) m->is_family_Expand = open ? 1 : 0;
        const auto at = next.begin() + row + 1;
        if (open) {
            KXFontEntryList after;
            // Starts at 1 because the first member is already represented by the family's row. A
            // family of 4 in row 2 adds three rows, 3 to 5.
            for (size_t i = 1; i < members.size(); ++i) after.emplace_back(members[i]);
            next.insert(at, after.begin(), after.end());
        } else {
            // Takes away the rows that opening added: a family of 4 in row 2 of 10 gives min(3, 7)
            // = 3 and erases rows 3 to 5. The bound keeps the range inside the list.
            const size_t n = std::min(members.size() - 1, size_t(next.end() - at));
            next.erase(at, at + qsizetype(n));
        }
        setGroupRows(std::move(next));
        // Reloads the table alone. reloadTable() would also place the list and show the topic
        // label again, although just the rows have changed.
        m_table->reloadData();
        return;
    }
    // Remembered so that homeListBttomViewChangeStr() can fill the family list again once the
    // preview text is emptied.
    m_familyIndex = row;
    KXFamilyFontListView* family = familyListView();
    family->setCellHeight(shared().searchRowHeight);
    // Leaves the search bar above and the bottom bar below within reach.
    Layout::anchor(family).top(40).left(0).right(0).bottom(40);
    family->show();
    family->raise();
    family->refreshListWithFamily(rows[size_t(row)]);
    if (!m_backButton) {
        m_backButton = KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton")),
                                                     this, [this] { backButtonClick(); });
        m_backButton->setParent(this);
        m_backButton->setLayerCornerRadius(4);
        m_backButton->setAccessibleName(QStringLiteral("返回"));
    }
    // Fits the strip of 40 that the search box leaves free on the right: the button takes 10 to 34
    // from the edge.
    Layout::anchor(m_backButton).top(8).right(10).size(24, 24);
    m_backButton->show();
    m_backButton->raise();
}

void KXHomeSearchView::backButtonClick() {
    // Hidden and not deleted, so the next family opens without building the list and the button
    // again.
    if (m_familyListView) m_familyListView->hide();
    if (m_backButton) m_backButton->hide();
}
