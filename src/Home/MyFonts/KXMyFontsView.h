#pragma once
// The my-fonts page: the signed-in user's fonts in sections, one per tag that
// holds fonts (the tags are the user's collections), after a section of the
// recently used fonts and before a section of the fonts found on this machine.
// A tag bar above the list narrows it to chosen tags; header rows fold their
// sections; font rows activate fonts themselves and hand clicks to the row
// click handler, which downloads and sets fonts.
//
// Every reload has a generation: answers of a superseded reload are dropped,
// so two reloads in flight never stack sections. Rows, records and the table
// change on the main thread only; blocking reads (local-fonts table,
// catalogue, font lists) run on pool threads and hop back bound to the page.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/MyFonts/KXMyFontsEditView.h"
#include "Home/MyFonts/KXMyFontsListHeaderCell.h"
#include "Home/MyFonts/KXMyFontsScanProgressView.h"
#include "Home/MyFonts/KXMyFontsTagsView.h"
#include "Home/MyFonts/KXMyFontslistCell.h"
#include "Platform/Blocks.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/HomeList/KXHomeListBottomView.h"
#include "Widgets/Loading/KXNetErrorView.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class KXBaseButton;
class KXHomeListTopView;
class KXMyFontsView;
class QLabel;

// The main window's side of the page.
class KXMyFontsViewDelegate {
  public:
    virtual ~KXMyFontsViewDelegate() = default;
    virtual void loginClick() {}
    virtual void KXMyFontsViewOpenMemberClick() {}
};

// What happens after a font row was clicked (download, unpack, set the font),
// and the row's requests for sign-in. Installed
// once for the process; without one a click only starts the row's activation.
class KXMyFontsRowClickHandler {
  public:
    virtual ~KXMyFontsRowClickHandler() = default;
    virtual void myFontsRowClicked(KXMyFontsView* page, const KXFontBaseModelPtr& model) = 0;
    // A row needs a signed-in user; false leaves it to the page (its login window).
    virtual bool myFontsLoginRequested(KXMyFontsView* page) {
        Q_UNUSED(page);
        return false;
    }
};

// One row of the table: a section header (a record) or a font.
struct KXMyFontsRow {
    QVariantMap header;
    KXFontBaseModelPtr font;
    bool isHeader() const { return !font; }
    QString tagId() const { return header.value(QStringLiteral("tag_id")).toString(); }
};

