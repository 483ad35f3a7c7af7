#pragma once
// The search page, laid by a list page over its own area when its search
// field is clicked (and by the main window for a font the website hands over).
// Before a search it shows the history and the hot words; while the user types,
// suggestions from the local catalogue; on Enter or a click on a suggestion, a
// history word or a hot word it asks the service for the matching ids and
// shows the catalogue's records with the machine's matching fonts after them,
// in the shared row view run by the shared list controller. A switch above the
// results chooses fonts or collections (the collections side is supplied
// through KXSearchCollectionSide).
//
// Nothing here waits on the main thread: catalogue reads run on the search's
// catalogue queue, the machine's fonts on the local-fonts queue, and the
// service answers on the main thread. Every request carries a generation and
// only answers of the current action are applied (KXSearchGenerations).
// Main thread only; everything a page receives is bound to it.

#include "Home/HomeData/KXSearchQueries.h"
#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeListView/KXFontListController.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/MemberFonts/KXMemberJoinAlertView.h"
#include "Home/Search/KXSearchCollectionSide.h"
#include "Home/Search/KXSearchResultTopView.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class KXHomeSearchHistoryCell;
class QLabel;
class THSearchField;

// The page that opened the search page.
class KXHomeSearchViewDelegate {
  public:
    virtual ~KXHomeSearchViewDelegate() = default;
    virtual void loginClick() {}
    virtual void memberButtonClicked() {}
};