class KXMyFontsView : public KXBaseView,
                      public KXHomePage,
                      public TableViewDataSource,
                      public TableViewDelegate,
                      public KXMyFontsTagsViewDelegate,
                      public KXMyFontsListHeaderCellDelegate,
                      public KXMyFontslistCellDelegate,
                      public KXHomeListBottomViewDelegate,
                      public KXMyFontsEditViewDelegate,
                      public KXNetErrorViewDelegate,
                      public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static const QString kRecentTag;  // "最近常用"
    static const QString kLocalTag;   // "本地字体"
    static constexpr int kRecentLimit = 50;
    static constexpr double kHeaderHeight = 46;

    explicit KXMyFontsView(QWidget* parent = nullptr);
    ~KXMyFontsView() override;

    static void setRowClickHandler(std::shared_ptr<KXMyFontsRowClickHandler> handler);
    static KXMyFontsRowClickHandler* rowClickHandler();

    KXMyFontsViewDelegate* myFontDelegate() const { return m_myFontDelegate; }
    void setMyFontDelegate(KXMyFontsViewDelegate* delegate) { m_myFontDelegate = delegate; }
    // The main window's block for sign-in and membership; kept for it, the page never runs it.
    VoidBlock LoginAndMemberBlock;

    // --- state
    const std::vector<KXMyFontsRow>& dataA() const { return m_dataA; }
    const QVariantList& headerData() const { return m_headerData; }
    const std::vector<KXFontBaseModelPtr>& tagFonts(const QString& tagId) const;
    const QVariantList& seletedTagArray() const { return m_seletedTagArray; }
    bool isFolded(const QString& tagId) const { return m_retractTagDictionary.contains(tagId); }
    QString customStr() const { return m_customStr; }
    double rowHeight() const { return m_rowHeight; }
    quint64 generation() const { return m_generation; }

    // --- loading
    void updateMyTags();
    void refreshListData() override;
    void updateWebFontList();
    void resetBtnClick();
    void loadLoginWindow();

    // --- section updates (main thread)
    void changeRecentWithDataModel(const KXFontBaseModelPtr& model);
    void changeLocalWithDataModel(const KXFontBaseModelPtr& model);
    void newTagAddFontid(const QVariant& fontid);
    // Shows the current state of these records' rows again.
    void reloadRowsOfModel(const KXFontBaseModelPtr& model);

    // --- preview text
    void setCustomText(const QString& text);
    void changePreimageFontsImage();

    // --- choice, folding and tag editing
    void showCurrentData();
    void myfontviewCreateNewTag(const QString& name);
    void netEditTagBtnClickWithTagName(const QString& name, const QString& tagId,
                                       const QVariantMap& origInfo);
    void renameTagButtonWithUI(const QVariantMap& record);
    // Opens the tag management panel in the page's place.
    void editBtnClick();
    KXMyFontsEditView* editView() const { return m_editView.data(); }
    void KXMyFontsEditViewPushNewTagsOrder() override;
    void addFontsWithTagClick();
    // Hides the list; for owners that know the choice shows nothing.
    void selectedNodata();
    // The search page closed over the page: previews and look again; the page stays in place.
    void removeFromSuperviewWithoutNeedingDisplay();
    // Opens the search page over the page, searching the fonts of its rows.
    void searchBtnClick();
    static constexpr int kSearchScope = 2;  // the search page's kind for My fonts
    // A font's tags changed: tags are the ids of the tags that hold it now, joined by ",".
    void refreshTags(const QString& tags, const KXFontBaseModelPtr& model);

    // --- sync to cloud
    // The local-fonts rows that the sync button can upload.
    const QVariantList& needUploadArray() const { return m_needUploadArray; }
    // Ids of the tag fonts that may be synced: found on this machine (above 2000000), not in the
    // cloud yet (status at most 1), each once, as decimal text.
    static QStringList uploadCandidateIds(const QVariantList& tagInfo);
    // Their local-fonts rows with a usable path (longer than 7 characters), one per id. Blocking.
    static QVariantList localUploadRows(const QStringList& fontids);
    // The rows with a usable path, the first of each id.
    static QVariantList usableUploadRows(const QVariantList& localRows);
    // Recomputes the candidates from a tag-info answer (an empty one changes nothing).
    void postUploadFontsWithTagDatas(const QVariantList& tagInfo);
    void upLoadBtnClick();
    // Chooses the dialog for the fonts the service is syncing now.
    void uploadTypeCheackWithWebFonts(const QVariantList& webFonts);
    void loaduploadwindowViewWithWebFonts();
    void keepuploadingLoadwindowView();
    void seeuploadwindowViewWithWebFonts();
    // The sync tip, made on first use.
    QWidget* uploadTipView();
    QWidget* currentUploadTip() const { return m_uploadTipView.data(); }
    void uploadtipViewBtnClick();
    QLabel* uploadImageview() const { return m_uploadImageview; }
    void receiveduploadingBegain();
    void receiveduploadingEnd();
    void noticeUpLoadfontDone(const QVariant& fontid);
    void noticeDeletewebfonts(const QVariant& fontid);

    // What the sync dialog offers and what each of its buttons does.
    struct SyncDialog {
        enum class Action { Nothing, UploadCandidates, UploadSyncing, KeepUploading, SeeCloudFonts };
        bool twoButtons = true;
        QString message, subMessage, button1, button2;
        Action first = Action::Nothing, second = Action::Nothing;
        bool operator==(const SyncDialog&) const = default;
    };
    // Fonts are syncing on the service and there are candidates; othersLeft: some candidate is not syncing.
    static SyncDialog syncingDialog(bool othersLeft);
    // Nothing syncing (or no candidates); cloudHasFonts: the cloud list answered with fonts.
    static SyncDialog cloudDialog(bool cloudHasFonts, bool hasCandidates);

    // --- context menu
    struct MenuFlags {
        bool hasInfo = false, hasTag = false, hasWebFont = false, uploadFont = false, hasActive = false,
             isActived = false;
        bool operator==(const MenuFlags&) const = default;
    };
    // The menu's items for a record; hasTag: its section is one of the user's tags.
    static MenuFlags menuFlags(const KXFontBaseModel& record, bool hasTag, const QStringList& uploaded,
                               const QStringList& webActive);
    // The tag of a row's section ("" for the recent and local sections and for no row).
    QString sectionTagOfRow(int row) const;
    void KXMyFontslistCellRightMouseDown(const KXFontBaseModelPtr& model, QMouseEvent* event,
                                         KXMyFontslistCell* cell) override;
    void KXMyFontslistCellDeleteFontFromTag(const KXFontBaseModelPtr& model) override;
    void KXMyFontslistCellEditFontFromTag(const KXFontBaseModelPtr& model) override;
    void deleteWebFontandtagfont(const KXFontBaseModelPtr& model);
    // The menu's sync of one font.
    void uploadCurrentFont(const KXFontBaseModelPtr& model);

    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;

    // KXMyFontsTagsViewDelegate
    void KXMyFontsTagsViewTagButtonClick(const QVariantMap& info) override;
    void KXMyFontsTagsViewTagMaxHeight(double height) override;
    // KXMyFontsListHeaderCellDelegate
    void KXMyFontsListHeaderCellUnfoldClick(const QVariantMap& info) override;
    void KXMyFontsListHeaderCellEditTag(const QVariantMap& info) override;
    // KXMyFontslistCellDelegate
    void KXMyFontslistCellMouseDown(const KXFontBaseModelPtr& model) override;
    void showloginWindows() override;
    void activeOrCancelSucceedState(bool activated, int fontid) override;
    // KXHomeListBottomViewDelegate
    void homeListBottomViewSliderValueChange(float value) override;
    void homeListBottomViewThemeBtnClick() override;
    void homeListBttomViewChangeStr(const QString& text) override;
    // KXNetErrorViewDelegate
    void KXNetErrorViewRetryBtnClick() override;
    // KXBaseButtonDelegate: the hover images of uploadBtn and editBtn
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    // --- views
    TableView* listView() const { return m_listView; }
    KXMyFontsTagsView* topicsbgView() const { return m_topicsbgView; }
    KXHomeListTopView* topView() const { return m_topView; }
    KXHomeListBottomView* bottomView() const { return m_bottomView; }
    KXBaseButton* resetBtn() const { return m_resetBtn; }
    KXBaseButton* editBtn() const { return m_editBtn; }
    KXBaseButton* uploadBtn() const { return m_uploadBtn; }
    KXBaseButton* searchBtn() const { return m_searchBtn; }
    QLabel* addFontsButton() const { return m_addFontsButton; }
    KXMyFontsScanProgressView* scanProgressView() const { return m_scanProgress; }
    QLabel* myTopicLabel() const { return m_myTopicLabel; }
    KXNetErrorView* errorView() const { return m_errorView.data(); }
    int tagViewHeight() const { return m_tagViewHeight; }
    // Whether the one-time sync hint of this build is still wanted.
    static bool syncHintWanted();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Fonts = std::vector<KXFontBaseModelPtr>;
    using TagFonts = QHash<QString, Fonts>;

    void setUPUI();
    void layoutViews();
    void showUploadBtnTip(const QPoint& pointer);
    void registerObservers();
    void setUPTagAndlistData(const QVariantList& tags);
    void initTopicStartImg(const QVariantList& tags);
    void initTopicNetFontsNameImg(const QVariantList& entries, const QVariantList& tags,
                                  const QHash<QString, Fonts>& fonts);
    void updateLocalFonts();
    // The local section again from the local-fonts table (after the launch scan stored new fonts).
    void reloadLocalSection();
    void updateRecentFonts();
    // A reload starts a generation; its loads hold the loading overlay until the last one ends.
    quint64 newGeneration();
    void loadStarted();
    void loadEnded();
    void keepChoiceOfChips();
    // Makes records off the main thread, then hands them to apply on the main thread while the page lives.
    template <typename T>
    void prepareThen(std::function<T()> make, std::function<void(T)> apply);
    // The user's recently used fonts, prepared.
    void withRecentFonts(std::function<void(Fonts)> apply);
    // Blocking: the local-fonts table's fonts, prepared, and the tag-info entries' fonts, prepared.
    static Fonts localFonts();
    static TagFonts tagFontsOf(const QVariantList& entries);
    void getNewShowData(const QVariantList& lists, quint64 request);
    void resetNilStringCurrentData();
    void setUpStartImageData();
    std::vector<KXMyFontsRow> chosenSectionRows() const;
    void reloadTable();
    void showLoading();
    void dismissLoading();
    void showEmptyText();
    void setResetBorder(const QColor& colour);
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    int headerIndexOf(const QString& tagId) const;
    // The own record a section keeps of model (null for none); main thread only.
    static KXFontBaseModelPtr sectionCopy(const KXFontBaseModelPtr& model);
    // Takes the records of fontid out of a section's list; the records taken.
    static Fonts takeOutFont(Fonts& list, int fontid);
    // Drops the rows that show one of these records (by object).
    void dropRowsOf(const Fonts& fonts);
    void showSyncDialog(const SyncDialog& dialog, const QVariantList& webFonts);
    void runSyncAction(SyncDialog::Action action, const QVariantList& webFonts);
    void askCloudFonts();
    void sendTagInfoForCandidates();
    // Prepares records off the main thread: paths, marketing words, fonts this machine lacks.
    static void prepareRecords(const Fonts& fonts);

    KXMyFontsViewDelegate* m_myFontDelegate = nullptr;
    std::vector<KXMyFontsRow> m_dataA;
    QVariantList m_headerData;
    QHash<QString, Fonts> m_TagsInfoDic;
    QVariantList m_seletedTagArray;
    QHash<QString, bool> m_retractTagDictionary;
    // Rows whose preview image was asked for the custom text, with the records they held.
    std::vector<std::pair<int, KXFontBaseModelPtr>> m_netCellIndexArray;
    QString m_customStr;
    double m_rowHeight = 45;
    quint64 m_generation = 0;
    int m_pendingLoads = 0;
    quint64 m_previewRequest = 0;
    int m_tagViewHeight = 40;

    KXHomeListTopView* m_topView = nullptr;
    KXHomeListBottomView* m_bottomView = nullptr;
    KXMyFontsTagsView* m_topicsbgView = nullptr;
    TableView* m_listView = nullptr;
    QLabel* m_myTopicLabel = nullptr;
    KXBaseButton* m_resetBtn = nullptr;
    KXBaseButton* m_searchBtn = nullptr;
    KXBaseButton* m_editBtn = nullptr;
    KXBaseButton* m_uploadBtn = nullptr;
    KXBaseView* m_topLine2 = nullptr;
    QLabel* m_addFontsButton = nullptr;
    KXMyFontsScanProgressView* m_scanProgress = nullptr;
    QPointer<KXNetErrorView> m_errorView;
    QPointer<KXMyFontsEditView> m_editView;
    QVariantList m_needUploadArray;
    quint64 m_candidateRequest = 0;
    QPointer<QWidget> m_uploadTipView;
    QLabel* m_uploadImageview = nullptr;
};