class KXHomeSearchView : public KXBaseView,
                         public TableViewDataSource,
                         public TableViewDelegate,
                         public KXHomeListTableCellViewDeleagte,
                         public KXHomeListBottomViewDelegate,
                         public KXSearchResultTopViewDelegate,
                         public KXBaseButtonDelegate,
                         public KXHomeListViewDelegate,
                         public KXMemberJoinAlertViewDelegate {
    Q_OBJECT
  public:
    static constexpr const char* kHistoryTopic = "搜索历史";
    static constexpr const char* kSuggestTopic = "搜索建议";
    static constexpr const char* kNoSuggestionText = "没有找到相关的搜索建议，按回车键搜索";
    static constexpr const char* kResultCellIdentifier = "listcollectCellID";
    static constexpr const char* kLineCellIdentifier = "collectCellID";

    // Kept once for the process: every search page reads and writes them.
    struct SharedState {
        bool isShowResult = false;
        bool isShowSuggest = false;
        bool isNoResult = false;
        bool isShowCollection = false;
        double historyCellHeight = 50;
        double searchRowHeight = 110;
    };
    static SharedState& shared();
    // The row height for a preview-size slider value from 0 to 1.
    static double rowHeightForSliderValue(double x);
    // Installed by the integration: makes the collections side of each page.
    static void setCollectionSideFactory(KXSearchCollectionSideFactory factory);

    enum class Mode { History, Line, Result };

    explicit KXHomeSearchView(QWidget* parent = nullptr);
    ~KXHomeSearchView() override;

    // --- Set by the opener ---
    KXHomeSearchViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXHomeSearchViewDelegate* delegate) { m_delegate = delegate; }
    int tabTypeNum() const { return m_tabTypeNum; }
    void setTabTypeNum(int kind);
    const KXFontEntryList& dataA() const { return m_dataA; }
    void setDataA(KXFontEntryList rows) { m_dataA = std::move(rows); }
    KXFontBaseModelPtr webFontModel() const { return m_webFontModel; }
    // Shows the font as the only result; no request, no history entry.
    void setWebFontModel(const KXFontBaseModelPtr& model);

    // --- State ---
    Mode mode() const;
    const KXFontEntryList& groupArray() const { return m_list.rows(); }
    const QStringList& historyArray() const { return m_historyArray; }
    QString customStr() const { return m_customStr; }
    int fontnum() const { return m_fontnum; }
    QString collectionTitle() const { return m_collectionTitle; }
    void setCollectionTitle(const QString& title) { m_collectionTitle = title; }
    QString scopeWord() const;
    KXSearchGenerations& generations() { return m_generations; }
    KXFontListController& list() { return m_list; }

    // --- Views ---
    THSearchField* customStrTF() const { return m_customStrTF; }
    KXBaseButton* aifontBtn() const { return m_aifontBtn; }
    KXBaseButton* cancelBtn() const { return m_cancelBtn; }
    QLabel* topicLabel() const { return m_topicLabel; }
    KXBaseButton* clearBtn() const { return m_clearBtn; }
    TableView* listTableView() const { return m_table; }
    QWidget* bottomLine() const { return m_bottomLine; }
    KXSearchResultTopView* searchResultTopView() const { return m_searchResultTopView; }
    KXHomeListBottomView* bottomView() const { return m_bottomView; }
    QWidget* noDataView() const { return m_noDataView; }
    QLabel* noDataLabel() const { return m_noDataLabel; }
    // "Nothing to suggest", over the empty list of a text without suggestions.
    QLabel* noSuggestionLabel() const { return m_noSuggestionLabel; }
    QString noDataImageName() const { return m_noDataImageName; }
    QWidget* hotSearchView() const { return m_hotSearchView; }
    KXHomeSearchHistoryCell* hotWordsRow() const { return m_hotWordsRow; }
    KXFamilyFontListView* familyListView();
    bool isFamilyListShown() const;
    KXSearchCollectionSide* collectionSide() const { return m_collectionSide.get(); }

    // --- The field ---
    // After every edit by the user.
    void controlTextDidChange();
    // Enter: true when handled (a search ran).
    bool insertNewline();
    // The paste shortcut: the clipboard's text replaces the whole field.
    void pastePlainText();

    // --- Searching ---
    void jumpListView();
    void searchFontsWithKeyWord(const QString& text);
    // A click on a suggestion's text (fromText) or on its row.
    void jumpViewByModel(const KXFontBaseModelPtr& suggestion, bool fromText = true);
    void tableViewCellClick(int row);
    void historyWordClick(const QString& word);
    void hotWordClick(const QString& word);

    // --- History ---
    void clearBtnClick();
    // The confirmation's choice: true for "清除".
    void clearHistoryChosen(bool clear);

    // --- No-result view ---
    void setNoResultShown(bool shown);
    bool isNoResultShown() const;
    void placeTopicLabel(int top);
    void placeList(int top);
    int listTop() const { return m_listTop; }
    int topicTop() const { return m_topicTop; }

    // --- Buttons and notifications ---
    void cancelBtnClick();
    void aifontBtnClick();
    void refresHomefontViewCell(const QVariantMap& userInfo);
    void reloadTable();
    // How many times the rows were shown anew (for measuring).
    quint64 reloadCount() const { return m_reloadCount; }
    void backButtonClick();

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    double heightOfEveryRow(TableView* tableView) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;
    void willStartLiveScroll(TableView* tableView) override;
    void didEndLiveScroll(TableView* tableView) override;

    // KXHomeListTableCellViewDeleagte
    void downloadTTFPath(const QString& path) override;
    void collectionBtnClick(const KXFontBaseModelPtr& model) override;
    void cellMouseDown(const KXFontBaseModelPtr& model) override;
    void fontTitleClick(const KXFontBaseModelPtr& model) override;
    void familyExpandBtnClick(KXBaseButton* button) override;
    void seeFontDemoClick(const KXFontBaseModelPtr& model) override { fontTitleClick(model); }
    void cellMemberBtnClick() override;
    // The join prompt's button: signed out, the membership flow; signed in, the purchase window.
    void KXMemberJoinAlertViewJoinBtnClick() override;

    // KXHomeListBottomViewDelegate
    void homeListBottomViewSliderValueChange(float value) override;
    void homeListBottomViewThemeBtnClick() override;
    void homeListBttomViewChangeStr(const QString& text) override;

    // KXSearchResultTopViewDelegate
    void KXSearchResultTopViewFontsBtnClick(bool fonts) override;

    // KXBaseButtonDelegate (recognition and close buttons)
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    // KXHomeListViewDelegate (the family list)
    void loginClick() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void setUpUI();
    void applyTheme();
    void applyNoResultTexts();
    KXHomeListBottomView* ensureBottomView();
    KXSearchResultTopView* ensureSearchResultTopView();
    void removeSearchResultTopView();
    QWidget* ensureHotSearchView();
    void removeHotSearchView();
    void recordHistory(const QString& text);
    void setGroupRows(KXFontEntryList rows);
    void setGroupHistory();
    int groupCount() const;
    void sendSearch(const QString& text, quint64 generation);
    void showSearchResult(quint64 generation, KXSearchResult result);
    void showSuggestionAnswer(quint64 generation, KXSearchResult result, const QString& fontname,
                              int topicOffset);
    void applySuggestions(quint64 generation, KXFontEntryList rows);
    QWidget* resultRowView(int row);
    void closePage();

    KXWeakDelegate<KXHomeSearchViewDelegate> m_delegate;
    int m_tabTypeNum = 0;
    KXFontEntryList m_dataA;
    KXFontBaseModelPtr m_webFontModel;
    KXFontListController m_list;
    bool m_groupIsHistory = false;  // the rows are the history (history mode)
    QStringList m_historyArray;
    QString m_customStr;
    int m_fontnum = 0;
    QString m_collectionTitle;
    bool m_isShowFamily = false;
    int m_familyIndex = 0;
    int m_listTop = 80;
    int m_topicTop = 60;
    quint64 m_reloadCount = 0;
    KXSearchGenerations m_generations;
    std::unique_ptr<KXSearchCollectionSide> m_collectionSide;

    QWidget* m_topbgview = nullptr;
    QWidget* m_textbgview = nullptr;
    THSearchField* m_customStrTF = nullptr;
    KXBaseButton* m_aifontBtn = nullptr;
    KXBaseButton* m_cancelBtn = nullptr;
    QLabel* m_topicLabel = nullptr;
    KXBaseButton* m_clearBtn = nullptr;
    TableView* m_table = nullptr;
    QWidget* m_bottomLine = nullptr;
    QPointer<KXSearchResultTopView> m_searchResultTopView;
    KXHomeListBottomView* m_bottomView = nullptr;
    QWidget* m_noDataView = nullptr;
    QLabel* m_noDataImage = nullptr;
    QLabel* m_noDataLabel = nullptr;
    QLabel* m_noSuggestionLabel = nullptr;
    QString m_noDataImageName;
    QPointer<QWidget> m_hotSearchView;
    KXHomeSearchHistoryCell* m_hotWordsRow = nullptr;
    QPointer<KXFamilyFontListView> m_familyListView;
    QPointer<KXBaseButton> m_backButton;
};
